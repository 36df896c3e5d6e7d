#include "core/theme/app_fonts.h"

#include "core/utils/fonts_directory.h"

namespace orvanta {

QString AppFonts::defaultDirectory() { return fontsDirectory(); }

bool AppFonts::load(const QString& directory) { return loadAppFontFiles(directory); }

bool AppFonts::cairoLoaded() { return appFontFilesLoaded(); }

QStringList AppFonts::families() {
  if (cairoLoaded()) return {QLatin1String(kFamily), QLatin1String(kFallbackFamily)};
  return {QLatin1String(kFallbackFamily)};
}

}  // namespace orvanta
