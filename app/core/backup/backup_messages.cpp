/*
 * Turns problem codes, ages and instants into the Arabic text shown to users. A code is looked up
 * in one table shared by all callers, and a code without an entry ends in the caller's fallback
 * rather than an empty string. An age is cut down to its largest full unit and then worded with
 * the noun form that Arabic grammar wants for that count. Nothing here keeps state apart from the
 * table, which is not changed once built.
 */
#include "core/backup/backup_messages.h"

#include "core/utils/arabic_format.h"

#include <QHash>

namespace orvanta {

namespace {

// Builds the table on the first call and hands out a reference to that same object afterwards.
// Being local to the function, it does not depend on the order in which static objects of other
// source files are set up. Codes that mean the same thing to a user share one of the named texts,
// so a change to such a text reaches all of its codes.
const QHash<QString, QString>& problemTexts() {
  static const QString notABackup = QStringLiteral("الملف الذي اخترته ليس نسخة احتياطية صالحة من Orvanta.");
  static const QString damaged =
      QStringLiteral("ملف النسخة الاحتياطية تالف أو غير مكتمل ولا يمكن الاستعادة منه. جرّب نسخة أخرى.");
  static const QString cannotPrepare =
      QStringLiteral("تعذّر تجهيز هذه النسخة لتعمل مع الإصدار الحالي من Orvanta. تواصل مع الدعم.");
  // This text promises that the old data is still in place, so only codes raised once that is true
  // may use it. ROLLBACK_FAILED has its own text for the opposite case.
  static const QString previousKept = QStringLiteral("تعذّر إكمال الاستعادة. تم الحفاظ على بياناتك السابقة كما كانت.");
  static const QHash<QString, QString> texts = {
      {QStringLiteral("BACKUP_UNREADABLE"), notABackup},
      {QStringLiteral("MANIFEST_TOO_LARGE"), notABackup},
      {QStringLiteral("MANIFEST_MALFORMED"), notABackup},
      {QStringLiteral("FORMAT_UNKNOWN"), notABackup},
      {QStringLiteral("PAYLOAD_NOT_SQLITE"), notABackup},
      {QStringLiteral("PAYLOAD_TRUNCATED"), damaged},
      {QStringLiteral("CHECKSUM_MISMATCH"), damaged},
      {QStringLiteral("INTEGRITY_FAILED"), damaged},
      {QStringLiteral("USER_VERSION_MISMATCH"), damaged},
      {QStringLiteral("ROW_COUNT_MISMATCH"), damaged},
      {QStringLiteral("FOREIGN_KEY_VIOLATION"), damaged},
      {QStringLiteral("SCHEMA_TOO_NEW"), QStringLiteral("هذه النسخة أُنشئت بإصدار أحدث من Orvanta. حدّث البرنامج أولًا ثم أعد المحاولة.")},
      {QStringLiteral("SCHEMA_TOO_OLD"), QStringLiteral("هذه النسخة من إصدار قديم لا يدعمه هذا الإصدار من Orvanta.")},
      {QStringLiteral("SCHEMA_MISMATCH"), cannotPrepare},
      {QStringLiteral("MIGRATION_FAILED"), cannotPrepare},
      {QStringLiteral("PASSPHRASE_REQUIRED"), QStringLiteral("هذه النسخة محمية بكلمة مرور.")},
      {QStringLiteral("PASSPHRASE_WRONG"), QStringLiteral("كلمة المرور غير صحيحة.")},
      {QStringLiteral("STAGED_TAMPERED"), QStringLiteral("تغيّر ملف الاستعادة بعد فحصه. اختر النسخة من جديد.")},
      {QStringLiteral("RESTORE_PENDING"),
       QStringLiteral("توجد استعادة في انتظار إعادة التشغيل، لذلك لا يمكن إنشاء نسخة الآن. أعد تشغيل Orvanta أولًا.")},
      {QStringLiteral("ALREADY_PENDING"), QStringLiteral("توجد عملية استعادة أخرى جاهزة بالفعل. أعد تشغيل Orvanta لإكمالها.")},
      {QStringLiteral("RECOVERY_FAILED"),
       QStringLiteral("تعذّر إنشاء نسخة حماية من بياناتك الحالية، فلم تبدأ الاستعادة. بياناتك لم تتغير.")},
      {QStringLiteral("ASIDE_FAILED"), QStringLiteral("تعذّر بدء الاستعادة. بياناتك لم تتغير.")},
      {QStringLiteral("PROMOTE_FAILED"), previousKept},
      {QStringLiteral("READINESS_FAILED"), previousKept},
      {QStringLiteral("MARKER_INVALID"), QStringLiteral("طلب الاستعادة لم يكن صالحًا وتم تجاهله. بياناتك لم تتغير.")},
      {QStringLiteral("RESTORE_FAILED"), QStringLiteral("تعذّر تجهيز الاستعادة. بياناتك لم تتغير.")},
      {QStringLiteral("ROLLBACK_FAILED"),
       QStringLiteral("فشلت الاستعادة وتعذّر الرجوع إلى بياناتك السابقة. لا تتابع العمل وتواصل مع الدعم فورًا.")},
      {QStringLiteral("PREFERENCE_OUT_OF_RANGE"),
       QStringLiteral("إعدادات هذه النسخة (مثل نسبة الضريبة أو سعر الساعة) خارج الحدود المسموحة، فلا يمكن الاستعادة منها. "
                      "بياناتك لم تتغير.")},
      {QStringLiteral("DISK_FULL"),
       QStringLiteral("لا توجد مساحة كافية على القرص لفحص النسخة. أفرغ بعض المساحة ثم أعد المحاولة. بياناتك لم تتغير.")},
      {QStringLiteral("BACKUP_FAILED"),
       QStringLiteral("تعذّر إنشاء النسخة الاحتياطية. تأكد أن مجلد النسخ متاح وبه مساحة كافية ثم أعد المحاولة.")},
  };
  return texts;
}

// One, two, or a count of the noun: the plural for 3 to 10, the singular above 10.
QString counted(int64_t n, const QString& singular, const QString& dual, const QString& plural) {
  // For one and two the noun form itself carries the number, so no figure is written.
  if (n == 1) return singular;
  if (n == 2) return dual;
  // 5 hours takes the plural, while 11 hours goes back to the singular after the figure. A zero
  // would also get the singular, but backupAgeText passes counts of at least 1.
  return formatNumber(static_cast<double>(n)) + QLatin1Char(' ') + (n >= 3 && n <= 10 ? plural : singular);
}

}  // namespace

QString backupProblemText(const std::optional<QString>& code, const QString& fallback) {
  if (!code) return fallback;
  // Looking up by iterator tells a code with no entry apart from one with a text. Both calls must
  // reach the same table for the comparison with the end to be valid.
  const auto found = problemTexts().constFind(*code);
  return found == problemTexts().constEnd() ? fallback : *found;
}

QString backupAgeText(std::chrono::microseconds age) {
  constexpr int64_t kMinute = 60'000'000;
  // The units are 64-bit because an hour in microseconds, 3,600,000,000, no longer fits in a
  // signed 32-bit integer.
  constexpr int64_t kHour = 60 * kMinute;
  constexpr int64_t kDay = 24 * kHour;
  const int64_t us = age.count();
  if (us < kMinute) return QStringLiteral("الآن");
  const QString since = QStringLiteral("منذ ");
  // Minutes run from 1 to 59 here, as the checks around this line exclude the rest. Division drops
  // the remainder, so 119 seconds is still one minute.
  if (us < kHour) return since + counted(us / kMinute, QStringLiteral("دقيقة"), QStringLiteral("دقيقتين"), QStringLiteral("دقائق"));
  // Days are tested before hours, which leaves 1 to 23 for the last line. An age of 47 hours reads
  // as one day and 48 hours as two.
  if (us >= kDay) return since + counted(us / kDay, QStringLiteral("يوم"), QStringLiteral("يومين"), QStringLiteral("أيام"));
  return since + counted(us / kHour, QStringLiteral("ساعة"), QStringLiteral("ساعتين"), QStringLiteral("ساعات"));
}

QString backupDateText(const DateTime& time) {
  // The date and the time are both taken from this one converted value, so they agree on the day
  // even when local midnight falls between UTC and local time.
  const DateTime local = time.toLocal();
  return joinFigures(formatDate(local), QStringLiteral(" - "), formatTime(local, false));
}

}  // namespace orvanta
