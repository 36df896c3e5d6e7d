/*
 * Draws icons as single glyphs of a font file read straight from disk. The bytes are read once per
 * process, turned into one raw font per pixel size and thread, and used by paint, on which pixmap
 * and qicon build. When the file gives no valid font, paint draws the same character as text in
 * the installed family.
 */
#include "core/theme/app_icons.h"

#include <QFile>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>

namespace orvanta::AppIcons {

namespace {

const QString kIconFontFile =
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

// The static is initialised once, even when threads race for it. A failed read leaves it empty for
// the rest of the process, so rawIconFont yields invalid fonts and paint takes its fallback.
const QByteArray& iconFontData() {
  static const QByteArray data = [] {
    QFile file(kIconFontFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  return data;
}

// One face per pixel size, kept by the thread that draws with it (a QRawFont is not shared
// between threads).
QRawFont rawIconFont(int pixelSize) {
  thread_local QHash<int, QRawFont> fonts;
  auto found = fonts.find(pixelSize);
  if (found == fonts.end()) found = fonts.insert(pixelSize, QRawFont(iconFontData(), pixelSize));
  return *found;
}

// Without the file the family as the system lists it, wherever that is.
QFont systemIconFont(int pixelSize) {
  QFont font(QStringLiteral("Material Icons"));
  font.setPixelSize(pixelSize);
  // Without merging, Qt does not borrow the character from some other font.
  font.setStyleStrategy(QFont::NoFontMerging);
  return font;
}

}  // namespace

void preloadFontFile() { (void)iconFontData(); }

AppIcon byName(const QString& name) {
  // Two names, keyboard_control and more_horiz, lead to the same icon.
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
  // A size that rounds to 0, such as 0.4, is raised to 1.
  const int pixelSize = qMax(1, qRound(size));
  const QString text(QChar(icon.code));
  const QRawFont font = rawIconFont(pixelSize);
  painter.save();
  painter.setPen(color);
  if (!font.isValid()) {
    painter.setFont(systemIconFont(pixelSize));
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
    return;
  }
  const QList<quint32> glyphs = font.glyphIndexesForString(text);
  // Glyph index 0 stands for a character the font lacks; nothing is drawn then.
  if (!glyphs.isEmpty() && glyphs.front() != 0) {
    // Centred as a one-line text would be: its advance across, its ascent and descent down.
    const qreal width = font.advancesForGlyphIndexes(glyphs).front().x();
    // With a centre at y 12, ascent 22 and descent 2, the baseline lies at 12 - 12 + 22 = 22.
    const QPointF baseline(rect.center().x() - width / 2,
                           rect.center().y() - (font.ascent() + font.descent()) / 2 + font.ascent());
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions({QPointF(0, 0)});
    painter.drawGlyphRun(baseline, run);
  }
  painter.restore();
}

QPixmap pixmap(AppIcon icon, int size, const QColor& color, qreal devicePixelRatio) {
  // Size 20 at ratio 2 allocates 40 by 40 device pixels, while painting below still works in 20
  // logical units.
  QPixmap pm(QSize(size, size) * devicePixelRatio);
  pm.setDevicePixelRatio(devicePixelRatio);
  // A new pixmap's contents are undefined until filled.
  pm.fill(Qt::transparent);
  QPainter painter(&pm);
  painter.setRenderHint(QPainter::TextAntialiasing);
  paint(painter, QRectF(0, 0, size, size), icon, color, size);
  return pm;
}

QIcon qicon(AppIcon icon, int size, const QColor& color) {
  QIcon result;
  // QIcon picks between the two renderings by the screen's pixel ratio.
  result.addPixmap(pixmap(icon, size, color, 1.0));
  result.addPixmap(pixmap(icon, size, color, 2.0));
  return result;
}

}  // namespace orvanta::AppIcons
