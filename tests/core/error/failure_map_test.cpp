/*
 * Exercises FailureMap, an ordered table that turns a caught exception into a Failure. Tables are
 * built by chaining rows and then called with an exception_ptr; the first row that matches decides
 * kind, message and code, a passing row lets the original exception through, and otherwise takes
 * what is left. wrappingErrors puts a table around a callable in layers that throw instead of
 * returning failures. throwAsException goes the other way, from a Failure back to an exception.
 */
#include "core/database/sqlite/sqlite_connection.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/error/failures.h"
#include "core/error/storage_error.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orvanta {
namespace {

// A repository's own refusal texts, as a feature writes its table.
const FailureMap kOwnTexts =
    FailureMap()
        .withStandardCode({Thrown::permission, Thrown::notFound})
        .row({.thrown = Thrown::database,
              .codes = {"SESSION_NOT_ACTIVE"},
              .kind = FailureKind::Conflict,
              .code = FailureCode::standard()})
        .row({.thrown = Thrown::database,
              .codes = {"AUDIT_LOG_FAILED"},
              .kind = FailureKind::Database,
              .message = FailureText::fixed("فشل تسجيل العملية"),
              .code = FailureCode::kept()})
        .keeping({Thrown::validation, Thrown::database})
        .row({.thrown = Thrown::validation,  // never reached: the row above claims every validation
              .kind = FailureKind::Unexpected,
              .message = FailureText::fixed("unreachable")})
        .passing({Thrown::conflict})
        .otherwise(FailureKind::Database, FailureText::afterTextForm("فشل العملية: "), FailureCode::fixed("OP_FAILED"));

// Creation folds the codes of its own input checks.
const FailureMap kFolding = FailureMap()
                                  .row({.thrown = Thrown::validation,
                                        .kind = FailureKind::Validation,
                                        .code = FailureCode::keptExcept({"EMPTY_PRODUCT_NAME"})})
                                  .otherwise(FailureKind::Unexpected, FailureText::after("تعذر الحفظ: "));

// One input for a table and the outcome expected from it.
struct Case {
  const char* name;
  // Not owned. The usual table is a local of the test, so cases pointing at it must not outlive
  // the test body.
  const FailureMap* table;
  // Kept as a pointer rather than an exception value, so that the test can later ask whether the
  // very same object came back.
  std::exception_ptr thrown;
  std::optional<Failure> expected;  // none: the exception passes on unchanged
};

TEST(FailureMap, EachExceptionKindAndCodeGivesItsRowsFailure) {
  // The given text is used for errors without a failure kind of their own: runtime_error("disk
  // full") becomes the text, ": " and "disk full", while a ValidationException keeps its bare
  // message "v".
  const FailureMap usual = FailureMap::usual("فشل تنفيذ عملية العميل");
  // Several cases depend on row order. In kOwnTexts, a DatabaseException with SESSION_NOT_ACTIVE
  // meets its own row first and becomes a conflict with the standard code CONFLICT. With
  // NO_OPEN_SHIFT it matches neither code row, reaches keeping and comes out with its code intact.
  // Moving keeping above the code rows would swallow both special cases. In kFolding,
  // EMPTY_PRODUCT_NAME is replaced by VALIDATION_ERROR, while MWA_NEGATIVE_INPUT stays.
  const Case cases[] = {
      // The usual mapping.
      {"usual validation", &usual, std::make_exception_ptr(ValidationException("v", "EMPTY_PASSWORD")),
       ValidationFailure("v", "EMPTY_PASSWORD")},
      {"usual permission", &usual, std::make_exception_ptr(PermissionException("p")), PermissionFailure("p")},
      {"usual duplicate phone", &usual, std::make_exception_ptr(DuplicateCustomerPhoneException("هاتف", "c7")),
       DuplicateCustomerPhoneFailure("هاتف", "c7")},
      {"usual not found", &usual, std::make_exception_ptr(NotFoundException("n", "PRODUCT_NOT_FOUND")),
       NotFoundFailure("n", "PRODUCT_NOT_FOUND")},
      {"usual cache", &usual, std::make_exception_ptr(CacheException("k")), DatabaseFailure("k", "CACHE_ERROR")},
      {"usual encryption", &usual, std::make_exception_ptr(EncryptionException("e", "PASSWORD_VERIFY_ERROR")),
       EncryptionFailure("e", "ENCRYPTION_ERROR")},
      {"usual other AppException", &usual, std::make_exception_ptr(SecureStorageUnavailableException()),
       UnexpectedFailure("فشل تنفيذ عملية العميل: تعذّر فتح التخزين الآمن على هذا الجهاز")},
      {"usual refused value", &usual, std::make_exception_ptr(SqliteException(275, "CHECK constraint failed: x")),
       UnexpectedFailure("فشل تنفيذ عملية العميل: " + kRefusedValueMessage)},
      {"usual standard exception", &usual, std::make_exception_ptr(std::runtime_error("disk full")),
       UnexpectedFailure("فشل تنفيذ عملية العميل: disk full")},
      {"usual unknown", &usual, std::make_exception_ptr(42), UnexpectedFailure("فشل تنفيذ عملية العميل: unknown error")},
      {"usual programming error", &usual, std::make_exception_ptr(std::logic_error("bug")), std::nullopt},

      // A repository's own texts and codes.
      {"own permission", &kOwnTexts, std::make_exception_ptr(PermissionException("p", "NO_RIGHT")), PermissionFailure("p")},
      {"own not found", &kOwnTexts, std::make_exception_ptr(NotFoundException("n", "CUSTOMER_NOT_FOUND")),
       NotFoundFailure("n", "NOT_FOUND")},
      {"own code turned conflict", &kOwnTexts, std::make_exception_ptr(DatabaseException("لم تعد نشطة", "SESSION_NOT_ACTIVE")),
       ConflictFailure("لم تعد نشطة", "CONFLICT")},
      {"own fixed text", &kOwnTexts, std::make_exception_ptr(DatabaseException("audit", "AUDIT_LOG_FAILED")),
       DatabaseFailure("فشل تسجيل العملية", "AUDIT_LOG_FAILED")},
      {"own other database code", &kOwnTexts, std::make_exception_ptr(DatabaseException("d", "NO_OPEN_SHIFT")),
       DatabaseFailure("d", "NO_OPEN_SHIFT")},
      {"first row wins", &kOwnTexts, std::make_exception_ptr(ValidationException("v", "EMPTY_NAME")),
       ValidationFailure("v", "EMPTY_NAME")},
      {"own passing kind", &kOwnTexts, std::make_exception_ptr(ConflictException("c")), std::nullopt},
      {"own fallback of an AppException", &kOwnTexts, std::make_exception_ptr(CacheException("k")),
       DatabaseFailure("فشل العملية: AppException: k (code: CACHE_ERROR)", "OP_FAILED")},
      {"own fallback of a standard exception", &kOwnTexts, std::make_exception_ptr(std::runtime_error("disk full")),
       DatabaseFailure("فشل العملية: disk full", "OP_FAILED")},

      // Folded codes.
      {"folded code", &kFolding, std::make_exception_ptr(ValidationException("اسم", "EMPTY_PRODUCT_NAME")),
       ValidationFailure("اسم", "VALIDATION_ERROR")},
      {"code kept beside the folded ones", &kFolding, std::make_exception_ptr(ValidationException("تكلفة", "MWA_NEGATIVE_INPUT")),
       ValidationFailure("تكلفة", "MWA_NEGATIVE_INPUT")},
      {"message after a prefix", &kFolding, std::make_exception_ptr(NotFoundException("غير موجود")),
       UnexpectedFailure("تعذر الحفظ: غير موجود")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty expectation means the call has to throw, so there is no returned Failure to
    // compare.
    if (c.expected) {
      EXPECT_EQ((*c.table)(c.thrown), *c.expected);
    } else {
      try {
        (void)(*c.table)(c.thrown);
        // ADD_FAILURE records the problem without leaving the function, so the remaining cases
        // still run; FAIL would return here.
        ADD_FAILURE() << "the exception was mapped";
      } catch (...) {
        // Two non-null exception_ptr values are equal only if they refer to the same exception
        // object, so a rebuilt exception with equal text would not pass.
        EXPECT_EQ(std::current_exception() == c.thrown, true) << "a different exception passed on";
      }
    }
  }
}

// A table without otherwise has no built-in default. Even an empty FailureMap rethrows what it is
// given instead of inventing a failure.
TEST(FailureMap, ErrorsNoRowCatchesPassOnUnchanged) {
  const FailureMap onlyValidation = FailureMap().keeping({Thrown::validation});
  EXPECT_THROW((void)onlyValidation(std::make_exception_ptr(DatabaseException("d"))), DatabaseException);
  EXPECT_THROW((void)FailureMap()(std::make_exception_ptr(std::runtime_error("x"))), std::runtime_error);
}

// The mapped failure leaves wrappingErrors as the exception of its kind: NotFoundException becomes
// a database failure and is therefore caught below as DatabaseException.
TEST(FailureMap, DataSourcesWrapWhatTheirCallersDoNotTellApart) {
  // The passing row has to come before the fallback takes effect. Otherwise a DatabaseException
  // with NO_OPEN_SHIFT would get the sale prefix and the code SALE_PROCESSING_FAILED, and callers
  // could no longer tell it apart.
  const FailureMap errors =
      FailureMap().passing({Thrown::database}).otherwise(FailureKind::Database, FailureText::afterTextForm("فشل البيع: "),
                                                           FailureCode::fixed("SALE_PROCESSING_FAILED"));
  try {
    // The lambda only throws, so without the explicit int its return type would be deduced as
    // void.
    wrappingErrors(errors, []() -> int { throw NotFoundException("المنتج غير موجود", "PRODUCT_NOT_FOUND"); });
    ADD_FAILURE() << "nothing thrown";
  } catch (const DatabaseException& e) {
    // afterTextForm appends the whole text form and not just the message, so the original
    // PRODUCT_NOT_FOUND stays readable although the code itself is replaced.
    EXPECT_EQ(e.message(), "فشل البيع: AppException: المنتج غير موجود (code: PRODUCT_NOT_FOUND)");
    EXPECT_EQ(e.code(), "SALE_PROCESSING_FAILED");
  }
  // What passes keeps its own kind, message and code.
  try {
    wrappingErrors(errors, []() -> int { throw DatabaseException("لا وردية", "NO_OPEN_SHIFT"); });
    ADD_FAILURE() << "nothing thrown";
  } catch (const DatabaseException& e) {
    EXPECT_EQ(e.message(), "لا وردية");
    EXPECT_EQ(e.code(), "NO_OPEN_SHIFT");
  }
  // When nothing is thrown, the callable's value comes back untouched.
  EXPECT_EQ(wrappingErrors(errors, [] { return 7; }), 7);
}

// An unexpected failure comes back as a std::logic_error, the type that the usual table above
// treats as a programming error and does not map.
TEST(FailureMap, EachFailureKindIsThrownAsItsOwnException) {
  EXPECT_THROW(throwAsException(ValidationFailure("v", "X")), ValidationException);
  EXPECT_THROW(throwAsException(DatabaseFailure("d")), DatabaseException);
  EXPECT_THROW(throwAsException(NotFoundFailure("n")), NotFoundException);
  EXPECT_THROW(throwAsException(ConflictFailure("c")), ConflictException);
  EXPECT_THROW(throwAsException(PermissionFailure("p")), PermissionException);
  EXPECT_THROW(throwAsException(UnexpectedFailure("u")), std::logic_error);
  try {
    // Message and code must both survive the way back, since a caller may branch on a specific
    // code such as this one.
    throwAsException(ValidationFailure("مفتاح مستخدم", "REQUEST_ID_COLLISION"));
  } catch (const ValidationException& e) {
    EXPECT_EQ(e.message(), "مفتاح مستخدم");
    EXPECT_EQ(e.code(), "REQUEST_ID_COLLISION");
  }
}

}  // namespace
}  // namespace orvanta
