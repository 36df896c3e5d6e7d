#include "core/utils/logger.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvanta {
namespace {

TEST(Logger, WritesEachLevelUnderTheHarbexName) {
  std::vector<LogRecord> records;
  Logger::setSinkForTesting([&](const LogRecord& r) { records.push_back(r); });
  Logger::debug("d");
  Logger::info("i");
  Logger::warning("w");
  Logger::error("e", QStringLiteral("boom"), QStringLiteral("#0 main"));
  Logger::setSinkForTesting(nullptr);

  ASSERT_EQ(records.size(), 4U);
  EXPECT_EQ(records[0].level, 500);
  EXPECT_EQ(records[1].level, 800);
  EXPECT_EQ(records[2].level, 900);
  EXPECT_EQ(records[2].loggerName, "Harbex");
  EXPECT_FALSE(records[2].error.has_value());
  EXPECT_FALSE(records[2].stackTrace.has_value());
  EXPECT_EQ(records[3].level, 1000);
  EXPECT_EQ(records[3].error, QStringLiteral("boom"));
  EXPECT_EQ(records[3].stackTrace, QStringLiteral("#0 main"));
}

TEST(Logger, ASinkThatThrowsDoesNotReachTheCaller) {
  Logger::setSinkForTesting([](const LogRecord&) { throw std::runtime_error("sink broke"); });
  EXPECT_NO_THROW(Logger::error("e"));
  Logger::setSinkForTesting(nullptr);
}

}  // namespace
}  // namespace orvanta
