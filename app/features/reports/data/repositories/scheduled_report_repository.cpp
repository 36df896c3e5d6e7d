/*
 * Lists report schedules, switches single ones on or off, and keeps one daily accounting schedule
 * per owner channel in step with the owner's settings. The sync checks both recipients, reads the
 * schedules once, then lets one helper decide for each channel whether to rewrite, insert, disable
 * or leave things alone. Rows are recognised by fixed names, since no id is kept for them. Each
 * operation runs in a lambda that carries copies of what it needs.
 */
#include "features/reports/data/repositories/scheduled_report_repository.h"

#include "core/database/app_database.h"
#include "core/database/daos/report_schedules_dao.h"
#include "core/database/repository_operation.h"
#include "core/error/exceptions.h"
#include "core/utils/id_generator.h"

#include <algorithm>

namespace orvanta {

namespace {

constexpr qsizetype kMaxRecipientLength = 300;
const QString kScheduleFailurePrefix = QStringLiteral("تعذّر حفظ جدول التقرير اليومي");

struct OwnerChannel {
  const char* channel;
  const char* name;
};

// The name is the key by which a later sync finds the row. Changing it would make the next sync
// insert a second row and leave the old one as it was.
constexpr OwnerChannel kOwnerEmail{"email", "Owner daily accounting email"};
constexpr OwnerChannel kOwnerWhatsApp{"whatsapp", "Owner daily accounting whatsapp"};

void syncOwnerSchedule(AppDatabase& db, const ReportScheduleService& service, const std::function<QString()>& newId,
                       const OwnerChannel& owner, bool enabled, int hour, int minute, const DateTime& now,
                       const QString& recipient, const std::vector<ReportScheduleModel>& schedules) {
  const QString trimmed = recipient.trimmed();
  const QString name = QString::fromLatin1(owner.name);
  const QString channel = QString::fromLatin1(owner.channel);
  // The first of that name in list order; the channel is not compared.
  const auto found =
      std::find_if(schedules.begin(), schedules.end(), [&](const ReportScheduleModel& s) { return s.name == name; });
  // A blank recipient counts as switched off: enabled with "  " trims to an empty string, so the
  // channel is not wanted. With no row found and nothing wanted, neither branch below writes.
  const bool wanted = enabled && !trimmed.isEmpty();
  ReportSchedulesDao& dao = db.reportSchedulesDao();
  if (found != schedules.end()) {
    if (wanted) {
      dao.updateScheduleConfig(found->id, channel, trimmed, service.nextRun(ReportCadence::daily, now, hour, minute));
    } else {
      // Passes only the id and the flag, so the sync supplies no new recipient or run time for a
      // channel being turned off.
      dao.setScheduleEnabled(found->id, false);
    }
  } else if (wanted) {
    dao.insertSchedule(
        ReportSchedulesCompanion::insert(newId(), name, QStringLiteral("accounting"), QStringLiteral("daily"), channel,
                                         trimmed, service.nextRun(ReportCadence::daily, now, hour, minute), now, now));
  }
}

}  // namespace

ScheduledReportRepository::ScheduledReportRepository(std::shared_ptr<AppDatabase> db,
                                                     ReportScheduleService scheduleService,
                                                     std::function<QString()> newId)
    : db_(std::move(db)), scheduleService_(scheduleService), newId_(std::move(newId)) {
  // Tests the member, not the parameter, which has just been moved from. Without this default an
  // empty function would throw when the first schedule is inserted.
  if (!newId_) newId_ = &newUuidV4;
}

Future<std::vector<ReportScheduleModel>> ScheduledReportRepository::getSchedules(int limit) const {
  return runRepositoryOperation<std::vector<ReportScheduleModel>>(
      *db_, QStringLiteral("تعذّر قراءة جداول التقارير"),
      [limit](AppDatabase& d) { return d.reportSchedulesDao().getSchedules(limit); });
}

Future<void> ScheduledReportRepository::setScheduleEnabled(const QString& id, bool enabled) const {
  return runRepositoryOperation<void>(*db_, kScheduleFailurePrefix, [id, enabled](AppDatabase& d) {
    d.reportSchedulesDao().setScheduleEnabled(id, enabled);
  });
}

Future<void> ScheduledReportRepository::syncOwnerDailyReports(bool enabled, int hour, int minute, const DateTime& now,
                                                              const QString& ownerEmail,
                                                              const QString& ownerWhatsApp) const {
  // The service and the id generator are copied into the lambda so that it does not depend on this
  // object still existing when it runs.
  return runRepositoryOperation<void>(
      *db_, kScheduleFailurePrefix,
      [service = scheduleService_, newId = newId_, enabled, hour, minute, now, ownerEmail,
       ownerWhatsApp](AppDatabase& d) {
        // The table holds at most 300 characters of a recipient; a longer one is refused here,
        // before either channel is written.
        for (const QString& recipient : {ownerEmail, ownerWhatsApp}) {
          // The length is taken after trimming, as that is what gets stored, and counts UTF-16
          // units: 300 pass, 301 are refused.
          if (recipient.trimmed().size() > kMaxRecipientLength) {
            throw ValidationException(QStringLiteral("عنوان استلام التقرير أطول من الحد المسموح"));
          }
        }
        // One reading serves both channels because their names differ, so writing the e-mail row
        // cannot change which row the WhatsApp step finds.
        const std::vector<ReportScheduleModel> schedules = d.reportSchedulesDao().getSchedules(500);
        syncOwnerSchedule(d, service, newId, kOwnerEmail, enabled, hour, minute, now, ownerEmail, schedules);
        syncOwnerSchedule(d, service, newId, kOwnerWhatsApp, enabled, hour, minute, now, ownerWhatsApp, schedules);
      });
}

}  // namespace orvanta
