#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace orvanta {

// A Material icon, drawn from the "Material Icons" font (Debian's
// fonts-material-design-icons-iconfont) by its code point. A null icon draws nothing. The icons
// are drawn straight from the font file and never enter the font database: a font registered
// there throws away the engines of every text measured before, and this one costs more to
// register than the first screen's Cairo weights together.
struct AppIcon {
  char16_t code = 0;
  [[nodiscard]] bool isNull() const { return code == 0; }
  friend bool operator==(const AppIcon&, const AppIcon&) = default;
};

namespace AppIcons {
inline constexpr AppIcon spaceDashboard{0xe66b};
inline constexpr AppIcon sportsEsports{0xea28};
inline constexpr AppIcon pointOfSale{0xf17e};
inline constexpr AppIcon assignmentReturn{0xe860};
inline constexpr AppIcon accountBalanceWallet{0xe850};
inline constexpr AppIcon localCafe{0xe541};
inline constexpr AppIcon inventory2{0xe1a1};
inline constexpr AppIcon insertChart{0xe24b};
inline constexpr AppIcon monitorHeart{0xeaa2};
inline constexpr AppIcon event{0xe878};
inline constexpr AppIcon emojiEvents{0xea23};
inline constexpr AppIcon peopleAlt{0xea21};
inline constexpr AppIcon receiptLong{0xef6e};
inline constexpr AppIcon print{0xe8ad};
inline constexpr AppIcon group{0xe7ef};
inline constexpr AppIcon settings{0xe8b8};
inline constexpr AppIcon localShipping{0xe558};
inline constexpr AppIcon moreHoriz{0xe5d3};  // keyboard_control: three dots
inline constexpr AppIcon gridView{0xe9b0};
inline constexpr AppIcon playCircle{0xe1c4};
inline constexpr AppIcon storefront{0xea12};
inline constexpr AppIcon category{0xe574};
inline constexpr AppIcon coffee{0xefef};
inline constexpr AppIcon barChart{0xe26b};
inline constexpr AppIcon eventAvailable{0xe614};
inline constexpr AppIcon tune{0xe429};
inline constexpr AppIcon logout{0xe9ba};
inline constexpr AppIcon computer{0xe30a};
inline constexpr AppIcon close{0xe5cd};
inline constexpr AppIcon add{0xe145};
inline constexpr AppIcon inbox{0xe156};
inline constexpr AppIcon errorOutline{0xe001};
inline constexpr AppIcon refresh{0xe5d5};
inline constexpr AppIcon search{0xe8b6};
inline constexpr AppIcon shoppingBag{0xf1cc};
inline constexpr AppIcon personAdd{0xe7fe};
inline constexpr AppIcon chevronLeft{0xe5cb};
inline constexpr AppIcon chevronRight{0xe5cc};
inline constexpr AppIcon circleOutline{0xe836};
inline constexpr AppIcon image{0xe3f4};
inline constexpr AppIcon check{0xe5ca};
inline constexpr AppIcon menu{0xe5d2};
inline constexpr AppIcon edit{0xe3c9};
inline constexpr AppIcon archive{0xe149};
inline constexpr AppIcon person{0xe7fd};
inline constexpr AppIcon moreVert{0xe5d4};
inline constexpr AppIcon history{0xe889};
inline constexpr AppIcon folderOpen{0xe2c8};
inline constexpr AppIcon fileUpload{0xe2c6};
inline constexpr AppIcon contentCopy{0xe14d};
inline constexpr AppIcon description{0xe873};
inline constexpr AppIcon save{0xe161};
inline constexpr AppIcon eventBusy{0xe615};
inline constexpr AppIcon schedule{0xe8b5};  // a clock face
inline constexpr AppIcon personOff{0xe510};
inline constexpr AppIcon cancel{0xe5c9};  // a cross in a filled circle
inline constexpr AppIcon accountTree{0xe97a};  // a small tree of boxes
inline constexpr AppIcon restaurant{0xe56c};  // fork and knife
inline constexpr AppIcon checkCircle{0xe86c};

// The icon of a Material icon name as the navigation tables give it ("point_of_sale"); the
// empty circle outline for a name without one.
[[nodiscard]] AppIcon byName(const QString& name);

// Draws `icon` centred in `rect` at `size` logical pixels.
void paint(QPainter& painter, const QRectF& rect, AppIcon icon, const QColor& color, qreal size);

// Reads the icon font's file, from any thread, so that the first icon drawn finds it read.
void preloadFontFile();
[[nodiscard]] QPixmap pixmap(AppIcon icon, int size, const QColor& color, qreal devicePixelRatio = 1.0);
[[nodiscard]] QIcon qicon(AppIcon icon, int size, const QColor& color);
}  // namespace AppIcons

}  // namespace orvanta
