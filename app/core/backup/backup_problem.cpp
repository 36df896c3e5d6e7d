/*
 * Defines the fixed problems of backup and restore, finds one again by its code, and sorts and
 * describes caught exceptions. Most problems are constants that pair a code with one message; the
 * foreign key problem is built on demand because its text depends on the tables involved. Code
 * that has kept only the code string, for instance, can get the full problem back through the
 * lookup. The exception helpers work on an exception_ptr, so an error can be examined away from
 * the place where it was caught.
 */
#include "core/backup/backup_problem.h"

#include "core/database/sqlite/sqlite_connection.h"
#include "core/utils/bidi_text.h"

#include <QStringList>

#include <array>
#include <cerrno>
#include <ostream>
#include <system_error>

namespace orvanta {

namespace {
// Codes are plain ASCII, so Latin-1 decoding is enough, while the Arabic messages are UTF-8
// literals and would be garbled by it.
BackupProblem make(const char* code, const char* message) {
  return {QString::fromLatin1(code), QString::fromUtf8(message)};
}
}  // namespace

// These constants are built at program start, in the order written here. A static object in
// another source file must not read them from its own initializer, because the order between
// source files is not fixed.
const BackupProblem BackupProblem::backupUnreadable = make("BACKUP_UNREADABLE", "الملف ليس نسخة احتياطية صالحة");
const BackupProblem BackupProblem::manifestTooLarge = make("MANIFEST_TOO_LARGE", "ترويسة النسخة الاحتياطية كبيرة جدًا");
const BackupProblem BackupProblem::manifestMalformed = make("MANIFEST_MALFORMED", "ترويسة النسخة الاحتياطية غير مفهومة");
const BackupProblem BackupProblem::formatUnknown = make("FORMAT_UNKNOWN", "صيغة النسخة الاحتياطية غير مدعومة");
const BackupProblem BackupProblem::schemaTooNew = make("SCHEMA_TOO_NEW", "النسخة من قاعدة بيانات أحدث — حدّث التطبيق أولًا");
const BackupProblem BackupProblem::schemaTooOld = make("SCHEMA_TOO_OLD", "النسخة من إصدار قديم غير مدعوم");
const BackupProblem BackupProblem::payloadTruncated = make("PAYLOAD_TRUNCATED", "النسخة الاحتياطية ناقصة");
const BackupProblem BackupProblem::checksumMismatch = make("CHECKSUM_MISMATCH", "النسخة الاحتياطية تالفة — بصمة التحقق لا تطابق");
const BackupProblem BackupProblem::payloadNotSqlite = make("PAYLOAD_NOT_SQLITE", "محتوى النسخة الاحتياطية ليس قاعدة بيانات");
const BackupProblem BackupProblem::passphraseRequired = make("PASSPHRASE_REQUIRED", "النسخة الاحتياطية مشفّرة — أدخل كلمة المرور");
const BackupProblem BackupProblem::passphraseWrong = make("PASSPHRASE_WRONG", "كلمة المرور غير صحيحة");
const BackupProblem BackupProblem::mediaInvalid = make("MEDIA_INVALID", "صور المنتجات داخل النسخة غير صالحة أو لا تطابق بصمة التحقق");
const BackupProblem BackupProblem::mediaTooLarge = make("MEDIA_TOO_LARGE", "حجم النسخة أو عدد صور المنتجات يتجاوز الحد المسموح");
// Unlike most of its neighbours, this text tells of a backup that was saved without some product
// images, so it fits a warning beside a success and not a failure. MEDIA_INCOMPLETE says the same
// for a restore.
const BackupProblem BackupProblem::mediaMissing = make(
    "MEDIA_MISSING", "تم حفظ النسخة الاحتياطية، لكن بعض صور المنتجات غير موجودة على هذا الجهاز ولم تُضمَّن فيها");
const BackupProblem BackupProblem::stagedTampered = make("STAGED_TAMPERED", "تغيّر ملف الاستعادة بعد فحصه — أعد الفحص");
const BackupProblem BackupProblem::backupFailed = make("BACKUP_FAILED", "تعذّر إنشاء النسخة الاحتياطية");
const BackupProblem BackupProblem::restorePending = make("RESTORE_PENDING", "لا يمكن أخذ نسخة أثناء وجود استعادة معلّقة");
const BackupProblem BackupProblem::integrityFailed = make("INTEGRITY_FAILED", "قاعدة البيانات داخل النسخة تالفة");
const BackupProblem BackupProblem::userVersionMismatch = make("USER_VERSION_MISMATCH", "إصدار قاعدة البيانات لا يطابق الترويسة");
const BackupProblem BackupProblem::rowCountMismatch = make("ROW_COUNT_MISMATCH", "عدد الصفوف لا يطابق الترويسة");
const BackupProblem BackupProblem::schemaMismatch = make("SCHEMA_MISMATCH", "هيكل قاعدة البيانات بعد الترقية لا يطابق هذا الإصدار");
const BackupProblem BackupProblem::migrationFailed = make("MIGRATION_FAILED", "تعذّرت ترقية النسخة إلى إصدار التطبيق");
const BackupProblem BackupProblem::alreadyPending = make("ALREADY_PENDING", "توجد استعادة معلّقة بالفعل");
const BackupProblem BackupProblem::markerInvalid = make("MARKER_INVALID", "طلب الاستعادة غير صالح وتم تجاهله. بياناتك لم تتغير");
const BackupProblem BackupProblem::recoveryFailed = make("RECOVERY_FAILED", "تعذّر إنشاء نسخة الأمان قبل الاستعادة. لم تتغير بياناتك");
const BackupProblem BackupProblem::asideFailed = make("ASIDE_FAILED", "تعذّر تنحية قاعدة البيانات الحالية. لم تتغير بياناتك");
// The message says the user's data has been put back, so it holds only after that has been done.
// The same goes for READINESS_FAILED; ROLLBACK_FAILED covers the case where putting it back did
// not work.
const BackupProblem BackupProblem::promoteFailed = make("PROMOTE_FAILED", "تعذّر تثبيت النسخة. تمت إعادة بياناتك كما كانت");
const BackupProblem BackupProblem::readinessFailed = make("READINESS_FAILED", "النسخة المثبتة لم تجتز الفحص. تمت إعادة بياناتك كما كانت");
const BackupProblem BackupProblem::mediaIncomplete = make("MEDIA_INCOMPLETE", "تمت استعادة البيانات، لكن النسخة لا تحتوي بعض صور المنتجات");
const BackupProblem BackupProblem::restoreFailed = make("RESTORE_FAILED", "تعذّرت الاستعادة. بياناتك لم تتغير");
const BackupProblem BackupProblem::rollbackFailed = make(
    "ROLLBACK_FAILED", "فشلت الاستعادة وتعذّر الرجوع للنسخة السابقة. لا تتابع العمل — تواصل مع الدعم");
const BackupProblem BackupProblem::preferenceOutOfRange =
    make("PREFERENCE_OUT_OF_RANGE", "إعدادات النسخة الاحتياطية خارج الحدود المسموحة");
const BackupProblem BackupProblem::diskFull = make("DISK_FULL", "لا توجد مساحة كافية على القرص");

BackupProblem BackupProblem::foreignKeys(const std::vector<std::pair<QString, int64_t>>& violations) {
  QStringList parts;
  // Each part is isolated as left-to-right text, so that a Latin table name and its bracketed
  // count keep their order inside the Arabic sentence. The pairs (orders, 3) and (items, 1) give
  // "orders (3)" and "items (1)" after the introduction; an empty list leaves the introduction
  // alone.
  for (const auto& [table, count] : violations) parts << leftToRightIsolate(QStringLiteral("%1 (%2)").arg(table).arg(count));
  return {QStringLiteral("FOREIGN_KEY_VIOLATION"),
          QStringLiteral("النسخة تحتوي علاقات غير سليمة: ") + parts.join(QStringLiteral("، "))};
}

BackupProblem BackupProblem::of(const QString& code) {
  // A new constant must be added here as well, and the size raised with it. Too small a size does
  // not compile, but too large a one fills the rest with null pointers, which the loop below would
  // dereference. FOREIGN_KEY_VIOLATION has no entry because its message is not fixed.
  static const std::array<const BackupProblem*, 33> all = {
      &backupUnreadable, &manifestTooLarge, &manifestMalformed, &formatUnknown, &schemaTooNew, &schemaTooOld,
      &payloadTruncated, &checksumMismatch, &payloadNotSqlite, &passphraseRequired, &passphraseWrong,
      &mediaInvalid, &mediaTooLarge, &mediaMissing, &stagedTampered, &backupFailed, &restorePending,
      &integrityFailed, &userVersionMismatch, &rowCountMismatch, &schemaMismatch, &migrationFailed,
      &alreadyPending, &markerInvalid, &recoveryFailed, &asideFailed, &promoteFailed, &readinessFailed,
      &mediaIncomplete, &restoreFailed, &rollbackFailed, &preferenceOutOfRange, &diskFull};
  for (const BackupProblem* problem : all) {
    if (problem->code() == code) return *problem;
  }
  // The unknown code is kept and only the message is borrowed, so callers that branch on the code
  // still see what they passed in. The result therefore does not compare equal to restoreFailed.
  return {code, restoreFailed.message()};
}

bool isDiskFullError(const std::exception_ptr& error) {
  // Rethrowing a null pointer is undefined behaviour, so no error is answered before the try.
  if (!error) return false;
  try {
    // The type behind an exception_ptr can only be learnt by throwing it again and seeing which
    // handler takes it.
    std::rethrow_exception(error);
  } catch (const std::system_error& e) {
    // The first test compares through the error category, so it matches any code equivalent to
    // ENOSPC. EDQUOT has no std::errc constant and is compared by its raw number.
    return e.code() == std::errc::no_space_on_device || e.code().value() == EDQUOT;
  } catch (const SqliteException& e) {
    return e.resultCode() == 13;  // SQLITE_FULL
  } catch (...) {
  }
  return false;
}

// The pointer must not be null, as it is rethrown without a check. For a BackupProblem the result
// is its code, since that is what what() returns, and not the Arabic message.
QString describeException(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// GoogleTest finds this overload by its name and uses it to show the code and message when a
// comparison fails.
void PrintTo(const BackupProblem& problem, std::ostream* os) {
  *os << problem.code().toStdString() << " (" << problem.message().toStdString() << ")";
}

}  // namespace orvanta
