/*
 * Pins down the values that cross the error boundary and the cached application version.
 * Exceptions carry a message and a code; failureFromException and guardResult turn them into
 * Failure values, but let programming errors through. SchemaDowngradeException can be rebuilt from
 * its own text form. The version tests replace a process-wide reader and cache, so they have to
 * reset both around their checks.
 */
#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/table.h"
#include "core/error/exceptions.h"
#include "core/error/failures.h"
#include "core/error/result.h"
#include "core/utils/app_version.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(Failures, CompareByKindMessageAndCode) {
  // A failure built from a message alone takes the standard code of its kind, so both sides carry
  // VALIDATION_ERROR.
  EXPECT_EQ(ValidationFailure("x"), ValidationFailure("x", "VALIDATION_ERROR"));
  // Message and code are equal here, which leaves the kind as the only difference.
  EXPECT_NE(ValidationFailure("x"), ConflictFailure("x", "VALIDATION_ERROR"));
  EXPECT_NE(ValidationFailure("x"), ValidationFailure("x", "EMPTY_PASSWORD"));
}

TEST(Failures, StandardCodesOfEachKind) {
  EXPECT_EQ(DatabaseFailure("m").code(), "DATABASE_ERROR");
  EXPECT_EQ(NotFoundFailure("m").code(), "NOT_FOUND");
  EXPECT_EQ(PermissionFailure("m").code(), "PERMISSION_DENIED");
  EXPECT_EQ(AuthenticationFailure("m").code(), "AUTH_ERROR");
  EXPECT_EQ(EncryptionFailure("m").code(), "ENCRYPTION_ERROR");
  EXPECT_EQ(UnexpectedFailure("m").code(), "UNEXPECTED_ERROR");
}

TEST(Exceptions, TextFormJoinsMessageAndCode) {
  EXPECT_EQ(DatabaseException("x", "DATABASE_ERROR").toString(), "AppException: x (code: DATABASE_ERROR)");
  // what() includes the code too, so a handler that knows only std::exception still sees it.
  EXPECT_STREQ(CacheException("y").what(), "AppException: y (code: CACHE_ERROR)");
  EXPECT_EQ(SecureStorageUnavailableException().code(), "SECURE_STORAGE_UNAVAILABLE");
}

TEST(Exceptions, RepositoriesMapEachKindToItsFailure) {
  struct Case {
    std::exception_ptr thrown;
    Failure expected;
  };
  // Most kinds keep their code, but encryption errors lose theirs: PASSWORD_HASH_ERROR comes out
  // as ENCRYPTION_ERROR. SQLite's 275 is the extended code of a failed CHECK, 19 + 1 * 256, and
  // gets the refused-value text. Code 10 is an I/O error, not a refused value, so its own text
  // stays.
  const Case cases[] = {
      {std::make_exception_ptr(ValidationException("v", "EMPTY_PASSWORD")), ValidationFailure("v", "EMPTY_PASSWORD")},
      {std::make_exception_ptr(PermissionException("p")), PermissionFailure("p")},
      {std::make_exception_ptr(ConflictException("c", "ACTIVE_SESSION_CONFLICT")), ConflictFailure("c", "ACTIVE_SESSION_CONFLICT")},
      {std::make_exception_ptr(NotFoundException("n", "PRODUCT_NOT_FOUND")), NotFoundFailure("n", "PRODUCT_NOT_FOUND")},
      {std::make_exception_ptr(DatabaseException("d", "NO_OPEN_SHIFT")), DatabaseFailure("d", "NO_OPEN_SHIFT")},
      {std::make_exception_ptr(CacheException("k")), DatabaseFailure("k", "CACHE_ERROR")},
      {std::make_exception_ptr(EncryptionException("e", "PASSWORD_HASH_ERROR")), EncryptionFailure("e", "ENCRYPTION_ERROR")},
      {std::make_exception_ptr(std::runtime_error("disk full")), UnexpectedFailure("فشل تنفيذ عملية العميل: disk full")},
      // Values the storage refused read in Arabic, never as the storage's English dump.
      {std::make_exception_ptr(InvalidDataException("Sorry, ResourcesCompanion(...) cannot be used for that because: ...")),
       UnexpectedFailure("فشل تنفيذ عملية العميل: " + kRefusedValueMessage)},
      {std::make_exception_ptr(SqliteException(275, "CHECK constraint failed: amount >= 0")),
       UnexpectedFailure("فشل تنفيذ عملية العميل: " + kRefusedValueMessage)},
      {std::make_exception_ptr(SqliteException(10, "disk I/O error")),
       UnexpectedFailure("فشل تنفيذ عملية العميل: SqliteException(10): disk I/O error")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failureFromException(c.thrown, "فشل تنفيذ عملية العميل"), c.expected) << c.expected.toString().toStdString();
  }
}

TEST(Exceptions, ProgrammingErrorsAreNotTurnedIntoFailures) {
  // The logic_error must leave guardResult as an exception; wrapped in a Result it could pass for
  // an ordinary failure.
  EXPECT_THROW((void)guardResult<int>("x", []() -> int { throw std::logic_error("bug"); }), std::logic_error);
  const Result<int> r = guardResult<int>("x", []() -> int { throw NotFoundException("none"); });
  // Stops the test here if the call succeeded, because the next line reads the failure.
  ASSERT_TRUE(r.isFailure());
  EXPECT_EQ(r.failure(), NotFoundFailure("none"));
}

TEST(SchemaDowngrade, TextFormAndRemoteCauses) {
  const SchemaDowngradeException e(31, 30);
  EXPECT_EQ(e.toString(), "SchemaDowngradeException: stored schema v31 is newer than supported v30");
  EXPECT_EQ(e.code(), "SCHEMA_DOWNGRADE");

  // Whitespace around the text is tolerated, and both version numbers are read back out of it.
  auto rebuilt = SchemaDowngradeException::fromRemoteCause("  " + e.toString() + "\n ");
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->storedVersion(), 31);
  EXPECT_EQ(rebuilt->supportedVersion(), 30);
  EXPECT_NE(SchemaDowngradeException::fromRemoteCause(std::make_exception_ptr(e)), nullptr);

  // The whole text has to match and its numbers have to make sense: v30 is not newer than v31, a
  // supported v0 is refused, and so are extra words before or after.
  for (const QString& text : {QStringLiteral("SchemaDowngradeException: stored schema v30 is newer than supported v31"),
                             QStringLiteral("SchemaDowngradeException: stored schema v31 is newer than supported v0"),
                             QStringLiteral("Error SchemaDowngradeException: stored schema v31 is newer than supported v30"),
                             QStringLiteral("SchemaDowngradeException: stored schema v31 is newer than supported v30 now")}) {
    EXPECT_EQ(SchemaDowngradeException::fromRemoteCause(text), nullptr) << text.toStdString();
  }
}

TEST(AppVersion, VersionAndBuildNumber) {
  struct Case {
    PackageInfo info;
    const char* expected;
  };
  // The build number follows a plus sign only when there is one. Without a version the result is
  // 1.0.0, and the build number 41 is dropped.
  for (const Case& c : {Case{{"2.3.0", "41"}, "2.3.0+41"}, Case{{"2.3.0", ""}, "2.3.0"}, Case{{"", "41"}, "1.0.0"}}) {
    // The answer is cached for the whole process; without this reset the second case would still
    // see "2.3.0+41".
    resetAppVersionCacheForTesting();
    // The reader refers to the loop's case, which is fine because result() waits for the answer
    // within the same iteration.
    setPackageInfoReader([&] { return c.info; });
    EXPECT_EQ(platformAppVersion().result(), c.expected);
  }
  // The first answer is kept.
  setPackageInfoReader([] { return PackageInfo{"9.9.9", ""}; });
  // The 1.0.0 of the last case came from a successful read with an empty version, so it is cached
  // and the new reader is not asked.
  EXPECT_EQ(platformAppVersion().result(), "1.0.0");
  setPackageInfoReader(nullptr);
  resetAppVersionCacheForTesting();
}

// A fallback caused by a failed read is not cached, unlike one caused by an empty version.
TEST(AppVersion, UnreadablePackageInfoIsAskedAgain) {
  resetAppVersionCacheForTesting();
  int calls = 0;
  // Captures a local counter by reference, so the reader has to be removed before the test ends.
  setPackageInfoReader([&]() -> PackageInfo {
    if (++calls == 1) throw std::runtime_error("no package info");
    return {"2.0.0", "7"};
  });
  EXPECT_EQ(platformAppVersion().result(), "1.0.0");
  EXPECT_EQ(platformAppVersion().result(), "2.0.0+7");
  // One read for each of the two requests: the failure was not retried within the first.
  EXPECT_EQ(calls, 2);
  setPackageInfoReader(nullptr);
  resetAppVersionCacheForTesting();
}

}  // namespace
}  // namespace orvanta
