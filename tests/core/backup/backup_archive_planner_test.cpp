#include "core/backup/backup_archive_planner.h"
#include "core/utils/ordered_json.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// A version 1 manifest line (no media keys) with `edit` applied.
QByteArray manifestLine(const std::function<void(OrderedJson&)>& edit) {
  OrderedJson json = OrderedJson::object();
  json["formatVersion"] = 1;
  json["appVersion"] = "1.0.0";
  json["schemaVersion"] = 30;
  json["createdAt"] = "2026-03-14T10:00:00";
  json["payloadSha256"] = "ab";
  json["payloadBytes"] = 10;
  json["rowCounts"] = OrderedJson{{"t", 1}};
  edit(json);
  return QByteArray::fromStdString(json.dump());
}

// An envelope whose salt, nonce and tag have the lengths the format asks for.
OrderedJson envelope(const OrderedJson& iterations) {
  return OrderedJson{{"algorithm", "a"}, {"kdf", "k"}, {"iterations", iterations}, {"salt", "c2FsdHNhbHRzYWx0c2FsdA=="},
                     {"nonce", "bm9uY2Vub25jZTEy"}, {"mac", "dGFndGFndGFndGFndGFnMQ=="}};
}

QString parsedCode(const QByteArray& line) {
  try {
    (void)BackupArchivePlanner::parseManifest(line);
    return QStringLiteral("OK");
  } catch (const BackupProblem& problem) {
    return problem.code();
  }
}

// Counts are whole numbers that fit in 64 signed bits: an unsigned JSON number beyond that is
// refused rather than wrapped.
TEST(BackupArchivePlanner, manifestNumbersMustFitInSixtyFourSignedBits) {
  struct Case {
    const char* name;
    std::function<void(OrderedJson&)> edit;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"payload of 2^63 bytes", [](OrderedJson& m) { m["payloadBytes"] = uint64_t{1} << 63; }, "MANIFEST_MALFORMED"},
      {"payload of 2^63 - 1 bytes", [](OrderedJson& m) { m["payloadBytes"] = INT64_MAX; }, "OK"},
      {"row count of 2^64 - 1", [](OrderedJson& m) { m["rowCounts"]["t"] = UINT64_MAX; }, "MANIFEST_MALFORMED"},
      {"iterations of 2^63", [](OrderedJson& m) { m["encryption"] = envelope(uint64_t{1} << 63); }, "MANIFEST_MALFORMED"},
      {"iterations of 1,000", [](OrderedJson& m) { m["encryption"] = envelope(1000); }, "OK"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsedCode(manifestLine(c.edit)), QString::fromLatin1(c.code)) << c.name;
}

// Preferences keep the JSON type they were written with; a null one is left out.
TEST(BackupArchivePlanner, preferencesKeepTheirJsonType) {
  const BackupManifest manifest = BackupArchivePlanner::parseManifest(manifestLine([](OrderedJson& m) {
    m["preferences"] = OrderedJson{{"count", 3}, {"rate", 14.5}, {"on", true}, {"name", "صالة"}, {"gone", nullptr}};
  }));
  const BusinessPreferenceMap expected = {{QStringLiteral("count"), int64_t{3}},
                                          {QStringLiteral("rate"), 14.5},
                                          {QStringLiteral("on"), true},
                                          {QStringLiteral("name"), QStringLiteral("صالة")}};
  EXPECT_EQ(manifest.preferences, expected);
}

}  // namespace
}  // namespace orvanta
