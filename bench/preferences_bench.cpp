// Reading the preferences file grows with its keys in a straight line: one file of 100,000 keys
// decoded against ten files of 10,000 keys each (the same keys in all). A ratio near 1 is linear
// time; an insertion-ordered object that checks each new key against the earlier ones makes it
// near 10. A damaged file of many keys reaches the start-up failure screen as fast as a sound one.

#include "core/utils/logger.h"
#include "plugins/preferences_plugin.h"
#include "ratio_runner.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace orvanta;

QByteArray fileOf(int first, int count) {
  PreferenceMap values;
  for (int i = first; i < first + count; ++i) values.emplace(QStringLiteral("damaged.key.%1").arg(i), int64_t{i});
  return PreferencesPlugin::encode(values);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Logger::setSinkForTesting([](const LogRecord&) {});
  auto whole = std::make_shared<QByteArray>(fileOf(0, 100'000));
  auto parts = std::make_shared<std::vector<QByteArray>>();
  for (int part = 0; part < 10; ++part) parts->push_back(fileOf(part * 10'000, 10'000));
  std::printf("one file: %lld bytes, %zu keys\n", static_cast<long long>(whole->size()),
              PreferencesPlugin::decode(*whole).size());

  registerRatio("preferences file of 100,000 keys / ten of 10,000", [whole, parts] {
    return RatioSides{[whole] { (void)PreferencesPlugin::decode(*whole); },
                      [parts] {
                        for (const QByteArray& part : *parts) (void)PreferencesPlugin::decode(part);
                      }};
  }, RatioOptions{.repetitions = 7, .minSeconds = 0.5, .batch = 1, .clock = RatioClock::processCpu, .target = 1.5});
  return runRatioBenchmarks(argc, argv);
}
