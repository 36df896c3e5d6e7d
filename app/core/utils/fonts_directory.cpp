#include "core/utils/fonts_directory.h"

#include "core/utils/logger.h"

#include <QDir>
#include <QFontDatabase>
#include <QMutex>
#include <QMutexLocker>

namespace orvanta {

namespace {
QMutex fontMutex;
bool attempted = false;
bool cairo = false;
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
  QMutexLocker lock(&fontMutex);
  if (attempted) return cairo;
  attempted = true;
  const QDir dir(directory.isEmpty() ? fontsDirectory() : directory);
  const QStringList files = dir.entryList({QStringLiteral("Cairo*.ttf")}, QDir::Files, QDir::Name);
  for (const QString& name : files) {
    const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
    if (id < 0) {
      Logger::warning(QStringLiteral("Could not load font file %1").arg(dir.filePath(name)));
      continue;
    }
    if (QFontDatabase::applicationFontFamilies(id).contains(QLatin1String(kAppFontFamily))) cairo = true;
  }
  if (!cairo) {
    Logger::warning(QStringLiteral("Cairo font not found in '%1'; using %2")
                        .arg(dir.path(), QLatin1String(kAppFontFallbackFamily)));
  }
  return cairo;
}

bool appFontFilesLoaded() {
  QMutexLocker lock(&fontMutex);
  return cairo;
}

}  // namespace orvanta
