#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace orvanta {

// A named text style: size in logical pixels, CSS-like weight (100..900), line height as a
// multiple of the size, colour, and whether figures are tabular. Fonts are always the app family
// ("Cairo", then its fallback).
struct TextStyle {
  qreal size = 14;
  int weight = 500;
  qreal lineHeight = 1.45;
  QColor color;
  bool tabularFigures = false;

  [[nodiscard]] QFont font() const;
  // Height of one line of this style, rounded up to whole pixels.
  [[nodiscard]] int lineHeightPixels() const;

  [[nodiscard]] TextStyle withColor(const QColor& c) const;
  [[nodiscard]] TextStyle withSize(qreal s) const;
  [[nodiscard]] TextStyle withWeight(int w) const;
  [[nodiscard]] TextStyle withTabularFigures() const;

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

namespace AppTextStyles {
[[nodiscard]] TextStyle captionMuted();
[[nodiscard]] TextStyle label();
[[nodiscard]] TextStyle body();
[[nodiscard]] TextStyle bodyStrong();
[[nodiscard]] TextStyle sectionTitle();
[[nodiscard]] TextStyle pageTitle();
[[nodiscard]] TextStyle figureLarge();
}  // namespace AppTextStyles

}  // namespace orvanta
