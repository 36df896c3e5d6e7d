/*
 * Checks what a logging call hands to its sink: a numeric level, a category, and an error and
 * stack trace when given. The category is derived from the folders in the caller's source path.
 * The sink is set through a static call and outlives a test, so each test that installs one
 * removes it again.
 */
#include "core/utils/logger.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvanta {
namespace {

TEST(Logger, WritesEachLevelUnderTheCategoryOfTheCallersLayer) {
  std::vector<LogRecord> records;
  Logger::setSinkForTesting([&](const LogRecord& r) { records.push_back(r); });
  Logger::debug("d");
  Logger::info("i");
  Logger::warning("w");
  Logger::error("e", QStringLiteral("boom"), QStringLiteral("#0 main"));
  // The sink holds records by reference, so it is removed before the assertions: a failed ASSERT
  // leaves the test at once and would leave the sink pointing at a dead vector.
  Logger::setSinkForTesting(nullptr);

  ASSERT_EQ(records.size(), 4U);
  EXPECT_EQ(records[0].level, 500);
  EXPECT_EQ(records[1].level, 800);
  EXPECT_EQ(records[2].level, 900);
  // This test lies outside app/ and host/, so its lines go to the core category.
  EXPECT_EQ(records[2].loggerName, "orvanta.core");
  EXPECT_FALSE(records[2].error.has_value());
  EXPECT_FALSE(records[2].stackTrace.has_value());
  EXPECT_EQ(records[3].level, 1000);
  EXPECT_EQ(records[3].error, QStringLiteral("boom"));
  EXPECT_EQ(records[3].stackTrace, QStringLiteral("#0 main"));
}

TEST(Logger, ReadsTheLayerFromTheSourcesOwnFolders) {
  struct Case {
    const char* path;
    const char* category;
  };
  // Inside a feature, the presentation, domain or data folder decides. Under core, database,
  // backup and widgets have categories of their own, while utils falls to core.
  const Case cases[] = {
      {"/src/app/core/database/daos/users_dao.cpp", "orvanta.db"},
      {"/src/app/core/backup/backup_service.cpp", "orvanta.backup"},
      {"/src/app/core/utils/money.cpp", "orvanta.core"},
      {"/src/app/core/widgets/app_dialog.cpp", "orvanta.ui"},
      {"/src/app/main/startup.cpp", "orvanta.ui"},
      {"/src/app/features/pos/presentation/screens/pos_screen.cpp", "orvanta.ui"},
      {"/src/app/features/pos/domain/usecases/process_sale.cpp", "orvanta.domain"},
      {"/src/app/features/pos/data/repositories/pos_repository_impl.cpp", "orvanta.data"},
      {"/src/host/plugins/desktop_plugins.cpp", "orvanta.host"},
      // Folders above the checkout's own do not count.
      {"/home/data/presentation/app/core/database/app_database.cpp", "orvanta.db"},
      {"app/features/users/data/datasources/users_local_data_source.cpp", "orvanta.data"},
  };
  for (const Case& c : cases) EXPECT_STREQ(logCategoryOf(c.path), c.category) << c.path;
}

TEST(Logger, ASinkThatThrowsDoesNotReachTheCaller) {
  Logger::setSinkForTesting([](const LogRecord&) { throw std::runtime_error("sink broke"); });
  // The exception stays inside Logger::error, so a failing sink does not divert the code that
  // logs.
  EXPECT_NO_THROW(Logger::error("e"));
  Logger::setSinkForTesting(nullptr);
}

}  // namespace
}  // namespace orvanta
