/*
 * Tests the print queue and the stored report schedules through their DAOs. The queue tests take
 * jobs from waiting ("queued" or "retry") through a claim to "processing", then to "printed" or
 * "failed", and back to waiting by requeue; a raw update sets a status directly where a test needs
 * one. The schedule tests cover list order and which columns a configuration change overwrites.
 * Rows are built from small numbers and offsets to one base time, so the expected ids and order
 * can be worked out from the arguments.
 */
#include "core/database/daos/print_jobs_dao.h"
#include "core/database/daos/report_schedules_dao.h"
#include "core/database/tables/print_jobs_table.h"
#include "core/database/tables/report_schedules_table.h"

#include "support/table_fixture.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::TableFixture;
using testing::testId;

// Noon local time, fixed during static initialisation. That happens before any test body runs, so
// the instant comes from the zone of the machine and not from a ScopedTimeZone set in a test.
const DateTime kBase = DateTime::local(2025, 6, 1, 12);

// `n` gives the id and `minute` the age: job(3, 3) is created at 12:03 and job(1, 5) at 12:05. The
// status is left to its default, which the rollback test shows to be "queued".
PrintJobsCompanion job(int n, int minute) {
  const DateTime at = kBase.addSeconds(60 * minute);
  return PrintJobsCompanion::insert(testId(n), QStringLiteral("transaction"), QStringLiteral("t%1").arg(n),
                                    QStringLiteral("payload"), at, at);
}

// Goes past the DAO, so a job can be put in any state without the steps that lead there. It
// overwrites updated_at as well, but leaves attempts and the error message alone.
void setStatus(AppDatabase& d, int n, const char* status, const DateTime& updatedAt = kBase) {
  d.execute("UPDATE print_jobs SET status = ?, updated_at = ? WHERE id = ?", {status, updatedAt, testId(n)});
}

// Dereferences the selected row, so job `n` must exist.
QString statusOf(AppDatabase& d, int n) {
  return d.selectOne("SELECT status FROM print_jobs WHERE id = ?", {testId(n)})->at(0).toText();
}

class PrintQueue : public TableFixture {};

// A claim moves a waiting job to "processing" and returns it; a job in another state is refused
// with an empty result.
TEST_F(PrintQueue, OnlyWaitingJobsCanBeClaimedAndEachOnlyOnce) {
  sync([](AppDatabase& d) {
    PrintJobsDao& jobs = d.printJobsDao();
    struct Case {
      const char* status;
      bool claimed;
    };
    const Case cases[] = {{"queued", true}, {"retry", true}, {"processing", false}, {"printed", false}, {"failed", false}};
    int n = 0;
    for (const Case& c : cases) {
      // A new job for each case, so that a claim made in one case cannot affect the next.
      ++n;
      jobs.insertPrintJob(job(n, n));
      setStatus(d, n, c.status);
      const auto claim = jobs.claimPendingJob(testId(n));
      EXPECT_EQ(claim.has_value(), c.claimed) << c.status;
      // A refused claim must leave the status untouched, which this checks along with the
      // successful change.
      EXPECT_EQ(statusOf(d, n), c.claimed ? "processing" : c.status) << c.status;
      if (claim) {
        EXPECT_EQ(claim->status, "processing");
        // Claiming does not count as an attempt; the counter rises when a job fails.
        EXPECT_EQ(claim->attempts, 0);
        EXPECT_FALSE(jobs.claimPendingJob(testId(n)).has_value()) << "second claim of " << c.status;
      }
    }
    // An id that was never inserted gives an empty result, not an exception.
    EXPECT_FALSE(jobs.claimPendingJob(testId(99)).has_value());
  });
}

// The claims run one after the other on two connections to one database file. The second must see
// the status written by the first and come away empty.
TEST_F(PrintQueue, TwoConnectionsClaimingOneJobGetItOnce) {
  sync([](AppDatabase& d) { d.printJobsDao().insertPrintJob(job(1, 0)); });
  auto other = AppDatabase::openFile(folder.databasePath());
  const bool first = sync([](AppDatabase& d) { return d.printJobsDao().claimPendingJob(testId(1)).has_value(); });
  const bool second = testing::onWorker(*other, [](AppDatabase& d) { return d.printJobsDao().claimPendingJob(testId(1)).has_value(); });
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  other->close();
}

TEST_F(PrintQueue, AClaimInsideARolledBackTransactionLeavesTheJobWaiting) {
  sync([](AppDatabase& d) {
    d.printJobsDao().insertPrintJob(job(1, 0));
    // The claim takes part in the caller's transaction, so undoing that transaction makes the job
    // available again.
    testing::rolledBack(d, [&] { EXPECT_TRUE(d.printJobsDao().claimPendingJob(testId(1)).has_value()); });
    EXPECT_EQ(statusOf(d, 1), "queued");
  });
}

// Walks one job through failure, requeue and printing, and checks after the steps which job is
// next and what happened to the attempts and the message.
TEST_F(PrintQueue, TheOldestWaitingJobComesFirstAndFailuresAreCounted) {
  sync([](AppDatabase& d) {
    PrintJobsDao& jobs = d.printJobsDao();
    jobs.insertPrintJob(job(1, 5));
    jobs.insertPrintJob(job(2, 1));
    jobs.insertPrintJob(job(3, 3));
    jobs.insertPrintJob(job(4, 0));
    // Job 4 is the oldest, at minute 0, but being printed it does not wait. That leaves job 2, at
    // minute 1, as the next one.
    setStatus(d, 4, "printed");
    EXPECT_EQ(jobs.getQueuedPrintJobs().at(0).id, testId(2));

    ASSERT_TRUE(jobs.claimPendingJob(testId(2)));
    EXPECT_EQ(jobs.markFailed(testId(2), QStringLiteral("paper out")), 1);
    // Marking a job that has already failed is accepted and counts again: attempts go from 0 to 1
    // to 2, and the later message replaces the earlier one.
    EXPECT_EQ(jobs.markFailed(testId(2), QStringLiteral("printer offline")), 1);
    PrintJobModel j = *jobs.getPrintJobById(testId(2));
    EXPECT_EQ(j.status, "failed");
    EXPECT_EQ(j.attempts, 2);
    EXPECT_EQ(j.errorMessage, "printer offline");
    // With job 2 failed, jobs 3 (minute 3) and 1 (minute 5) are waiting, so job 3 is next.
    EXPECT_EQ(jobs.getQueuedPrintJobs().at(0).id, testId(3));

    // Requeued, it keeps its first created_at and so comes first again.
    EXPECT_EQ(jobs.requeue(testId(2)), 1);
    j = *jobs.getPrintJobById(testId(2));
    EXPECT_EQ(j.status, "retry");
    EXPECT_EQ(j.attempts, 2);
    EXPECT_EQ(j.errorMessage, "printer offline");
    // Jobs 1, 2 and 3 are waiting at this point, yet the list has one entry: called without
    // arguments, it hands out just the next job.
    ASSERT_EQ(jobs.getQueuedPrintJobs().size(), 1U);
    EXPECT_EQ(jobs.getQueuedPrintJobs().at(0).id, testId(2));

    ASSERT_TRUE(jobs.claimPendingJob(testId(2)));
    EXPECT_EQ(jobs.markPrinted(testId(2)), 1);
    j = *jobs.getPrintJobById(testId(2));
    EXPECT_EQ(j.status, "printed");
    // Printing clears the error message but keeps the count of failed attempts.
    EXPECT_EQ(j.attempts, 2);
    EXPECT_EQ(j.errorMessage, std::nullopt);
    ASSERT_TRUE(j.printedAt.has_value());
    // Both columns must carry the same timestamp.
    EXPECT_EQ(*j.printedAt, j.updatedAt);

    // For an unknown id these updates report 0 changed rows, and the count of 4 below shows that
    // they do not create one.
    EXPECT_EQ(jobs.markFailed(testId(77), std::nullopt), 0);
    EXPECT_EQ(jobs.markPrinted(testId(77)), 0);
    EXPECT_EQ(jobs.requeue(testId(77)), 0);
    EXPECT_EQ(d.selectOne("SELECT COUNT(*) FROM print_jobs")->at(0).toInt(), 4);
  });
}

TEST_F(PrintQueue, JobsByStatusAreTheNewestFirstWithinTheLimit) {
  sync([](AppDatabase& d) {
    PrintJobsDao& jobs = d.printJobsDao();
    // Groups the 120 inserts and updates in one transaction instead of committing them one by one.
    d.transaction([&] {
      for (int i = 1; i <= 60; ++i) {
        jobs.insertPrintJob(job(i, i));
        // Prints the six multiples of ten and fails the other 54. setStatus gives all sixty jobs
        // the same updated_at, so that column cannot decide the order.
        setStatus(d, i, i % 10 == 0 ? "printed" : "failed");
      }
    });
    // An empty list of statuses matches nothing; it does not mean "any status".
    EXPECT_TRUE(jobs.getPrintJobsByStatuses({}, 50).empty());
    const auto failed = jobs.getPrintJobsByStatuses({QStringLiteral("failed")}, 50);
    ASSERT_EQ(failed.size(), 50U);
    // Job 60 is printed, so 59 is the newest failed one. The limit of 50 out of 54 drops the four
    // oldest, jobs 1 to 4, and the list ends with job 5.
    EXPECT_EQ(failed.front().id, testId(59));
    EXPECT_EQ(failed.back().id, testId(5));
    EXPECT_EQ(jobs.getPrintJobsByStatuses({QStringLiteral("printed"), QStringLiteral("failed")}, 3).at(0).id, testId(60));
    // A status text is a bound value, never SQL.
    EXPECT_TRUE(jobs.getPrintJobsByStatuses({QStringLiteral("failed') OR ('1'='1")}, 50).empty());
  });
}

TEST_F(PrintQueue, ClaimsOfAnEndedProcessFailWhenTheQueueStarts) {
  const testing::ScopedTimeZone cairo("Africa/Cairo");  // local texts carry +03:00 in June
  // The bound for the release, one hour after the base time. A job still "processing" whose
  // updated_at lies before it is treated as claimed by an earlier process.
  const DateTime started = kBase.addSeconds(3600);
  sync([&](AppDatabase& d) {
    PrintJobsDao& jobs = d.printJobsDao();
    struct Case {
      const char* status;
      DateTime claimedAt;
      const char* after;
    };
    const Case cases[] = {
        {"processing", started.addSeconds(-1), "failed"},         // claimed by the process that ended
        {"processing", started.addSeconds(-7200).toUtc(), "failed"},  // stamped in another form
        {"processing", started.addSeconds(60).toUtc(), "processing"},  // its text sorts before the bound's
        {"processing", started.addSeconds(5), "processing"},      // claimed by this process
        {"failed", started.addSeconds(-1), "failed"},
        {"queued", started.addSeconds(-1), "queued"},
        {"printed", started.addSeconds(-1), "printed"},
    };
    int n = 0;
    for (const Case& c : cases) {
      ++n;
      jobs.insertPrintJob(job(n, n));
      setStatus(d, n, c.status, c.claimedAt);
    }
    // Gives job 1 an earlier failure, so the checks below can show that a release adds to the
    // count (1 to 2) and replaces the old message.
    d.execute("UPDATE print_jobs SET attempts = 1, error_message = 'cut off' WHERE id = ?", {testId(1)});

    // Two rows change: jobs 1 and 2, the "processing" ones stamped before the bound.
    EXPECT_EQ(jobs.releaseAbandonedClaims(QStringLiteral("stopped"), started), 2);
    // Starts the numbering again so that `n` matches the ids given out in the first loop.
    n = 0;
    for (const Case& c : cases) EXPECT_EQ(statusOf(d, ++n), c.after) << n;
    const PrintJobModel released = *jobs.getPrintJobById(testId(1));
    EXPECT_EQ(released.attempts, 2);
    EXPECT_EQ(released.errorMessage, "stopped");
    // A released claim ends as "failed", which cannot be claimed; the job waits again after an
    // explicit requeue.
    EXPECT_FALSE(jobs.claimPendingJob(testId(1)).has_value());
    jobs.requeue(testId(1));
    EXPECT_TRUE(jobs.claimPendingJob(testId(1)).has_value());
  });
  EXPECT_LE(PrintJobsDao::processStartTime(), DateTime::now());
}

// Builds a daily accounting schedule sent by email, due the given number of hours after the base
// time. With 0 it is due at the base time itself.
ReportSchedulesCompanion schedule(int n, bool enabled, int dueInHours) {
  const DateTime at = kBase;
  ReportSchedulesCompanion c = ReportSchedulesCompanion::insert(
      testId(n), QStringLiteral("daily %1").arg(n), QStringLiteral("accounting"), QStringLiteral("daily"),
      QStringLiteral("email"), QStringLiteral("owner@example.com"), kBase.addSeconds(3600 * dueInHours), at, at);
  c.isEnabled = enabled;
  return c;
}

class ReportScheduleStore : public TableFixture {};

TEST_F(ReportScheduleStore, EnabledSchedulesComeFirstThenTheSoonest) {
  sync([](AppDatabase& d) {
    ReportSchedulesDao& schedules = d.reportSchedulesDao();
    // Schedule 1 is due soonest but disabled, so it must come after the enabled ones, due in 3 and
    // 9 hours.
    schedules.insertSchedule(schedule(1, false, 1));
    schedules.insertSchedule(schedule(2, true, 9));
    schedules.insertSchedule(schedule(3, true, 3));
    // Enabled and due before all the others, this one would lead the list if deleted schedules
    // were not left out.
    ReportSchedulesCompanion deleted = schedule(4, true, 0);
    deleted.isDeleted = true;
    schedules.insertSchedule(deleted);

    std::vector<QString> ids;
    for (const auto& s : schedules.getSchedules(10)) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<QString>{testId(3), testId(2), testId(1)}));
    EXPECT_EQ(schedules.getSchedules(1).size(), 1U);
  });
}

TEST_F(ReportScheduleStore, ConfigEnablesAgainAndSwitchingOffKeepsTheConfig) {
  sync([](AppDatabase& d) {
    ReportSchedulesDao& schedules = d.reportSchedulesDao();
    ReportSchedulesCompanion s = schedule(1, false, 1);
    // The report type and format differ from the values expected after the update, so the checks
    // below can tell a reset column from an untouched one.
    s.reportType = QStringLiteral("sales");
    s.exportFormat = QStringLiteral("xlsx");
    s.lastRunAt = std::optional<DateTime>(kBase);
    schedules.insertSchedule(s);

    const DateTime next = kBase.addDays(1);
    // Besides taking the new channel, recipient and next run, the update enables the schedule and
    // sets the report type back to "accounting" and the format to "pdf". The name and the last run
    // must survive.
    EXPECT_EQ(schedules.updateScheduleConfig(testId(1), QStringLiteral("whatsapp"), QStringLiteral("+201000000000"), next), 1);
    ReportScheduleModel row = schedules.getSchedules(1).at(0);
    EXPECT_TRUE(row.isEnabled);
    EXPECT_EQ(row.reportType, "accounting");
    EXPECT_EQ(row.cadence, "daily");
    EXPECT_EQ(row.exportFormat, "pdf");
    EXPECT_EQ(row.channel, "whatsapp");
    EXPECT_EQ(row.recipient, "+201000000000");
    EXPECT_EQ(row.nextRunAt, next);
    EXPECT_EQ(row.name, "daily 1");
    EXPECT_EQ(row.lastRunAt, kBase);

    // Switching off changes the flag and keeps the channel, recipient and next run. An unknown id,
    // tried last, changes 0 rows.
    EXPECT_EQ(schedules.setScheduleEnabled(testId(1), false), 1);
    row = schedules.getSchedules(1).at(0);
    EXPECT_FALSE(row.isEnabled);
    EXPECT_EQ(row.channel, "whatsapp");
    EXPECT_EQ(row.recipient, "+201000000000");
    EXPECT_EQ(row.nextRunAt, next);
    EXPECT_EQ(schedules.setScheduleEnabled(testId(9), true), 0);
  });
}

}  // namespace
}  // namespace orvanta
