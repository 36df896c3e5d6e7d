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

  // Registers the Cairo weights the first screens draw with with the font database, once per
  // process; every other Cairo*.ttf of `directory` (empty: the build's folder) follows shortly
  // after the application's first paint, or as soon as a style asks for one of their weights.
  // Returns whether Cairo is available afterwards.
  static bool load(const QString& directory = {});
  // Registers the rest of the weights now when `weight` is not among those registered, so a
  // style never falls to a neighbouring weight while the rest wait.
  static void ensureWeight(int weight);
  [[nodiscard]] static bool cairoLoaded();
  // The family list every style uses: Cairo first when loaded, then the fallback.
  [[nodiscard]] static QStringList families();
  [[nodiscard]] static QString defaultDirectory();
};

}  // namespace orvanta
