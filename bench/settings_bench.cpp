// The two reads of the settings page over a seeded lounge file: the setup checklist's progress
// (the setup progress service: three existence checks and one account count on the database
// worker, then the name, printer and backup preferences) and the diagnostics report's four
// whole-table counts (sent to the worker together), each against hand-written SQL doing the same
// reads on the same file and the same preference lookups.

#include "core/backup/backup_preferences.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/utils/logger.h"
#include "features/receipts/data/repositories/printer_settings_repository.h"
#include "features/settings/data/services/diagnostics.h"
#include "features/settings/data/services/setup_progress_service.h"
#include "ratio_runner.h"
#include "support/generated_bench_file.h"

#include <QCoreApplication>

#include <array>
#include <cstdio>
#include <memory>

namespace {

using namespace orvanta;

// Preferences held in memory, as the store keeps them between writes.
class BenchPreferences final : public PreferencesChannel {
 public:
  PreferenceMap load() override { return values; }
  // Replaces the whole map instead of merging, so a key missing from next is gone afterwards.
  // Nothing here touches a file, which keeps disk time out of the preference lookups.
  void save(const PreferenceMap& next) override { values = next; }
  PreferenceMap values;
};

// Held through one shared pointer that the timed functions copy, so the database and the services
// stay alive until the last run.
struct Reads {
  std::shared_ptr<AppDatabase> db;
  std::shared_ptr<PreferencesStore> preferences;
  std::shared_ptr<SetupProgressService> progress;
  std::shared_ptr<DiagnosticsCollector> diagnostics;
};

// Counts finished setup steps, at most seven: four from the database and three from the
// preferences. The four queries go to the worker as a single job, so there is one wait and not
// four.
int handWrittenProgress(const Reads& r) {
  const auto counts = r.db->run([](AppDatabase& d) {
                            std::array<int64_t, 4> found{};
                            found[0] = d.selectOne("SELECT EXISTS(SELECT 1 FROM resources WHERE is_deleted = 0)")->at(0).toInt();
                            found[1] = d.selectOne("SELECT EXISTS(SELECT 1 FROM pricing_plans WHERE is_deleted = 0)")->at(0).toInt();
                            found[2] = d.selectOne("SELECT EXISTS(SELECT 1 FROM products WHERE is_deleted = 0)")->at(0).toInt();
                            found[3] = d.selectOne("SELECT COUNT(*) FROM users WHERE is_active = 1 AND is_deleted = 0")->at(0).toInt();
                            return found;
                          }).result();
  // Each comparison adds 0 or 1. Accounts need more than one: a lounge with a single active user
  // gets no step for it, one with two does.
  int done = (counts[0] != 0) + (counts[1] != 0) + (counts[2] != 0) + (counts[3] > 1);
  // Trimming makes a name of blanks count as not set, the same as a missing one.
  done += !r.preferences->getString(QStringLiteral("cafeName")).value_or(QString()).trimmed().isEmpty();
  done += !r.preferences->getString(QStringLiteral("receipts.printerName")).value_or(QString()).trimmed().isEmpty();
  done += !r.preferences->getString(QStringLiteral("backup.directory")).value_or(QString()).trimmed().isEmpty();
  return done;
}

// Counts whole tables, deleted rows included, unlike the checks above, which skip them.
int64_t handWrittenCounts(const Reads& r) {
  int64_t total = 0;
  QList<QFuture<int64_t>> counts;
  for (const char* sql : {"SELECT COUNT(*) FROM resources", "SELECT COUNT(*) FROM products",
                          "SELECT COUNT(*) FROM customers", "SELECT COUNT(*) FROM sessions"}) {
    // All four jobs are queued before the first wait; calling result() in this loop would add a
    // round trip per table. The captured pointer stays valid because it points to a string
    // literal.
    counts.append(r.db->run([sql](AppDatabase& d) { return d.selectOne(sql)->at(0).toInt(); }));
  }
  for (QFuture<int64_t>& count : counts) total += count.result();
  (void)r.preferences->getString(QStringLiteral("backup.lastBackupAt"));
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Logger::setSinkForTesting([](const LogRecord&) {});
  auto r = std::make_shared<Reads>();
  r->db = generatedBenchFile(QStringLiteral("settings_reads.db"), yearsOfALounge(20000, 5000));
  auto channel = std::make_shared<BenchPreferences>();
  r->preferences = std::make_shared<PreferencesStore>(channel);
  // These three values are the ones handWrittenProgress looks up, so with all of them filled in,
  // the three preference steps count as done.
  r->preferences->setString(QStringLiteral("cafeName"), QStringLiteral("صالة النجوم"));
  r->preferences->setString(QStringLiteral("receipts.printerName"), QStringLiteral("XP-80"));
  r->preferences->setString(QStringLiteral("backup.directory"), QStringLiteral("/media/usb"));
  auto backup = std::make_shared<BackupPreferences>(r->preferences);
  r->progress = std::make_shared<SetupProgressService>(
      r->db, r->preferences, std::make_shared<PrinterSettingsRepository>(r->preferences), backup);
  // The version and system details are fixed answers, so no time goes into asking the platform for
  // them.
  r->diagnostics = std::make_shared<DiagnosticsCollector>(
      r->db, backup,
      DiagnosticsCollector::SystemInfo{[] { return PackageInfo{QStringLiteral("1.0.0"), QStringLiteral("1")}; },
                                       [] { return QStringLiteral("12"); }});

  // Both reads run once before timing, and their results are printed next to the hand-written
  // ones. The program does not compare them itself: differing numbers mean the ratios below set
  // unequal work against each other.
  const SetupProgressSnapshot snapshot = r->progress->read().result();
  std::printf("setup steps done: %d (hand-written: %d)\n", snapshot.completed(), handWrittenProgress(*r));
  const DiagnosticsSnapshot facts = r->diagnostics->collect(QStringLiteral("ar")).result();
  std::printf("counted rows: %lld (hand-written: %lld)\n",
              static_cast<long long>(facts.database.counts.resources + facts.database.counts.products +
                                     facts.database.counts.customers + facts.database.counts.sessions),
              static_cast<long long>(handWrittenCounts(*r)));

  // Both sides wait for their result inside the timed function, so the work on the database worker
  // is finished before a run ends. Process CPU time includes that worker thread.
  registerRatio("setup progress read / hand-written SQL and preferences", [r] {
    return RatioSides{[r] { (void)r->progress->read().result(); }, [r] { (void)handWrittenProgress(*r); }};
  }, RatioOptions{.repetitions = 9, .minSeconds = 0.3, .batch = 20, .clock = RatioClock::processCpu, .target = 1.5});
  registerRatio("diagnostics collection / hand-written counts", [r] {
    return RatioSides{[r] { (void)r->diagnostics->collect(QStringLiteral("ar")).result(); },
                      [r] { (void)handWrittenCounts(*r); }};
  }, RatioOptions{.repetitions = 9, .minSeconds = 0.3, .batch = 5, .clock = RatioClock::processCpu, .target = 1.5});
  return runRatioBenchmarks(argc, argv);
}
