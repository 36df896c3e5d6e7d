#pragma once

#include <QColor>

namespace orvanta {

// The one palette of the light theme. Every colour is opaque; translucent variants are made at
// the point of use (withAlpha) so the named values stay the ones the screens refer to.
namespace AppColors {

inline const QColor ink{0x14, 0x14, 0x16};
inline const QColor textPrimary{0x17, 0x17, 0x1A};
inline const QColor textSecondary{0x45, 0x45, 0x4C};
inline const QColor textMuted{0x6B, 0x69, 0x64};
inline const QColor hairline{0xE3, 0xE0, 0xD9};
inline const QColor outline{0xCB, 0xC7, 0xBE};
inline const QColor surfaceMuted{0xF0, 0xEE, 0xEA};
inline const QColor surfaceHover{0xEB, 0xE8, 0xE3};
inline const QColor canvas{0xF6, 0xF5, 0xF2};
inline const QColor surface{0xFF, 0xFF, 0xFF};
inline const QColor accent{0x24, 0x56, 0xC2};
inline const QColor danger{0xC4, 0x35, 0x2B};
inline const QColor success{0x1F, 0x7A, 0x4D};
inline const QColor warning{0xB8, 0x6E, 0x00};
inline const QColor warningText{0x8F, 0x55, 0x00};
inline const QColor successTint{0xE7, 0xF3, 0xEC};
inline const QColor warningTint{0xFB, 0xF0, 0xDD};
inline const QColor dangerTint{0xFA, 0xE8, 0xE6};
inline const QColor infoTint{0xE9, 0xEE, 0xF9};
inline const QColor white{0xFF, 0xFF, 0xFF};

// `color` at `opacity` (0..1).
[[nodiscard]] inline QColor withOpacity(QColor color, qreal opacity) {
  color.setAlphaF(opacity);
  return color;
}

}  // namespace AppColors

}  // namespace orvanta
