#include "core/theme/app_icons.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>

namespace orvanta::AppIcons {

namespace {

QFont iconFont(qreal size) {
  registerFont();
  QFont font(QStringLiteral("Material Icons"));
  font.setPixelSize(qMax(1, qRound(size)));
  font.setStyleStrategy(QFont::NoFontMerging);
  return font;
}

}  // namespace

void registerFont() {
  static const bool loaded = [] {
    // The system's fontconfig normally knows the font; registering the file makes sure. The
    // package also installs a WOFF2 copy that fontconfig lists under the same family, and Qt draws
    // with whichever file was registered last: the system's fonts are listed first so that the
    // TTF wins (unpacking the WOFF2 at the first icon costs more than the rest of the first
    // screen's fonts). Listed this early, before any text is measured, the registration throws
    // away no font engine.
    (void)QFontDatabase::hasFamily(QStringLiteral("Material Icons"));
    QFontDatabase::addApplicationFont(QStringLiteral(
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
    return true;
  }();
  (void)loaded;
}

AppIcon byName(const QString& name) {
  static const QHash<QString, AppIcon> icons{
      {QStringLiteral("space_dashboard"), spaceDashboard}, {QStringLiteral("sports_esports"), sportsEsports},
      {QStringLiteral("point_of_sale"), pointOfSale},      {QStringLiteral("assignment_return"), assignmentReturn},
      {QStringLiteral("account_balance_wallet"), accountBalanceWallet},
      {QStringLiteral("local_cafe"), localCafe},           {QStringLiteral("inventory_2"), inventory2},
      {QStringLiteral("insert_chart"), insertChart},       {QStringLiteral("monitor_heart"), monitorHeart},
      {QStringLiteral("event"), event},                    {QStringLiteral("emoji_events"), emojiEvents},
      {QStringLiteral("people_alt"), peopleAlt},           {QStringLiteral("receipt_long"), receiptLong},
      {QStringLiteral("group"), group},                    {QStringLiteral("settings"), settings},
      {QStringLiteral("local_shipping"), localShipping},   {QStringLiteral("keyboard_control"), moreHoriz},
      {QStringLiteral("more_horiz"), moreHoriz},
  };
  return icons.value(name, circleOutline);
}

void paint(QPainter& painter, const QRectF& rect, AppIcon icon, const QColor& color, qreal size) {
  // A blank holds an icon's place (a spinner drawn there); the icon font would draw it as a box.
  if (icon.isNull() || QChar(icon.code).isSpace()) return;
  painter.save();
  painter.setFont(iconFont(size));
  painter.setPen(color);
  painter.drawText(rect, Qt::AlignCenter, QString(QChar(icon.code)));
  painter.restore();
}

QPixmap pixmap(AppIcon icon, int size, const QColor& color, qreal devicePixelRatio) {
  QPixmap pm(QSize(size, size) * devicePixelRatio);
  pm.setDevicePixelRatio(devicePixelRatio);
  pm.fill(Qt::transparent);
  QPainter painter(&pm);
  painter.setRenderHint(QPainter::TextAntialiasing);
  paint(painter, QRectF(0, 0, size, size), icon, color, size);
  return pm;
}

QIcon qicon(AppIcon icon, int size, const QColor& color) {
  QIcon result;
  result.addPixmap(pixmap(icon, size, color, 1.0));
  result.addPixmap(pixmap(icon, size, color, 2.0));
  return result;
}

}  // namespace orvanta::AppIcons
