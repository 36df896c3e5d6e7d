#include "core/theme/app_fonts.h"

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

QString AppFonts::defaultDirectory() { return fontsDirectory(); }

bool AppFonts::load(const QString& directory) {
  QMutexLocker lock(&fontMutex);
  if (attempted) return cairo;
  attempted = true;
  const QDir dir(directory.isEmpty() ? defaultDirectory() : directory);
  const QStringList files = dir.entryList({QStringLiteral("Cairo*.ttf")}, QDir::Files, QDir::Name);
  for (const QString& name : files) {
    const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
    if (id < 0) {
      Logger::warning(QStringLiteral("Could not load font file %1").arg(dir.filePath(name)));
      continue;
    }
    if (QFontDatabase::applicationFontFamilies(id).contains(QLatin1String(kFamily))) cairo = true;
  }
  if (!cairo) {
    Logger::warning(QStringLiteral("Cairo font not found in '%1'; using %2")
                        .arg(dir.path(), QLatin1String(kFallbackFamily)));
  }
  return cairo;
}

bool AppFonts::cairoLoaded() {
  QMutexLocker lock(&fontMutex);
  return cairo;
}

QStringList AppFonts::families() {
  if (cairoLoaded()) return {QLatin1String(kFamily), QLatin1String(kFallbackFamily)};
  return {QLatin1String(kFallbackFamily)};
}

}  // namespace orvanta
