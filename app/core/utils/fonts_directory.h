#pragma once

#include <QList>
#include <QString>

namespace orvanta {

// The typeface of the screens, the receipts and the exported files, and the system face that
// stands in when it cannot be loaded.
inline constexpr const char* kAppFontFamily = "Cairo";
inline constexpr const char* kAppFontFallbackFamily = "Noto Sans Arabic";

// The folder of the Cairo TTFs that the install step fetches into the build tree: the environment
// variable ORVANTA_FONTS_DIR when it is set, else the folder the build passed in (empty when none).
// The screens' typeface and the exported PDF files both load their faces from it.
[[nodiscard]] QString fontsDirectory();

// Registers every Cairo*.ttf of `directory` (empty: fontsDirectory()) with the application's font
// database, each file once per process. Returns whether Cairo is available afterwards. Needs a
// QGuiApplication; the screens and the receipt raster draw with what it loaded.
bool loadAppFontFiles(const QString& directory = {});
// The same for only the files of `weights` (the number that leads the file's style, as in
// "Cairo_600SemiBold.ttf"); a file whose weight cannot be read is registered with them. Every
// registration after the first font is drawn clears Qt's font caches, so a caller registers what
// its first screen needs before drawing and the rest at once afterwards.
bool loadAppFontFiles(const QList<int>& weights, const QString& directory = {});
[[nodiscard]] bool appFontFilesLoaded();
// Whether a face of `weight` was registered, or every file was.
[[nodiscard]] bool appFontWeightLoaded(int weight);

// Reads the system's font configuration (fontconfig's files and caches: the longest part of the
// first font registration or look-up) on a thread of its own, once per process. The program
// calls it first thing, before the application object exists, so that the reading overlaps its
// start; the first registration above waits for it. Without this call that registration reads the
// configuration itself.
void startReadingFontConfiguration();

}  // namespace orvanta
