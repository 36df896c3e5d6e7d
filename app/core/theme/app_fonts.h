#pragma once

#include "core/utils/fonts_directory.h"

#include <QString>
#include <QStringList>

namespace orvanta {

// The application's typeface. "Cairo" is loaded from the TTFs that the install step fetches into
// the build tree (the build passes that folder as ORVANTA_FONTS_DIR; the environment variable of
// the same name overrides it). When none can be loaded the system's Noto Sans Arabic stands in.
class AppFonts {
 public:
  AppFonts() = delete;

  static constexpr const char* kFamily = kAppFontFamily;
  static constexpr const char* kFallbackFamily = kAppFontFallbackFamily;

  // Registers every Cairo*.ttf of `directory` (empty: the build's folder) with the font database,
  // once per process. Returns whether Cairo is available afterwards.
  static bool load(const QString& directory = {});
  [[nodiscard]] static bool cairoLoaded();
  // The family list every style uses: Cairo first when loaded, then the fallback.
  [[nodiscard]] static QStringList families();
  [[nodiscard]] static QString defaultDirectory();
};

}  // namespace orvanta
