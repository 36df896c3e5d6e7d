// Runs the start-up restore over a data folder, as the program's start does, with the
// preferences in the folder's preferences file. With a step name it stops at that step and waits
// to be killed; it prints "AT <step>" when it gets there. At the end it prints
// "OUTCOME <code or none> <hardStop 0|1>".

#include "core/backup/pending_restore_step.h"
#include "core/backup/restore_bootstrap.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "plugins/preferences_plugin.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: restore_crash_helper <data folder> <step|none>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const std::string stop = argv[2];
  auto preferences =
      std::make_shared<orvanta::PreferencesStore>(std::make_shared<orvanta::PreferencesPlugin>([folder] { return folder; }));
  const orvanta::RestoreBoot boot = orvanta::runPendingRestore(folder, preferences, [&](orvanta::RestoreBootstrap& bootstrap) {
    bootstrap.setStepHook([&](const char* step) {
      if (stop != step) return;
      std::printf("AT %s\n", step);
      std::fflush(stdout);
      for (;;) ::pause();
    });
  });
  if (boot.database) boot.database->close();
  std::printf("OUTCOME %s %d\n", boot.outcome ? boot.outcome->code.toUtf8().constData() : "none", boot.hardStop ? 1 : 0);
  std::fflush(stdout);
  // As the outcome gate does once it has shown the outcome.
  orvanta::clearRestoreOutcomeRecord(orvanta::RestoreLayout(folder));
  return 0;
}
