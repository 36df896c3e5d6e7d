#include "core/utils/fonts_directory.h"

#include "core/utils/helper_thread.h"
#include "core/utils/logger.h"

#include <QDir>
#include <QFontDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace orvanta {

namespace {

QMutex fontMutex;
// The folder of the first call; later calls register the rest of its files.
std::optional<QDir> folder;
QStringList pending;
QList<int> loadedWeights;
bool cairo = false;
bool warned = false;
std::atomic<bool> everyFileLoaded = false;

// The thread reading the font configuration, joined once something needs the configuration and
// it was not seen read, else at exit.
std::mutex configurationMutex;
std::thread configurationReader;
std::atomic<bool> configurationRead = false;

void awaitFontConfiguration() {
  std::lock_guard lock(configurationMutex);
  if (!configurationReader.joinable()) return;
  // Usually a millisecond or two from done when the first screen's fonts ask for it.
  if (awaitWithoutSleeping(configurationRead, std::chrono::milliseconds(50))) return;
  configurationReader.join();
}

// A process that ends before registering a font still waits for the reader before the objects it
// reads into are torn down. Declared after the thread, so destroyed before it.
struct AwaitAtExit {
  ~AwaitAtExit() {
    std::lock_guard lock(configurationMutex);
    if (configurationReader.joinable()) configurationReader.join();
  }
} awaitAtExit;

// "Cairo_600SemiBold.ttf" -> 600; -1 when the name carries no weight.
int weightOfFile(const QString& name) {
  const qsizetype start = name.indexOf(QLatin1Char('_')) + 1;
  if (start <= 0) return -1;
  qsizetype end = start;
  while (end < name.size() && name.at(end).isDigit()) ++end;
  bool ok = false;
  const int weight = name.mid(start, end - start).toInt(&ok);
  return ok ? weight : -1;
}

void registerFile(const QString& name) {
  const QString path = folder->filePath(name);
  const int id = QFontDatabase::addApplicationFont(path);
  if (id < 0) {
    Logger::warning(QStringLiteral("Could not load font file %1").arg(path));
    return;
  }
  if (QFontDatabase::applicationFontFamilies(id).contains(QLatin1String(kAppFontFamily))) cairo = true;
}

// Registers the pending files `wanted` accepts; the caller holds fontMutex.
template <typename Wanted>
bool loadLocked(const QString& directory, Wanted wanted) {
  // Two readers would each build the configuration and one would throw its copy away.
  awaitFontConfiguration();
  if (!folder) {
    folder = QDir(directory.isEmpty() ? fontsDirectory() : directory);
    pending = folder->entryList({QStringLiteral("Cairo*.ttf")}, QDir::Files, QDir::Name);
  }
  QStringList left;
  for (const QString& name : std::as_const(pending)) {
    const int weight = weightOfFile(name);
    if (weight >= 0 && !wanted(weight)) {
      left.append(name);
      continue;
    }
    registerFile(name);
    if (weight >= 0) loadedWeights.append(weight);
  }
  pending = left;
  if (pending.isEmpty()) everyFileLoaded = true;
  if (!cairo && pending.isEmpty() && !warned) {
    warned = true;
    Logger::warning(QStringLiteral("Cairo font not found in '%1'; using %2")
                        .arg(folder->path(), QLatin1String(kAppFontFallbackFamily)));
  }
  return cairo;
}

}  // namespace

QString fontsDirectory() {
  const QByteArray fromEnv = qgetenv("ORVANTA_FONTS_DIR");
  if (!fromEnv.isEmpty()) return QString::fromLocal8Bit(fromEnv);
#ifdef ORVANTA_FONTS_DIR
  return QStringLiteral(ORVANTA_FONTS_DIR);
#else
  return {};
#endif
}

bool loadAppFontFiles(const QString& directory) {
  if (everyFileLoaded) return appFontFilesLoaded();
  QMutexLocker lock(&fontMutex);
  return loadLocked(directory, [](int) { return true; });
}

bool loadAppFontFiles(const QList<int>& weights, const QString& directory) {
  QMutexLocker lock(&fontMutex);
  return loadLocked(directory, [&weights](int weight) { return weights.contains(weight); });
}

bool appFontFilesLoaded() {
  QMutexLocker lock(&fontMutex);
  return cairo;
}

void startReadingFontConfiguration() {
  std::lock_guard lock(configurationMutex);
  static bool started = false;
  if (started) return;
  started = true;
  configurationReader = startHelperThread([] {
    FcInit();
    configurationRead.store(true, std::memory_order_release);
  });
}

bool appFontWeightLoaded(int weight) {
  if (everyFileLoaded) return true;
  QMutexLocker lock(&fontMutex);
  return loadedWeights.contains(weight);
}

}  // namespace orvanta
