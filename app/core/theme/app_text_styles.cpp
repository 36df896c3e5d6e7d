/*
 * Turns text styles into Qt fonts and defines the application's named styles. The with functions
 * return changed copies, so a named style can be adapted in a chain without affecting other users,
 * and font() builds the QFont at the end.
 */
#include "core/theme/app_text_styles.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"

#include <QtGlobal>

#include <cmath>

namespace orvanta {

QFont TextStyle::font() const {
  // Runs before the font is built, so a weight still waiting to be registered is there when Qt
  // matches it.
  AppFonts::ensureWeight(weight);
  QFont f;
  // A 14 pixel style becomes 14 * 72 / 96 = 10.5 points.
  f.setFamilies(AppFonts::families());
  // Sizes are logical pixels; Qt's point sizes assume 96 logical dots per inch.
  f.setPointSizeF(size * 72.0 / 96.0);
  f.setWeight(static_cast<QFont::Weight>(qBound(100, weight, 900)));
  f.setStyleStrategy(QFont::PreferAntialias);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
  // Before Qt 6.7 the flag leaves the font unchanged.
  if (tabularFigures) f.setFeature("tnum", 1);
#endif
  return f;
}

// Body text gives 14 * 1.45 = 20.3, so 21 pixels.
int TextStyle::lineHeightPixels() const { return static_cast<int>(std::ceil(size * lineHeight)); }

TextStyle TextStyle::withColor(const QColor& c) const {
  TextStyle s = *this;
  s.color = c;
  return s;
}
TextStyle TextStyle::withSize(qreal value) const {
  TextStyle s = *this;
  s.size = value;
  return s;
}
TextStyle TextStyle::withWeight(int w) const {
  TextStyle s = *this;
  s.weight = w;
  return s;
}
TextStyle TextStyle::withTabularFigures() const {
  TextStyle s = *this;
  s.tabularFigures = true;
  return s;
}

namespace AppTextStyles {
TextStyle captionMuted() { return {11.5, 500, 1.35, AppColors::textMuted, false}; }
TextStyle label() { return {12, 600, 1.35, AppColors::textSecondary, false}; }
TextStyle body() { return {14, 500, 1.45, AppColors::textPrimary, false}; }
TextStyle bodyStrong() { return {14, 700, 1.45, AppColors::textPrimary, false}; }
TextStyle sectionTitle() { return {15, 700, 1.35, AppColors::textPrimary, false}; }
TextStyle pageTitle() { return {22, 800, 1.25, AppColors::textPrimary, false}; }
TextStyle figureLarge() { return {24, 800, 1.15, AppColors::textPrimary, true}; }
}  // namespace AppTextStyles

}  // namespace orvanta
