/*
 * Checks the Arabic texts built for backups and the list of delivery settings an archive would
 * alter. The text functions are called directly with fixed input and compared with literal
 * strings, so a change of wording, digits or plural form fails here. The delivery test fills an
 * in-memory preferences store, passes it along with a hand-built archive map and reads the
 * differences back by position.
 */
#include "core/backup/backup_messages.h"
#include "core/backup/delivery_preference_changes.h"
#include "core/config/preferences_store.h"

#include "support/fake_platform_channels.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>

#include <chrono>

namespace orvanta {
namespace {

using std::chrono::hours;
using std::chrono::microseconds;
using std::chrono::minutes;
using std::chrono::seconds;

struct AgeCase {
  microseconds age;
  const char* text;
};

TEST(BackupMessagesTest, AgeTextCountsMinutesHoursAndDaysWithTheirArabicForms) {
  // The rows sit at the borders of the counting: 59 s is still "now", 60 s is one minute, and 23 h
  // 59 min stays at 23 hours because units are cut off, not rounded. Arabic has separate forms for
  // one, two, three to ten and more, hence 1, 2, 3 and 11 minutes. Days never turn into months: 45
  // days remain days.
  const AgeCase cases[] = {
      {seconds(59), "الآن"},
      {seconds(-5), "الآن"},
      {seconds(60), "منذ دقيقة"},
      {minutes(2), "منذ دقيقتين"},
      {minutes(3), "منذ ٣ دقائق"},
      {minutes(11), "منذ ١١ دقيقة"},
      {minutes(59) + seconds(59), "منذ ٥٩ دقيقة"},
      {hours(1), "منذ ساعة"},
      {hours(5), "منذ ٥ ساعات"},
      {hours(23), "منذ ٢٣ ساعة"},
      {hours(23) + minutes(59), "منذ ٢٣ ساعة"},
      {hours(24), "منذ يوم"},
      {hours(48), "منذ يومين"},
      {hours(240), "منذ ١٠ أيام"},
      {hours(24 * 45), "منذ ٤٥ يوم"},
  };
  for (const AgeCase& c : cases) {
    // The age in microseconds tells which row failed, since the rows share this one assertion.
    EXPECT_EQ(backupAgeText(c.age), QString::fromUtf8(c.text)) << c.age.count() << " µs";
  }
}

TEST(BackupMessagesTest, DateTextShowsTheUtcInstantInLocalTimeOnTheTwentyFourHourClock) {
  // The first instant is converted with the process's time zone, so without a fixed zone the
  // expected text would depend on the machine.
  testing::ScopedTimeZone cairo("Africa/Cairo");
  // 20:05 UTC on a winter day is 22:05 in Cairo (UTC+2).
  EXPECT_EQ(backupDateText(DateTime::utc(2026, 1, 9, 20, 5)), QStringLiteral("٢٠٢٦/٠١/٠٩\u200E - \u200E٢٢:٠٥"));
  // A local time is printed unshifted, and 9:07 shows the padding to two digits.
  EXPECT_EQ(backupDateText(DateTime::local(2026, 3, 14, 9, 7)), QStringLiteral("٢٠٢٦/٠٣/١٤\u200E - \u200E٠٩:٠٧"));
}

TEST(BackupMessagesTest, ProblemTextLooksTheCodeUpAndFallsBackForCodesWithoutAnEntry) {
  EXPECT_EQ(backupProblemText(QStringLiteral("CHECKSUM_MISMATCH")),
            QStringLiteral("ملف النسخة الاحتياطية تالف أو غير مكتمل ولا يمكن الاستعادة منه. جرّب نسخة أخرى."));
  EXPECT_EQ(backupProblemText(QStringLiteral("FORMAT_UNKNOWN")),
            QStringLiteral("الملف الذي اخترته ليس نسخة احتياطية صالحة من Orvanta."));
  EXPECT_EQ(backupProblemText(QStringLiteral("PASSPHRASE_WRONG")), QStringLiteral("كلمة المرور غير صحيحة."));
  // A full disk is no damaged archive; refused preferences say what was refused.
  EXPECT_TRUE(backupProblemText(QStringLiteral("DISK_FULL")).startsWith(QStringLiteral("لا توجد مساحة كافية على القرص")));
  EXPECT_TRUE(backupProblemText(QStringLiteral("PREFERENCE_OUT_OF_RANGE")).contains(QStringLiteral("نسبة الضريبة")));
  for (const char* code : {"PERMISSION_DENIED", "MEDIA_TOO_LARGE", "MEDIA_INVALID", "MEDIA_MISSING", "MEDIA_INCOMPLETE"}) {
    EXPECT_EQ(backupProblemText(QString::fromLatin1(code)), QStringLiteral("حدث خطأ غير متوقع. أعد المحاولة.")) << code;
  }
  // The caller's fallback replaces the general text, for no code at all as well as for an unknown
  // one.
  EXPECT_EQ(backupProblemText(std::nullopt, QStringLiteral("بديل")), QStringLiteral("بديل"));
  EXPECT_EQ(backupProblemText(QStringLiteral("NOT_A_CODE"), QStringLiteral("بديل")), QStringLiteral("بديل"));
}

TEST(DeliveryPreferenceChangesTest, ListsOnlyRecipientsAndEndpointsTheArchiveWouldChange) {
  PreferencesStore store(std::make_shared<testing::InMemoryPreferencesChannel>());
  store.setString(QStringLiteral("owner.notifications.email"), QStringLiteral("owner@lounge.example"));
  store.setString(QStringLiteral("reports.delivery.email.endpointUrl"), QStringLiteral("https://mail.lounge.example/send"));
  // One entry per case: cafeName is no delivery setting, the email differs, the WhatsApp number is
  // new here, and the endpoint is equal. Only the middle two may come back.
  const BusinessPreferenceMap archive = {
      {QStringLiteral("cafeName"), QStringLiteral("صالة أخرى")},
      {QStringLiteral("owner.notifications.email"), QStringLiteral("someone@elsewhere.example")},
      {QStringLiteral("owner.notifications.whatsapp"), QStringLiteral("+201000000000")},
      {QStringLiteral("reports.delivery.email.endpointUrl"), QStringLiteral("https://mail.lounge.example/send")},
  };
  const std::vector<DeliveryPreferenceChange> changes = deliveryPreferenceChanges(archive, store);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].key, QStringLiteral("owner.notifications.email"));
  EXPECT_EQ(changes[0].current, QStringLiteral("owner@lounge.example"));
  EXPECT_EQ(changes[0].incoming, QStringLiteral("someone@elsewhere.example"));
  EXPECT_EQ(changes[1].key, QStringLiteral("owner.notifications.whatsapp"));
  // A setting the store lacks has no current value, yet it still counts as a change.
  EXPECT_FALSE(changes[1].current);

  // The same values as here, or an archive without them, list nothing.
  EXPECT_TRUE(deliveryPreferenceChanges({archive[3]}, store).empty());
  EXPECT_TRUE(deliveryPreferenceChanges({}, store).empty());
}

}  // namespace
}  // namespace orvanta
