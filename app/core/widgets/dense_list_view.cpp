/*
 * Draws the rows of a DenseListModel directly on one scrolling viewport, with no widget per row,
 * and answers mouse, keys, focus and tooltips from the same geometry. A model signal drops what
 * was kept of the rows; layOut then turns their measures into the running offsets tops_, which
 * painting, hit tests and the scroll bar read. layoutOf places one row's pieces for paintRow,
 * hitAt, findPart and the tooltips alike, so what is drawn and what is hit agree. Rows come from
 * the model on demand and built_ keeps them for a while, so references into it end when it is
 * cleared. The free functions before the view measure and draw texts and parts, and ListImageCache
 * delivers thumbnails, now or by a later repaint.
 */
#include "core/widgets/dense_list_view.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/bidi_numbers.h"
#include "core/widgets/app_button.h"
#include "core/widgets/local_or_network_image.h"
#include "core/widgets/text_lines.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanta {

namespace {

// Space at both ends of a row: metricsOf counts it twice in sideWidth and layoutOf starts its
// first piece at it, so the two must share this value.
constexpr int kPadH = 12;
constexpr int kDot = 7;
constexpr int kBesideGap = 12;  // between a title and the subtitle beside it
constexpr int kUnderGap = 2;    // between a title and a subtitle kept whole under it
// Used both between two facts of a line and between two lines of facts.
constexpr int kFactsGap = 10;
constexpr int kFactsTop = 6;
constexpr int kSuffixGap = 4;
// Side of the square box; also the least height of a check part, whose label line may be lower.
constexpr int kCheckBox = 20;
constexpr int kCheckGap = 6;
// Above this many kept rows paintEvent empties built_ and builds again just the rows it paints.
constexpr size_t kBuiltKept = 512;

// Left-to-right pieces carry their own tabular figures (ListPart::figure); the style is as given.
TextStyle shownStyle(const TextStyle& style, bool) { return style; }

// As the kit's text widget draws: an amount with its currency reads right to left whatever the
// text asks for, so that its minus stays in front of its digits.
bool drawsRightToLeft(const QString& text, bool leftToRight, bool rtlView) {
  return (!leftToRight && rtlView) || isCurrencyAmount(text);
}

// The one-line widths of the texts painted lately, by text, font and direction: a list repeats
// many texts (prices, units, stock labels) and asks each row's widths to lay it out and to draw it.
struct WidthKey {
  // The text as drawn, after drawnText, not as the row gave it.
  QString text;
  QString font;
  // Part of the key because the same characters, shaped in the other direction, may take another
  // width.
  bool rightToLeft = false;
  friend bool operator==(const WidthKey&, const WidthKey&) = default;
};
// QHash finds this by argument-dependent lookup, so it has to stay in the namespace of WidthKey,
// and it may hash no field that operator== leaves out.
size_t qHash(const WidthKey& key, size_t seed = 0) { return qHashMulti(seed, key.text, key.font, key.rightToLeft); }

// Shaped width of one line, looked up before it is measured. The table belongs to the function, is
// shared by every list and has no lock, so calls must stay on one thread.
qreal measuredWidth(const QString& shown, const QFont& font, bool rightToLeft) {
  static QHash<WidthKey, qreal> widths;
  WidthKey key{shown, font.key(), rightToLeft};
  if (auto it = widths.constFind(key); it != widths.cend()) return *it;
  // Bounds the memory: past 20000 widths the table starts anew, and the texts still in use are
  // simply measured again.
  if (widths.size() > 20000) widths.clear();
  QTextOption option;
  option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  const qreal width = QFontMetricsF(font).horizontalAdvance(shown, option);
  // The key is moved from here, so it must not be read after this.
  widths.insert(std::move(key), width);
  return width;
}

// Width of the text as a single line, whatever line breaks it holds: a break counts as a space. An
// empty text takes nothing, so no font is asked for it.
qreal naturalOf(const QString& text, const TextStyle& style, bool leftToRight, bool rtlView) {
  if (text.isEmpty()) return 0;
  const bool rtl = drawsRightToLeft(text, leftToRight, rtlView);
  QString shown = drawnText(text, rtl);
  shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return measuredWidth(shown, shownStyle(style, leftToRight).font(), rtl);
}

// The width bound of texts in `font`, its characters' advances kept for the whole list (and
// every list after it).
qreal boundOf(const QString& shown, const QFont& font) {
  // Holds one entry per font and is not emptied. Callers take a bound within the available width
  // as proof that the text fits, so a bound must not be less than the shaped width.
  static QHash<QString, TextWidthBound> bounds;
  const QString key = font.key();
  auto it = bounds.find(key);
  if (it == bounds.end()) it = bounds.insert(key, TextWidthBound(font));
  return it->of(shown);
}

// The lines of a text at `width`; one measured line, without breaking it, when it fits whole.
std::vector<TextLine> linesOf(const QString& text, const TextStyle& style, bool leftToRight, bool rtlView, qreal width,
                              int maxLines, bool* elided, bool* measured = nullptr) {
  // The direction settles both the characters drawn (drawnText) and the way they are shaped, so it
  // is worked out before either.
  const bool rtl = drawsRightToLeft(text, leftToRight, rtlView);
  const QString shown = drawnText(text, rtl);
  const QFont font = shownStyle(style, leftToRight).font();
  if (measured) *measured = false;
  // A text with a line break goes to breakTextLines even when it is narrow, since it needs more
  // than one line.
  if (!shown.contains(QLatin1Char('\n'))) {
    const qreal whole = measuredWidth(shown, font, rtl);
    // The small allowance keeps a text from being cut over a rounding difference when its box was
    // sized from this same width.
    if (whole <= width + 0.01) {
      if (elided) *elided = false;
      // Tells drawText that the line carries its measured width, which it passes on to
      // drawTextLines.
      if (measured) *measured = true;
      return {TextLine{shown, whole}};
    }
  }
  return breakTextLines(shown, font, width, maxLines, rtl ? Qt::RightToLeft : Qt::LeftToRight, elided);
}

// A text and its suffix share one line, so the taller style sets its height.
int lineHeightOf(const ListPart& part) {
  int h = part.style.lineHeightPixels();
  if (!part.suffix.isEmpty()) h = std::max(h, part.suffixStyle.lineHeightPixels());
  return h;
}

// An explicit side wins; otherwise the icon's size plus 12. An icon of 16 gives 28, and no size at
// all gives 20 + 12 = 32.
int buttonSide(const ListPart& part) { return part.side > 0 ? part.side : (part.size > 0 ? part.size : 20) + 12; }

// The room a part reserves in its row, in whole pixels. A positive `width` replaces the measured
// width but not the height, which follows from the kind and its style.
QSize partSize(const ListPart& part, bool rtlView) {
  switch (part.kind) {
    case ListPartKind::text: {
      if (part.width > 0) return {part.width, lineHeightOf(part)};
      // Rounded up with a pixel to spare, so that the text is not cut in its own box: 41.3 gives
      // 42 + 1 = 43. A suffix of 12.6 adds 4 + 13 + 1, so the part takes 61. placePart repeats
      // these sums when it splits the box.
      qreal w = std::ceil(naturalOf(part.text, part.style, part.leftToRight, rtlView)) + 1;
      if (!part.suffix.isEmpty()) w += kSuffixGap + std::ceil(naturalOf(part.suffix, part.suffixStyle, false, rtlView)) + 1;
      return {static_cast<int>(w), lineHeightOf(part)};
    }
    case ListPartKind::badge: {
      const QSize badge = StatusBadge::sizeFor(part.text, part.dot, rtlView);
      return {part.width > 0 ? part.width : badge.width(), badge.height()};
    }
    case ListPartKind::button: {
      const int side = buttonSide(part);
      return {part.width > 0 ? part.width : side, side};
    }
    case ListPartKind::textButton: {
      const QSize face = AppButton::faceSize(part.text, {}, AppButton::Metrics{}, rtlView);
      return {part.width > 0 ? part.width : face.width(), face.height()};
    }
    case ListPartKind::check: {
      // Without a label the part is just its box. A label of 30.2 makes it 20 + 6 + 31 + 1 = 58.
      const int w = kCheckBox + (part.text.isEmpty() ? 0
                                                     : kCheckGap + static_cast<int>(std::ceil(naturalOf(
                                                                       part.text, part.style, false, rtlView))) + 1);
      return {part.width > 0 ? part.width : w, std::max(kCheckBox, part.style.lineHeightPixels())};
    }
    case ListPartKind::thumbnail: {
      const int side = part.size > 0 ? part.size : 40;
      return {part.width > 0 ? part.width : side, side};
    }
  }
  // Reached only by a kind outside the enum; each listed kind returns above.
  return {};
}

// The size a part takes inside the column it sits in (its own size, cut to a fixed column).
QSize shownSize(const ListPart& part, bool rtlView) {
  // A badge of 50 in a column of 80 stays 50 wide, and in a column of 40 is cut to 40. A text
  // keeps the whole column, because drawPart aligns it inside.
  QSize size = partSize(part, rtlView);
  if (part.width > 0 && part.kind != ListPartKind::text) {
    // A copy with its width taken away, so that partSize answers the part's own width instead of
    // the column's.
    ListPart natural = part;
    natural.width = 0;
    size.setWidth(std::min(part.width, partSize(natural, rtlView).width()));
  }
  return size;
}

// Each control of a row in focus order: leading, facts, trailing, actions.
template <class F>
void forEachPart(const DenseListRow& row, F&& f) {
  // layoutOf has to place parts in this same order: it numbers the controls as it goes, and
  // controlOf and nextStop count them here. A different order would make a click run another
  // control.
  for (const ListPart& p : row.leading) f(p);
  for (const ListPart& p : row.facts) f(p);
  for (const ListPart& p : row.trailing) f(p);
  for (const ListPart& p : row.actions) f(p);
}

// The part behind a control number, or null when the row has no such control. The pointer is into
// `row` and lives no longer than it.
const ListPart* controlOf(const DenseListRow& row, int index) {
  const ListPart* found = nullptr;
  int i = 0;
  forEachPart(row, [&](const ListPart& p) {
    if (!p.isControl()) return;
    // Counts controls and not parts: with a label, a button and a check in the row, the check is
    // number 1.
    if (i++ == index) found = &p;
  });
  return found;
}

// Pictures of pieces that many rows or cards paint alike, by what they show and their size and
// offset from whole pixels.
struct PictureKey {
  // Tells the key of an empty thumbnail from that of a plain frame; a placeholder's key leaves
  // radius and colours at their defaults.
  enum class Kind { frame, placeholder };
  Kind kind = Kind::frame;
  QSizeF size;
  // Filled in by paintKept from the rect; what a caller sets here is overwritten.
  QPointF offset;
  qreal radius = 0;
  QRgb background = 0;
  QRgb border = 0;
  qreal borderWidth = 0;
  friend bool operator==(const PictureKey&, const PictureKey&) = default;
};
size_t qHash(const PictureKey& k, size_t seed = 0) {
  return qHashMulti(seed, static_cast<int>(k.kind), k.size.width(), k.size.height(), k.offset.x(), k.offset.y(),
                    k.radius, k.background, k.border, k.borderWidth);
}

// Paints `paint(painter, rect)` by copying a picture of it kept under `key`, drawn once into a
// transparent picture at the same offset from whole pixels, where the painter only moves by whole
// pixels at one device pixel per unit (the copy then gives the same pixels); else paints directly.
template <class Paint>
void paintKept(QPainter& painter, const QRectF& rect, PictureKey key, const Paint& paint) {
  // Under a scale, a rotation, a fractional shift or a high-density device a copied picture would
  // be resampled or too coarse, so those cases paint directly.
  const QTransform& t = painter.transform();
  const bool whole = painter.device() != nullptr && painter.device()->devicePixelRatioF() == 1.0 &&
                     t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
  // Large pieces are not kept either, which limits a single picture to about 1024 by 1024 pixels.
  if (!whole || rect.isEmpty() || rect.width() > 1024 || rect.height() > 1024) {
    paint(painter, rect);
    return;
  }
  // Splits the corner into a whole pixel and the rest: x = 12.5 becomes origin 12 and offset 0.5.
  // The fraction is drawn into the picture, and the copy lands on whole pixels.
  const QPointF origin(std::floor(rect.x()), std::floor(rect.y()));
  key.offset = rect.topLeft() - origin;
  // A static of a template belongs to one instantiation, so each kind of `paint` has a table of
  // its own, with its own limit of 64.
  static QHash<PictureKey, QPixmap> pictures;
  auto it = pictures.constFind(key);
  if (it == pictures.cend()) {
    if (pictures.size() > 64) pictures.clear();
    // Room for the fraction and one spare pixel for a softened edge: an offset of 0.5 and a width
    // of 40 give 41 + 1 = 42.
    QPixmap picture(static_cast<int>(std::ceil(key.offset.x() + rect.width())) + 1,
                    static_cast<int>(std::ceil(key.offset.y() + rect.height())) + 1);
    // A new pixmap holds undefined pixels; clear ones let what lies under rounded corners show
    // through.
    picture.fill(Qt::transparent);
    {
      // Lives in its own block so that painting has ended before the picture is put in the table
      // and copied from.
      QPainter p(&picture);
      p.setRenderHints(painter.renderHints());
      paint(p, QRectF(key.offset, rect.size()));
    }
    it = pictures.insert(key, picture);
  }
  painter.drawPixmap(origin, *it);
}

// Leaves the painter as AppTheme::paintFrame leaves it, for what is painted after a kept frame.
void leaveAsFramed(QPainter& painter, const ControlColors& colors) {
  // Copying a picture leaves pen, brush and hints as they were, while painting directly changes
  // them. Setting them here makes both ways end alike for the caller.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(colors.background);
  if (colors.borderWidth > 0) painter.setPen(QPen(colors.border, colors.borderWidth));
  else painter.setPen(Qt::NoPen);
}

QNetworkAccessManager& imageNetwork() {
  // Made at first use and never deleted, so it outlives every list; one manager lets the lists
  // share its connections.
  static QNetworkAccessManager* manager = new QNetworkAccessManager();
  return *manager;
}

}  // namespace

// ---- ListPainting

namespace ListPainting {

// The unrounded width on one line, from the same table the view measures with, so a caller's
// column widths match what is drawn.
qreal textWidth(const QString& text, const TextStyle& style, bool leftToRight, bool rtlView) {
  return naturalOf(text, style, leftToRight, rtlView);
}

// The qualified name reaches the helper above; the bare name would find this function and call
// itself.
QSize partSize(const ListPart& part, bool rtlView) { return orvanta::partSize(part, rtlView); }

// Runs the same line breaking as drawText, so the answer matches what is painted at that width. An
// empty text is never cut.
bool isCut(const QString& text, const TextStyle& style, bool leftToRight, bool rtlView, qreal width, int maxLines) {
  bool elided = false;
  if (!text.isEmpty()) (void)linesOf(text, style, leftToRight, rtlView, width, maxLines, &elided);
  return elided;
}

// Draws nothing for an empty text or a rect without width. Two directions are at work: the owner's
// decides the side the text lies on, the text's own decides how it reads.
void drawText(QPainter& painter, const QWidget& owner, const QString& text, const TextStyle& style, bool leftToRight,
              const QRectF& rect, int maxLines, bool alignEnd) {
  if (text.isEmpty() || rect.width() <= 0) return;
  const bool rtl = owner.layoutDirection() == Qt::RightToLeft;
  const bool drawsRtl = drawsRightToLeft(text, leftToRight, rtl);
  bool measured = false;
  const std::vector<TextLine> lines = linesOf(text, style, leftToRight, rtl, rect.width(), maxLines, nullptr, &measured);
  // A disabled owner overrides the text's own colour; otherwise a style without a valid colour
  // takes the palette's.
  if (!owner.isEnabled()) painter.setPen(owner.palette().color(QPalette::Disabled, QPalette::WindowText));
  else painter.setPen(style.color.isValid() ? style.color : owner.palette().color(QPalette::WindowText));
  // At the ambient start, left-to-right texts too, as the kit's text widget without an alignment.
  Qt::Alignment side = rtl ? Qt::AlignRight : Qt::AlignLeft;
  // The end is the side opposite to the start: right in a left-to-right owner, left in a
  // right-to-left one.
  if (alignEnd) side = side == Qt::AlignRight ? Qt::AlignLeft : Qt::AlignRight;
  // A plain figure in a right-to-left list is thus placed at the right edge while its digits still
  // read left to right.
  drawTextLines(painter, lines, shownStyle(style, leftToRight).font(), rect, side, style.lineHeightPixels(),
                drawsRtl ? Qt::RightToLeft : Qt::LeftToRight, measured);
}

// Paints one part in `rect`, given in the painter's coordinates. `look` carries what the pointer
// and the focus do to it, and `images` may be null, which leaves a thumbnail with its placeholder.
void drawPart(QPainter& painter, const QWidget& owner, const ListPart& p, const QRectF& rect, Look look,
              ListImageCache* images) {
  const bool rtl = owner.layoutDirection() == Qt::RightToLeft;
  // A part looks enabled only when its owner is enabled as well.
  const bool enabled = p.enabled && owner.isEnabled();
  switch (p.kind) {
    case ListPartKind::text: {
      // The end alignment counts only in a fixed column: a part at its own width has no room to
      // move in.
      const bool end = (p.alignment & Qt::AlignTrailing) && !(p.alignment & Qt::AlignLeading);
      drawText(painter, owner, p.text, p.style, p.leftToRight, rect, 1, end && p.width > 0);
      break;
    }
    case ListPartKind::badge:
      StatusBadge::paint(painter, rect, p.text, p.tone, p.dot, rtl);
      break;
    case ListPartKind::button: {
      const qreal side = buttonSide(p);
      // The face keeps its square in the middle of the rect, so a wide column does not stretch it.
      const QRectF square(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
      AppIconButton::paint(painter, square, p.icon, p.color.isValid() ? p.color : AppColors::textSecondary,
                           p.size > 0 ? p.size : 20, {enabled, look.hovered, look.down, look.focused});
      break;
    }
    case ListPartKind::textButton:
      AppButton::paintFace(painter, rect, p.text, {}, AppButton::Metrics{},
                           AppTheme::buttonColors(ButtonKind::text, {enabled, look.hovered, look.down, look.focused}),
                           rtl);
      break;
    case ListPartKind::check: {
      QStyleOptionButton option;
      option.initFrom(&owner);
      // Drops the states taken from the owner, which would otherwise mark the box as focused or
      // hovered whenever the whole list is.
      option.state = QStyle::State_None;
      if (enabled) option.state |= QStyle::State_Enabled;
      option.state |= p.checked ? QStyle::State_On : QStyle::State_Off;
      if (look.hovered) option.state |= QStyle::State_MouseOver;
      if (look.focused) option.state |= QStyle::State_HasFocus;
      const qreal top = rect.center().y() - kCheckBox / 2.0;
      // The box sits at the start of the part, on the right in a right-to-left list, and the label
      // gets what is left beyond the gap.
      const QRectF box = rtl ? QRectF(rect.right() - kCheckBox, top, kCheckBox, kCheckBox)
                             : QRectF(rect.left(), top, kCheckBox, kCheckBox);
      option.rect = box.toRect();
      owner.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, &owner);
      if (look.focused) {
        painter.setPen(QPen(AppColors::accent, AppTheme::kFocusBorderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(-2, -2, 2, 2), 4, 4);
      }
      QRectF label = rect;
      if (rtl) label.setRight(rect.right() - kCheckBox - kCheckGap);
      else label.setLeft(rect.left() + kCheckBox + kCheckGap);
      drawText(painter, owner, p.text, p.style, false, label, 1, false);
      break;
    }
    case ListPartKind::thumbnail: {
      qreal ratio = owner.devicePixelRatioF();
      if (ratio <= 0) ratio = 1;
      const QString source = p.image ? p.image->trimmed() : QString();
      // Decoded for the pixels of the device: a thumbnail 40 wide at a ratio of 1.5 asks for 60.
      // Without a source or a cache the picture stays null, which paints the placeholder.
      const QImage picture = !source.isEmpty() && images
                                 ? images->image(source, static_cast<int>(std::lround(rect.width() * ratio)))
                                 : QImage();
      paintProductThumbnail(painter, rect, picture);
      break;
    }
  }
}

// What changes the frame's pixels has to be in the key, or a picture kept for one frame would be
// shown for another.
void drawFrame(QPainter& painter, const QRectF& rect, qreal radius, const ControlColors& colors) {
  PictureKey key;
  key.size = rect.size();
  key.radius = radius;
  key.background = colors.background.rgba();
  key.border = colors.border.rgba();
  key.borderWidth = colors.borderWidth;
  paintKept(painter, rect, key, [&](QPainter& p, const QRectF& r) { AppTheme::paintFrame(p, r, radius, colors); });
  leaveAsFramed(painter, colors);
}

}  // namespace ListPainting

// ---- ListViews

namespace ListViews {

// An empty tip takes down the one on show. `area` is in the viewport's coordinates, and Qt hides
// the tip once the pointer leaves it.
void showPartTip(QHelpEvent* help, const QString& tip, QWidget* viewport, const QRect& area) {
  if (tip.isEmpty()) {
    QToolTip::hideText();
    help->ignore();
  } else {
    QToolTip::showText(help->globalPos(), tip, viewport, area);
  }
}

std::vector<QMetaObject::Connection> follow(QObject* view, DenseListModel* model, std::function<void()> reset,
                                            std::function<void(int, int)> changed) {
  // Changes of the row count or order lead to a full reset, as row numbers may then mean other
  // rows; only dataChanged is followed by its range. `view` is the context of each connection, so
  // they end with it. When `destroyed` is emitted a QPointer to the model already reads null, so
  // that reset finds no model.
  if (!model) return {};
  return {
      QObject::connect(model, &QAbstractItemModel::modelReset, view, reset),
      QObject::connect(model, &QAbstractItemModel::rowsInserted, view, reset),
      QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, reset),
      QObject::connect(model, &QAbstractItemModel::layoutChanged, view, reset),
      QObject::connect(model, &QAbstractItemModel::dataChanged, view,
                       [changed](const QModelIndex& top, const QModelIndex& bottom) { changed(top.row(), bottom.row()); }),
      QObject::connect(model, &QObject::destroyed, view, reset),
  };
}

void setUp(QAbstractScrollArea* view, ListImageCache* images) {
  view->setFrameShape(QFrame::NoFrame);
  // Rows are laid out to the viewport's width, so there is nothing to scroll sideways.
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view->setFocusPolicy(Qt::NoFocus);
  // Hovering needs move events while no button is held.
  view->viewport()->setMouseTracking(true);
  view->viewport()->setAutoFillBackground(false);
  view->setAutoFillBackground(false);
  view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  // The whole viewport is repainted, because the signal does not say which rows show the picture,
  // and several may.
  QObject::connect(images, &ListImageCache::arrived, view->viewport(), qOverload<>(&QWidget::update));
}

void attach(QAbstractScrollArea* view, QPointer<DenseListModel>& current,
            std::vector<QMetaObject::Connection>& connections, DenseListModel* model,
            const std::function<void()>& reset, const std::function<void(int, int)>& changed) {
  // The order matters: the old model is cut off first, and `current` is set before reset(), which
  // reads it. A null model leaves the view connected to nothing and empty.
  for (const QMetaObject::Connection& c : connections) QObject::disconnect(c);
  current = model;
  connections = follow(view, model, reset, changed);
  reset();
}

// Sends a press and a release at a point of the viewport, both handled before this returns. They
// pass through the ordinary mouse handlers, so a click made here obeys the same rules as one by
// hand.
void click(QWidget* viewport, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &press);
  // On release the button is named as the cause but is no longer among those held down.
  QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &release);
}

}  // namespace ListViews

// ---- ListPart

ListPart ListPart::label(QString key, QString text, TextStyle style, int width) {
  // A width of 0 lets the part take its text's own width; a positive one makes it a column of that
  // width.
  ListPart p;
  p.key = std::move(key);
  p.text = std::move(text);
  p.style = style;
  p.width = width;
  return p;
}

// Tabular digits are equally wide, so figures line up from row to row; the direction is fixed so
// that they read the same in a right-to-left list.
ListPart ListPart::figure(QString key, QString text, TextStyle style) {
  ListPart p = label(std::move(key), std::move(text), style.withTabularFigures());
  p.leftToRight = true;
  return p;
}

ListPart ListPart::badge(QString key, QString label, StatusTone tone, bool dot) {
  ListPart p;
  p.kind = ListPartKind::badge;
  p.key = std::move(key);
  p.text = std::move(label);
  p.tone = tone;
  p.dot = dot;
  return p;
}

// A size or side that is not positive falls back in buttonSide and drawPart. The tip also serves
// as the button's text in hitAt and findPart, since no words are painted on it.
ListPart ListPart::button(QString key, AppIcon icon, QString toolTip, int iconSize, int side) {
  ListPart p;
  p.kind = ListPartKind::button;
  p.key = std::move(key);
  p.icon = icon;
  p.toolTip = std::move(toolTip);
  p.size = iconSize;
  p.side = side;
  return p;
}

ListPart ListPart::textButton(QString key, QString label) {
  ListPart p;
  p.kind = ListPartKind::textButton;
  p.key = std::move(key);
  p.text = std::move(label);
  return p;
}

// Activating the part does not turn `checked` over: the box changes when the model hands out a row
// with the new state.
ListPart ListPart::check(QString key, QString label, bool checked) {
  ListPart p;
  p.kind = ListPartKind::check;
  p.key = std::move(key);
  p.text = std::move(label);
  p.checked = checked;
  return p;
}

// The name is not painted; findPart reports it as the part's text. Without an image the
// placeholder is drawn.
ListPart ListPart::thumbnail(QString key, QString name, std::optional<QString> image, int size) {
  ListPart p;
  p.kind = ListPartKind::thumbnail;
  p.key = std::move(key);
  p.text = std::move(name);
  p.image = std::move(image);
  p.size = size;
  return p;
}

// ---- DenseListModel

DenseListModel::DenseListModel(QObject* parent) : QAbstractListModel(parent) {}

// Takes the rows over and announces a reset, after which a view asks for them afresh.
void DenseListModel::setRows(std::vector<DenseListRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  count_ = static_cast<int>(rows_.size());
  // Having no source is what makes row() read from rows_.
  source_ = nullptr;
  endResetModel();
}

// Rows are made when asked for and not stored here. `source` may be called for any index from 0 to
// count - 1, more than once for the same one and while painting, so it should be quick and answer
// alike until a change is announced.
void DenseListModel::setSource(int count, std::function<DenseListRow(int)> source) {
  beginResetModel();
  rows_.clear();
  // A negative count is taken as an empty list.
  count_ = std::max(0, count);
  source_ = std::move(source);
  endResetModel();
}

void DenseListModel::setRow(int row, DenseListRow data) {
  if (row < 0 || row >= count_) return;
  // With a source `data` is not used: the call then merely announces the change, and the source
  // gives the new row when asked.
  if (!source_) rows_[static_cast<size_t>(row)] = std::move(data);
  rowsChanged({row});
}

// Sends one signal for each row, so views handle scattered rows singly; indexes outside the list
// are passed over.
void DenseListModel::rowsChanged(const std::vector<int>& rows) {
  for (int row : rows) {
    if (row >= 0 && row < count_) emit dataChanged(index(row), index(row));
  }
}

// Gives a copy, so the caller may keep it across a change of the model; an index outside the list
// gives an empty row.
DenseListRow DenseListModel::row(int i) const {
  if (i < 0 || i >= count_) return {};
  if (source_) return source_(i);
  return rows_[static_cast<size_t>(i)];
}

// Searches from the start and answers the first match, or -1. With a source each row on the way is
// built for the comparison, so this costs more the further down the row is.
int DenseListModel::indexOfId(const QString& id) const {
  for (int i = 0; i < count_; ++i) {
    if (source_ ? source_(i).id == id : rows_[static_cast<size_t>(i)].id == id) return i;
  }
  return -1;
}

// A valid parent means a row of the list, and rows have no children.
int DenseListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

// Serves Qt's generic readers, such as accessibility. The view itself uses row(), since a role
// cannot carry a whole DenseListRow.
QVariant DenseListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count_) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return row(index.row()).title;
  if (role == Qt::ToolTipRole) return row(index.row()).subtitle;
  return {};
}

// ---- ListImageCache

void paintProductThumbnail(QPainter& painter, const QRectF& frame, const QImage& picture) {
  const ControlColors colors{AppColors::surfaceMuted, {}, AppColors::hairline, 1};
  const auto paint = [&](QPainter& p, const QRectF& f) {
    // The frame has a border of 1 and a corner radius of 6, so the picture inside is set in by 1
    // and rounded by 6 - 1 = 5 to follow the border's inner edge.
    AppTheme::paintFrame(p, f, 6, colors);
    LocalOrNetworkImage::paintCover(p, f.adjusted(1, 1, -1, -1), picture, 5, AppIcons::shoppingBag,
                                    static_cast<int>(f.width() / 2));
  };
  // The placeholder is the same in every thumbnail of a size.
  if (picture.isNull()) {
    // The key holds just kind and size because the colours and radius of this frame are fixed
    // above. A real picture takes the other branch and is not kept here.
    PictureKey key;
    key.kind = PictureKey::Kind::placeholder;
    key.size = frame.size();
    paintKept(painter, frame, key, paint);
    leaveAsFramed(painter, colors);
  } else {
    paint(painter, frame);
  }
}

ListImageCache::ListImageCache(QObject* parent) : QObject(parent) {}

// Answers at once from inside a paint: a kept picture, a local one loaded now, or a null image
// while a download runs, after which arrived() has the view paint again.
QImage ListImageCache::image(const QString& source, int decodeSize) {
  // The size belongs to the key: the same source at 40 and at 80 pixels makes two entries.
  const QString key = source + QLatin1Char('@') + QString::number(decodeSize);
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    // A counter and not a time: each use gets a higher number, so entries are ordered by last use
    // without ties. A source still loading or failed is answered here too, with its null image, so
    // repaints do not ask for it again.
    it->used = ++clock_;
    return it->image;
  }
  constexpr qsizetype kKept = 400;
  if (entries_.size() >= kKept) {
    // The half used longest ago goes.
    std::vector<quint64> uses;
    for (const Entry& e : entries_) uses.push_back(e.used);
    // Only the middle value is needed, so the uses are not fully sorted. Of 400 entries with none
    // pending, uses[200] is the 201st smallest, so 201 entries go and 199 stay.
    std::nth_element(uses.begin(), uses.begin() + static_cast<std::ptrdiff_t>(uses.size() / 2), uses.end());
    const quint64 cut = uses[uses.size() / 2];
    for (auto e = entries_.begin(); e != entries_.end();) {
      // An entry whose download still runs is kept, as its reply looks it up by key and would
      // otherwise throw the picture away.
      if (e->used <= cut && !e->pending) e = entries_.erase(e);
      else ++e;
    }
  }
  Entry entry;
  entry.used = ++clock_;
  if (!LocalOrNetworkImage::isNetworkSource(source)) {
    entry.image = LocalOrNetworkImage::loadLocal(source, decodeSize);
    // Kept even when nothing could be loaded, so the disk is not asked again at each repaint.
    entries_.insert(key, entry);
    return entry.image;
  }
  entry.pending = true;
  // Stored before the request starts, so that a repaint in the meantime finds the pending entry
  // and does not download twice.
  entries_.insert(key, entry);
  QNetworkRequest request{QUrl(source)};
  // Follows redirects except from https to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = imageNetwork().get(request);
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    // Stops a download as soon as it passes the limit; aborting ends the reply with an error,
    // which the handler below treats like any other failure.
    if (received > LocalOrNetworkImage::kMaxNetworkBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, key, decodeSize] {
    reply->deleteLater();
    // Looked up anew by key, since an iterator from before may have become invalid while other
    // entries came and went.
    auto found = entries_.find(key);
    if (found == entries_.end()) return;
    found->pending = false;
    // A failure leaves the entry with a null image and no longer pending: the placeholder stays
    // until the entry is dropped.
    if (reply->error() != QNetworkReply::NoError) return;
    found->image = LocalOrNetworkImage::decode(reply, decodeSize);
    // Announced only for a picture that was decoded; otherwise a repaint would change nothing.
    if (!found->image.isNull()) emit arrived();
  });
  return {};
}

// ---- DenseListView

// What a row takes whatever its width: worked out once per row and kept until the row changes.
struct DenseListView::Metrics {
  // Setting a slot back to Metrics{} makes metricsOf measure the row again.
  bool known = false;
  bool flexible = false;  // its height depends on its width (or on the list's subtitle arrangement)
  int height = 0;         // when not flexible
  int fixedInner = 0;     // the tallest of its dot, trailing pieces and actions
  int sideWidth = 0;      // what all but the leading pieces and the texts take of the width
  int leadingWidth = 0;
  int leadingHeight = 0;
  int titleLine = 0;
  int subtitleLine = 0;
  bool hasSubtitle = false;
  bool keepWhole = false;
  // Bounds are quick upper limits of the shaped widths: where one is within the space, the text
  // needs no shaping. The title's is set only for rows that keep their subtitle whole.
  float titleBound = 0;
  float subtitleBound = 0;
  float factsBound = 0;  // all facts on one line, gaps included
  // The tallest fact; rowHeight also reads 0 here as a row without facts.
  int factsLine = 0;
};

struct DenseListView::Placed {
  enum class What { title, subtitle, part, suffix };
  What what = What::part;
  // Null for title and subtitle, otherwise a pointer into the row that Layout::row names.
  const ListPart* part = nullptr;
  // The control's number in the order of forEachPart, and -1 for what is no control, a suffix
  // included.
  int control = -1;
  // Measured from the row's top left corner and already mirrored for a right-to-left list.
  QRectF rect;
  int maxLines = 1;
};

struct DenseListView::Layout {
  // Points into built_, so a Layout is for use at once and must not outlive a clearing of the kept
  // rows.
  const DenseListRow* row = nullptr;
  QRectF dot;
  std::vector<Placed> items;
};

DenseListView::DenseListView(Sizing sizing, QWidget* parent)
    : QAbstractScrollArea(parent), sizing_(sizing), images_(new ListImageCache(this)) {
  ListViews::setUp(this, images_);
  viewport()->setAttribute(Qt::WA_Hover);
  if (sizing_ == Sizing::shrinkWrap) {
    // A shrink-wrapped list grows no taller than its hint, and its height follows from the width
    // it is given; a filling one keeps the expanding policy from setUp.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
}

// Defined here because destroying metrics_ needs the complete type Metrics, which the header does
// not give.
DenseListView::~DenseListView() = default;

void DenseListView::setModel(DenseListModel* model) {
  ListViews::attach(this, model_, connections_, model, [this] { modelReset(); },
                    [this](int first, int last) { rowsChanged(first, last); });
}

// Limits what heightForWidth answers, so a long shrink-wrapped list stops growing there and
// scrolls instead.
void DenseListView::setMaximumListHeight(int height) {
  maxHeight_ = std::max(1, height);
  updateGeometry();
}

void DenseListView::modelReset() {
  built_.clear();
  metrics_.clear();
  // A width of -1 marks tops_ as out of date, so the next layOut computes it again.
  laidOutWidth_ = -1;
  builds_ = 0;
  const int n = model_ ? model_->rowCount() : 0;
  // Focus, hover and press are row numbers, which may mean other rows after a reset, so none is
  // carried over.
  current_ = {};
  hovered_ = {};
  pressed_ = {};
  painted_ = {-1, -1};
  // Rows without a tap or a control take no focus, as the dense rows did not.
  bool stops = false;
  // Asks the first 20 rows at most and stops at the first that can take focus; searching further
  // would build the rows of a long list just to choose the policy.
  for (int r = 0; r < std::min(n, 20) && !stops; ++r) stops = isStop(r);
  setFocusPolicy(stops ? Qt::StrongFocus : Qt::NoFocus);
  updateGeometry();
  updateScrollBar();
  viewport()->update();
}

// Tries to get by with repainting the changed rows, and lays the list out anew only when a height
// or the shared subtitle arrangement has changed.
void DenseListView::rowsChanged(int top, int bottom) {
  if (!model_) return;
  const int n = model_->rowCount();
  const int first = std::max(0, top);
  const int last = std::min(n - 1, bottom);
  if (last < first) return;
  // -1 when there is no valid layout to compare with: then nothing is measured and the kept data
  // is simply dropped.
  const int width = laidOutWidth_;
  bool moved = false;
  for (int r = first; r <= last; ++r) {
    built_.erase(r);
    // The old height, read from tops_ before the measures are thrown away. Tops of 0 and 41 mean a
    // row of 40 and its divider of 1.
    const int before = width >= 0 && static_cast<size_t>(r) + 1 < tops_.size()
                           ? tops_[static_cast<size_t>(r) + 1] - tops_[static_cast<size_t>(r)] - 1
                           : -1;
    // With uniform heights only slot 0 exists, so the shared measures are dropped when row 0
    // changes.
    if (static_cast<size_t>(r) < metrics_.size()) metrics_[static_cast<size_t>(r)] = Metrics{};
    if (width >= 0 && before != rowHeight(r, width)) moved = true;
  }
  // A single row that no longer fits beside its title moves the subtitles of the whole list, even
  // where its own height has stayed the same.
  if (moved || (width >= 0 && decideUnder(width) != under_)) {
    // A height changed: the rows below move.
    laidOutWidth_ = -1;
    updateGeometry();
    updateScrollBar();
    viewport()->update();
    return;
  }
  // No row moved, so tops_ still holds and the changed rows can be painted in place.
  for (int r = first; r <= last; ++r) updateRow(r);
}

// Accepts -1, the row of an empty stop, so callers may pass a former row without checking it.
void DenseListView::updateRow(int row) {
  if (row < 0 || !isVisible()) return;  // a hidden view repaints whole when shown
  const QRect rect = rowRect(row);
  // One pixel more above and below takes in the dividers.
  if (!rect.isEmpty()) viewport()->update(rect.adjusted(0, -1, 0, 1));
}

// Gives the kept row, or asks the model and keeps the answer. The reference ends when the row is
// erased or built_ is cleared, so it must not be held across a signal or callback that can change
// the model. model_ must not be null here.
const DenseListRow& DenseListView::built(int row) const {
  auto it = built_.find(row);
  if (it != built_.end()) return it->second;
  ++builds_;
  return built_.emplace(row, model_->row(row)).first->second;
}

// Measures a row once, without regard to the list's width. With uniform heights the measures of
// row 0 in slot 0 serve for the whole list, so no other row is built for them.
DenseListView::Metrics& DenseListView::metricsOf(int row) const {
  const bool uniform = model_->uniformRowHeights();
  const size_t slot = uniform ? 0 : static_cast<size_t>(row);
  if (slot >= metrics_.size()) metrics_.resize(uniform ? 1 : static_cast<size_t>(model_->rowCount()));
  Metrics& m = metrics_[slot];
  if (m.known) return m;
  m.known = true;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const auto kept = built_.find(uniform ? 0 : row);
  DenseListRow fresh;
  // A row built just for measuring is not put in built_; otherwise laying out a long list would
  // keep a copy of each of its rows.
  if (kept == built_.end()) {
    ++builds_;
    fresh = model_->row(uniform ? 0 : row);
  }
  const DenseListRow& r = kept != built_.end() ? kept->second : fresh;
  // Adds up the width the texts cannot have. With a status dot and a leading gap of 8 it starts at
  // 24 + 7 + 8 = 39.
  m.sideWidth = 2 * kPadH;
  if (r.statusColor.isValid()) {
    m.sideWidth += kDot + r.leadingGap;
    m.fixedInner = kDot;
  }
  for (const ListPart& p : r.leading) {
    const QSize s = partSize(p, rtl);
    // Here the gap follows each piece, the last one too, as it parts the leading pieces from the
    // texts.
    m.leadingWidth += s.width() + r.leadingGap;
    m.leadingHeight = std::max(m.leadingHeight, s.height());
  }
  if (!r.trailing.empty()) {
    int w = 0;
    int h = 0;
    for (const ListPart& p : r.trailing) {
      const QSize s = partSize(p, rtl);
      // Side by side the widths add up and the tallest counts; stacked it is the other way round.
      // Two columns of 40 and 60 with a gap of 8 take 108. The test for a sum above 0 leaves the
      // gap out before the first.
      if (r.trailingInColumns) {
        w += s.width() + (w > 0 ? r.trailingGap : 0);
        h = std::max(h, s.height());
      } else {
        w = std::max(w, s.width());
        h += s.height() + (h > 0 ? r.trailingSpacing : 0);
      }
    }
    m.sideWidth += r.trailingGap + w;
    m.fixedInner = std::max(m.fixedInner, h);
  }
  if (!r.actions.empty()) {
    int w = 0;
    int h = 0;
    for (const ListPart& p : r.actions) {
      const QSize s = partSize(p, rtl);
      w += s.width() + (w > 0 ? r.actionSpacing : 0);
      h = std::max(h, s.height());
    }
    // A fixed width replaces the sum, so that the actions of different rows can start at the same
    // place.
    m.sideWidth += r.trailingGap + (r.actionsWidth > 0 ? r.actionsWidth : w);
    m.fixedInner = std::max(m.fixedInner, h);
  }
  m.titleLine = r.titleStyle.lineHeightPixels();
  m.subtitleLine = r.subtitleStyle.lineHeightPixels();
  m.hasSubtitle = !r.subtitle.isEmpty();
  m.keepWhole = m.hasSubtitle && r.subtitlePlacement == DenseListRow::Subtitle::keepWhole;
  // Only these rows can change height with the width: a subtitle that may wrap or move under the
  // title, or facts that flow. For others the height below is final.
  m.flexible = (m.hasSubtitle && (r.subtitleMaxLines != 1 || m.keepWhole)) || !r.facts.empty();
  if (m.hasSubtitle) {
    // The text is prepared with its own direction, as for drawing, so the bound is taken of the
    // characters really shown.
    m.subtitleBound = static_cast<float>(boundOf(drawnText(r.subtitle, drawsRightToLeft(r.subtitle, r.subtitleLeftToRight, rtl)),
                                                 shownStyle(r.subtitleStyle, r.subtitleLeftToRight).font()));
  }
  if (m.keepWhole) {
    m.titleBound = static_cast<float>(boundOf(drawnText(r.title, rtl), r.titleStyle.font()));
  }
  if (!r.facts.empty()) {
    qreal sum = 0;
    for (const ListPart& p : r.facts) {
      // A fact in a fixed column is as wide as the column. For a text the bound gets the same
      // spare pixel that partSize adds, so the sum does not fall below what flowFacts will use.
      qreal w = p.width;
      if (w <= 0 && p.kind == ListPartKind::text) {
        w = boundOf(drawnText(p.text, drawsRightToLeft(p.text, p.leftToRight, rtl)), shownStyle(p.style, p.leftToRight).font()) + 1;
        if (!p.suffix.isEmpty()) w += kSuffixGap + boundOf(drawnText(p.suffix, rtl), p.suffixStyle.font()) + 1;
      } else if (w <= 0) {
        w = partSize(p, rtl).width();
      }
      sum += w + (sum > 0 ? kFactsGap : 0);
      m.factsLine = std::max(m.factsLine, partSize(p, rtl).height());
    }
    m.factsBound = static_cast<float>(sum);
  }
  // For example a padding of 8, a leading piece of 32 and a title of 20 over a subtitle of 16 give
  // 16 + max(32, 36) = 52.
  if (!m.flexible) {
    int texts = m.titleLine;
    if (m.hasSubtitle) {
      texts = r.subtitlePlacement == DenseListRow::Subtitle::under ? m.titleLine + m.subtitleLine
                                                                   : std::max(m.titleLine, m.subtitleLine);
    }
    m.height = 2 * r.padding + std::max(m.fixedInner, std::max(m.leadingHeight, texts));
  }
  return m;
}

namespace {

// How many lines a row's subtitle takes at `width`.
int subtitleLines(const DenseListRow& r, float bound, qreal width, bool rtl) {
  // A bound within the width settles it as one line without any shaping.
  if (r.subtitleMaxLines == 1 || bound <= width) return 1;
  // In a narrow list the width left can be negative, so the breaking gets at least 1.
  return static_cast<int>(linesOf(r.subtitle, r.subtitleStyle, r.subtitleLeftToRight, rtl, std::max<qreal>(1, width),
                                  r.subtitleMaxLines, nullptr)
                              .size());
}

// The facts' flow at `width`: each fact's box, from the start of the flow.
std::vector<QRect> flowFacts(const DenseListRow& r, int width, bool rtl, int* height) {
  // With a width of 200, facts of 90, 80 and 60 come out at 0, at 100, and on a second line: the
  // third would end at 180 + 10 + 60 = 250.
  std::vector<QRect> boxes;
  int x = 0;
  int y = 0;
  int lineHeight = 0;
  size_t lineStart = 0;
  const auto closeLine = [&](size_t end) {
    // Boxes are centred on their line only when it is closed, because its tallest box is not known
    // sooner.
    for (size_t i = lineStart; i < end; ++i) boxes[i].moveTop(y + (lineHeight - boxes[i].height()) / 2);
  };
  for (const ListPart& p : r.facts) {
    const QSize s = shownSize(p, rtl);
    // A fact wider than the flow is cut to it and has a line to itself.
    const int w = std::min(s.width(), width);
    // The first fact of a line never wraps, or an empty line would be left above it.
    if (boxes.size() > lineStart && x + kFactsGap + w > width) {
      closeLine(boxes.size());
      y += lineHeight + kFactsGap;
      x = 0;
      lineHeight = 0;
      lineStart = boxes.size();
    }
    const int left = boxes.size() > lineStart ? x + kFactsGap : 0;
    boxes.emplace_back(left, 0, w, s.height());
    x = left + w;
    lineHeight = std::max(lineHeight, s.height());
  }
  closeLine(boxes.size());
  if (height) *height = boxes.empty() ? 0 : y + lineHeight;
  return boxes;
}

// Asks the cheap questions first. In 400 of text width with a title of 120 the subtitle has 400 -
// 120 - 12 = 268.
bool fitsBeside(const DenseListRow& r, float titleBound, float subtitleBound, qreal textWidth, bool rtl) {
  const qreal subtitleWidth = textWidth - r.titleWidth - kBesideGap;
  // The title must fit its fixed column whole; it is shaped only when its bound does not already
  // prove that.
  if (titleBound > r.titleWidth && naturalOf(r.title, r.titleStyle, false, rtl) > r.titleWidth + 0.01) return false;
  if (subtitleBound <= subtitleWidth) return true;
  if (r.subtitleMaxLines == 1) return naturalOf(r.subtitle, r.subtitleStyle, r.subtitleLeftToRight, rtl) <= subtitleWidth + 0.01;
  const bool drawsRtl = drawsRightToLeft(r.subtitle, r.subtitleLeftToRight, rtl);
  const QFont font = shownStyle(r.subtitleStyle, r.subtitleLeftToRight).font();
  const QString shown = drawnText(r.subtitle, drawsRtl);
  // A piece that cannot be broken and is wider than the column would be split inside, so the
  // subtitle would not be whole even with lines to spare.
  if (widestUnbreakableRun(shown, font, drawsRtl ? Qt::RightToLeft : Qt::LeftToRight) > subtitleWidth + 0.01) return false;
  bool elided = false;
  (void)breakTextLines(shown, font, std::max<qreal>(1, subtitleWidth), r.subtitleMaxLines,
                       drawsRtl ? Qt::RightToLeft : Qt::LeftToRight, &elided);
  // What is left is whether the wrapped subtitle needs more lines than it may have.
  return !elided;
}

}  // namespace

// The row's height without its divider. It has to come to the same sum as layoutOf, which spreads
// the pieces over the height found here; under_ must be decided before.
int DenseListView::rowHeight(int row, int width) const {
  const Metrics& m = metricsOf(row);
  if (!m.flexible) return m.height;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The texts' exact widths are asked of a row only when its bounds do not settle its height.
  std::optional<DenseListRow> fresh;
  // Takes the kept row or builds one for the length of this call, at most once, and does not add
  // it to built_.
  const auto rowData = [&]() -> const DenseListRow& {
    if (auto it = built_.find(row); it != built_.end()) return it->second;
    if (!fresh) {
      ++builds_;
      fresh = model_->row(row);
    }
    return *fresh;
  };
  // Facts may use this whole width, also below the leading pieces; the texts get what the leading
  // pieces leave.
  const int area = width - m.sideWidth;
  const int textArea = area - m.leadingWidth;
  int texts = m.titleLine;
  if (m.hasSubtitle) {
    const DenseListRow::Subtitle placement = rowData().subtitlePlacement;
    const bool under = placement == DenseListRow::Subtitle::under ||
                       (placement == DenseListRow::Subtitle::keepWhole && under_);
    const qreal subtitleWidth = under ? textArea : textArea - rowData().titleWidth - kBesideGap;
    // With one line allowed, or a bound that fits, the count is 1 and no text has to be broken.
    const bool needsShaping = rowData().subtitleMaxLines != 1 && m.subtitleBound > subtitleWidth;
    const int lines = needsShaping ? subtitleLines(rowData(), m.subtitleBound, subtitleWidth, rtl) : 1;
    if (!under) texts = std::max(m.titleLine, lines * m.subtitleLine);
    else texts = m.titleLine + (placement == DenseListRow::Subtitle::keepWhole ? kUnderGap : 0) + lines * m.subtitleLine;
  }
  int main = std::max(m.leadingHeight, texts);
  if (m.factsLine > 0) {
    int facts = m.factsLine;
    // Facts whose bound fits stay on one line, so the flow is worked out only when they may wrap.
    if (m.factsBound > area) (void)flowFacts(rowData(), area, rtl, &facts);
    main += kFactsTop + facts;
  }
  return 2 * rowData().padding + std::max(m.fixedInner, main);
}

// True as soon as one row that keeps its subtitle whole cannot show it beside its title. With
// uniform heights row 0 answers for the list.
bool DenseListView::decideUnder(int width) const {
  if (!model_) return false;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int n = model_->uniformRowHeights() ? std::min(1, model_->rowCount()) : model_->rowCount();
  for (int r = 0; r < n; ++r) {
    const Metrics& m = metricsOf(r);
    if (!m.keepWhole) continue;
    // Settled without the row when both texts' bounds fit beside.
    const int textArea = width - m.sideWidth - m.leadingWidth;
    std::optional<DenseListRow> fresh;
    auto it = built_.find(r);
    const DenseListRow* data = it != built_.end() ? &it->second : nullptr;
    if (!data) {
      ++builds_;
      fresh = model_->row(r);
      data = &*fresh;
    }
    if (!fitsBeside(*data, m.titleBound, m.subtitleBound, textArea, rtl)) return true;
  }
  return false;
}

void DenseListView::layOut(int width) const {
  if (!model_) {
    // A single 0 keeps tops_.back() valid for callers when there is no model.
    tops_.assign(1, 0);
    return;
  }
  // Costs nothing while width and row count stand, which is why geometry methods can call it each
  // time. A change that keeps both has to set laidOutWidth_ to -1.
  if (width == laidOutWidth_ && tops_.size() == static_cast<size_t>(model_->rowCount()) + 1) return;
  laidOutWidth_ = width;
  const int n = model_->rowCount();
  // Rows all alike keep one row's measures.
  const size_t measured = model_->uniformRowHeights() ? std::min<size_t>(1, static_cast<size_t>(n)) : static_cast<size_t>(n);
  // The measures do not depend on the width, so they survive a resize and are dropped only when
  // their number is wrong.
  if (metrics_.size() != measured) metrics_.assign(measured, Metrics{});
  // Comes before the loop, because rowHeight reads under_.
  under_ = decideUnder(width);
  tops_.assign(static_cast<size_t>(n) + 1, 0);
  int y = 0;
  for (int r = 0; r < n; ++r) {
    tops_[static_cast<size_t>(r)] = y;
    // Each row is followed by a divider of 1: heights of 40, 30 and 50 give tops of 0, 41, 72 and
    // 123.
    y += rowHeight(r, width) + 1;
  }
  tops_[static_cast<size_t>(n)] = y;
}

int DenseListView::viewWidth() const { return viewport()->width(); }

int DenseListView::contentHeight() const {
  layOut(viewWidth());
  // The last row has no divider to show, so one pixel is taken off: 123 gives 122.
  return tops_.size() > 1 ? tops_.back() - 1 : 0;
}

bool DenseListView::subtitlesUnder() const {
  // Lays out first, so that under_ belongs to the present width.
  layOut(viewWidth());
  return under_;
}

int DenseListView::heightForWidth(int width) const {
  if (!model_ || model_->rowCount() == 0) return 0;
  // Laid out at that width: a layout asks of the width it is about to give.
  const int kept = laidOutWidth_;
  layOut(width);
  const int total = tops_.back() - 1;
  // Puts the layout of the former width back, so that a question about another width does not
  // leave tops_ at odds with what is on screen.
  if (kept >= 0 && kept != width) layOut(kept);
  return std::min(total, maxHeight_);
}

QSize DenseListView::sizeHint() const {
  // Asks for the height at 360 or more, so a list not yet given its width does not wrap its texts
  // into a very tall hint.
  if (sizing_ == Sizing::shrinkWrap) return {360, heightForWidth(std::max(360, width()))};
  return {360, 240};
}

QSize DenseListView::minimumSizeHint() const { return {120, sizing_ == Sizing::shrinkWrap ? 0 : 48}; }

QRect DenseListView::rowRect(int row) const {
  if (!model_ || row < 0 || row >= model_->rowCount()) return {};
  layOut(viewWidth());
  const int top = tops_[static_cast<size_t>(row)];
  // In viewport coordinates and without the divider: for tops of 41 and 72 scrolled by 10 the row
  // lies at 31 and is 30 high.
  return {0, top - verticalScrollBar()->value(), viewWidth(), tops_[static_cast<size_t>(row) + 1] - top - 1};
}

int DenseListView::rowAt(const QPoint& point) const {
  if (!model_ || model_->rowCount() == 0) return -1;
  layOut(viewWidth());
  const int y = point.y() + verticalScrollBar()->value();
  if (y < 0 || y >= tops_.back() - 1) return -1;
  // The last row whose top is not below the point. With tops of 0, 41, 72 and 123, y = 50 gives
  // row 1; y = 71 also finds row 1 but is its divider, so the answer is -1.
  const int r = static_cast<int>(std::upper_bound(tops_.begin(), tops_.end(), y) - tops_.begin()) - 1;
  // The divider under a row belongs to none.
  return y < tops_[static_cast<size_t>(r) + 1] - 1 ? r : -1;
}

void DenseListView::updateScrollBar() {
  // Before it is shown the view has no width of its own yet: laying thousands of rows out at a
  // stand-in width would wrap and shape every text for nothing. It lays out when shown.
  if (!isVisible()) return;
  const int total = contentHeight();
  QScrollBar* bar = verticalScrollBar();
  const int page = viewport()->height();
  // When the rows fit the page the range is 0 to 0 and nothing scrolls.
  bar->setRange(0, std::max(0, total - page));
  bar->setPageStep(std::max(1, page));
  bar->setSingleStep(48);
}

void DenseListView::scrollToRow(int row) {
  const QRect rect = rowRect(row);
  if (rect.isEmpty()) return;
  QScrollBar* bar = verticalScrollBar();
  // Moves by the least needed: a row cut off above comes to the top edge, one cut off below to the
  // bottom edge, and one in full view stays.
  if (rect.top() < 0) bar->setValue(bar->value() + rect.top());
  else if (rect.bottom() >= viewport()->height()) bar->setValue(bar->value() + rect.bottom() - viewport()->height() + 1);
}

void DenseListView::setCurrentRow(int row) {
  if (!model_ || row < 0 || row >= model_->rowCount()) return;
  // Part -1 is the row itself. A row that cannot be tapped gets its first control instead, if it
  // has one.
  moveCurrent({row, built(row).tappable ? -1 : (controlCount(row) > 0 ? 0 : -1)});
}

// Places the pieces of one row at `width`. tops_ must already be laid out for that width, since
// the row's height is read from it; callers go through rowRect or layOut first.
DenseListView::Layout DenseListView::layoutOf(int row, int width) const {
  Layout out;
  const DenseListRow& r = built(row);
  out.row = &r;
  const Metrics& m = metricsOf(row);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int height = tops_[static_cast<size_t>(row) + 1] - tops_[static_cast<size_t>(row)] - 1;
  const int inner = height - 2 * r.padding;
  const auto visual = [&](qreal x, qreal y, qreal w, qreal h) {
    // Positions below are counted from the row's start and turned round here alone. In a
    // right-to-left row of 300 a dot at 12 with width 7 lands at 300 - 12 - 7 = 281.
    return rtl ? QRectF(width - x - w, y, w, h) : QRectF(x, y, w, h);
  };
  const auto centred = [&](int h) { return r.padding + (inner - h) / 2; };
  int control = 0;
  const auto place = [&](Placed::What what, const ListPart* part, QRectF rect, int lines = 1) {
    Placed placed;
    placed.what = what;
    placed.part = part;
    placed.rect = rect;
    placed.maxLines = lines;
    // Numbers the controls in the order they are placed; a suffix shares its part and must not
    // count again.
    if (part && what == Placed::What::part && part->isControl()) placed.control = control++;
    out.items.push_back(placed);
  };
  // A part at the start of its box, its suffix after it.
  const auto placePart = [&](const ListPart& p, qreal x, qreal y, qreal boxWidth, bool trailingSide) {
    const QSize s = shownSize(p, rtl);
    if (p.kind == ListPartKind::text && !p.suffix.isEmpty()) {
      const qreal first = std::min<qreal>(std::ceil(naturalOf(p.text, p.style, p.leftToRight, rtl)) + 1, boxWidth);
      // The text takes its width first and the suffix gets the rest. In a box of 61 that is 43, a
      // gap of 4 and 14; in one of 50 the suffix is left with 3.
      const qreal second =
          std::min<qreal>(std::ceil(naturalOf(p.suffix, p.suffixStyle, false, rtl)) + 1, boxWidth - first - kSuffixGap);
      const qreal at = trailingSide ? x + boxWidth - first - kSuffixGap - second : x;
      place(Placed::What::part, &p, visual(at, y, first, s.height()));
      place(Placed::What::suffix, &p, visual(at + first + kSuffixGap, y, std::max<qreal>(0, second), s.height()));
      return;
    }
    if (p.kind == ListPartKind::text && p.width > 0) {
      // A text in a fixed column gets the whole box, because drawPart does the aligning within it.
      place(Placed::What::part, &p, visual(x, y, boxWidth, s.height()));
      return;
    }
    const qreal w = std::min<qreal>(s.width(), boxWidth);
    const qreal at = trailingSide ? x + boxWidth - w : x;
    place(Placed::What::part, &p, visual(at, y, w, s.height()));
  };

  qreal x = kPadH;
  if (r.statusColor.isValid()) {
    out.dot = visual(x, centred(kDot), kDot, kDot);
    x += kDot + r.leadingGap;
  }
  const int area = width - m.sideWidth;
  const int textArea = area - m.leadingWidth;
  // The main block: leading pieces and texts, then the facts under them.
  int texts = m.titleLine;
  int subtitleHeight = 0;
  const bool under = m.hasSubtitle && (r.subtitlePlacement == DenseListRow::Subtitle::under ||
                                       (r.subtitlePlacement == DenseListRow::Subtitle::keepWhole && under_));
  const int underGap = r.subtitlePlacement == DenseListRow::Subtitle::keepWhole ? kUnderGap : 0;
  const qreal subtitleWidth = under ? textArea : textArea - r.titleWidth - kBesideGap;
  if (m.hasSubtitle) {
    // Uses the same count of lines as rowHeight, so the texts fill exactly the height reserved for
    // them.
    const int lines = subtitleLines(r, m.subtitleBound, subtitleWidth, rtl);
    subtitleHeight = lines * m.subtitleLine;
    texts = under ? m.titleLine + underGap + subtitleHeight : std::max(m.titleLine, subtitleHeight);
  }
  // Leading pieces and texts are centred against each other in this height; the facts start below
  // it.
  const int top = std::max(m.leadingHeight, texts);
  int factsHeight = 0;
  std::vector<QRect> facts;
  if (!r.facts.empty()) facts = flowFacts(r, area, rtl, &factsHeight);
  const int mainHeight = top + (facts.empty() ? 0 : kFactsTop + factsHeight);
  const int mainTop = centred(mainHeight);
  // Remembered before the leading pieces move x on, as the facts begin under them and not under
  // the title.
  const qreal mainStart = x;
  for (const ListPart& p : r.leading) {
    const QSize s = partSize(p, rtl);
    placePart(p, x, mainTop + (top - s.height()) / 2, s.width(), false);
    x += s.width() + r.leadingGap;
  }
  const int textsTop = mainTop + (top - texts) / 2;
  if (!m.hasSubtitle) {
    place(Placed::What::title, nullptr, visual(x, textsTop, std::max(0, textArea), m.titleLine));
  } else if (under) {
    place(Placed::What::title, nullptr, visual(x, textsTop, std::max(0, textArea), m.titleLine));
    place(Placed::What::subtitle, nullptr,
          visual(x, textsTop + m.titleLine + underGap, std::max(0, textArea), subtitleHeight), r.subtitleMaxLines);
  } else {
    // Beside each other, title and subtitle are centred separately, so a title of one line stands
    // at the middle of a subtitle of several.
    place(Placed::What::title, nullptr, visual(x, mainTop + (top - m.titleLine) / 2, r.titleWidth, m.titleLine));
    place(Placed::What::subtitle, nullptr,
          visual(x + r.titleWidth + kBesideGap, mainTop + (top - subtitleHeight) / 2, std::max<qreal>(0, subtitleWidth),
                 subtitleHeight),
          r.subtitleMaxLines);
  }
  for (size_t i = 0; i < facts.size(); ++i) {
    const QRect& box = facts[i];
    placePart(r.facts[i], mainStart + box.x(), mainTop + top + kFactsTop + box.y(), box.width(), false);
  }
  // Worked out from the totals and not carried on from the texts, so that the trailing pieces
  // begin at the same place however short the texts are.
  x = kPadH + (r.statusColor.isValid() ? kDot + r.leadingGap : 0) + m.leadingWidth + std::max(0, textArea);
  if (!r.trailing.empty()) {
    x += r.trailingGap;
    if (r.trailingInColumns) {
      for (const ListPart& p : r.trailing) {
        const QSize s = partSize(p, rtl);
        placePart(p, x, centred(shownSize(p, rtl).height()), s.width(), false);
        x += s.width() + r.trailingGap;
      }
      // Takes back the gap added after the last column.
      x -= r.trailingGap;
    } else {
      int w = 0;
      int h = 0;
      for (const ListPart& p : r.trailing) {
        const QSize s = partSize(p, rtl);
        w = std::max(w, s.width());
        h += s.height() + (h > 0 ? r.trailingSpacing : 0);
      }
      // The stack is centred as a whole, which is why its height is added up before anything is
      // placed.
      int y = centred(h);
      for (const ListPart& p : r.trailing) {
        const QSize s = partSize(p, rtl);
        const bool end = (p.alignment & Qt::AlignTrailing) && !(p.alignment & Qt::AlignLeading);
        // An end-aligned piece is pushed to the far side of the stack's widest one.
        placePart(p, x, y, w, end);
        y += s.height() + r.trailingSpacing;
      }
      x += w;
    }
  }
  if (!r.actions.empty()) {
    x += r.trailingGap;
    for (const ListPart& p : r.actions) {
      const QSize s = partSize(p, rtl);
      placePart(p, x, centred(s.height()), s.width(), false);
      x += s.width() + r.actionSpacing;
    }
  }
  return out;
}

// Paints in layers: selection, press or hover, focus ring, dot, then the pieces on top. `box` has
// to be the row's own rect, in viewport coordinates.
void DenseListView::paintRow(QPainter& painter, int row, const QRect& box) const {
  const Layout layout = layoutOf(row, box.width());
  const DenseListRow& r = *layout.row;
  painter.save();
  // A shift by whole pixels, which lets paintKept go on copying its pictures.
  painter.translate(box.topLeft());
  const QRect local(0, 0, box.width(), box.height());
  const bool hoverable = r.tappable || r.highlightOnHover;
  if (r.selected) painter.fillRect(local, AppColors::withOpacity(AppColors::accent, 0.08));
  // The darker fill shows only while the pointer is still on the pressed row itself. Over a
  // control, or after sliding off it, the row shows at most its hover.
  if (hoverable && pressed_ == Stop{row, -1} && hovered_ == Stop{row, -1}) {
    painter.fillRect(local, AppColors::withOpacity(AppColors::textPrimary, 0.06));
  } else if (hoverable && hovered_.row == row) {
    painter.fillRect(local, AppColors::surfaceHover);
  }
  if (hasFocus() && current_ == Stop{row, -1} && r.tappable) {
    painter.setPen(QPen(AppColors::accent, 1.5));
    painter.setBrush(Qt::NoBrush);
    // Set in by 0.75, half of the pen's 1.5, so that the ring stays inside the row and is erased
    // when just this row repaints.
    painter.drawRect(QRectF(local).adjusted(0.75, 0.75, -0.75, -0.75));
  }
  if (r.statusColor.isValid()) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(r.statusColor);
    painter.drawEllipse(layout.dot);
  }
  const auto drawText = [&](const QString& text, const TextStyle& style, bool ltr, const QRectF& rect, int maxLines,
                            bool alignEnd) { ListPainting::drawText(painter, *this, text, style, ltr, rect, maxLines, alignEnd); };
  for (const Placed& item : layout.items) {
    switch (item.what) {
      case Placed::What::title:
        drawText(r.title, r.titleStyle, false, item.rect, 1, false);
        continue;
      case Placed::What::subtitle:
        drawText(r.subtitle, r.subtitleStyle, r.subtitleLeftToRight, item.rect, r.subtitleMaxLines, false);
        continue;
      case Placed::What::suffix:
        drawText(item.part->suffix, item.part->suffixStyle, false, item.rect, 1, false);
        continue;
      case Placed::What::part:
        break;
    }
    const ListPart& p = *item.part;
    const Stop self{row, item.control};
    // Texts and inert parts never show hover, press or focus of their own.
    const bool live = !p.inert && item.control >= 0;
    ListPainting::drawPart(painter, *this, p, item.rect,
                           {live && hovered_ == self, live && pressed_ == self && hovered_ == self,
                            live && hasFocus() && current_ == self},
                           images_);
  }
  painter.restore();
}

void DenseListView::paintEvent(QPaintEvent* event) {
  painted_ = {-1, -1};
  if (!model_ || model_->rowCount() == 0) return;
  const int width = viewWidth();
  layOut(width);
  // Done before any row is fetched for this paint, since the layouts used below point into built_.
  if (built_.size() > kBuiltKept) built_.clear();
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QRect exposed = event->rect();
  const int offset = verticalScrollBar()->value();
  const int n = model_->rowCount();
  const int top = exposed.top() + offset;
  // The first row that reaches into the exposed strip: for tops of 0, 41 and 72, a strip from 60
  // starts with row 1.
  int r = std::max(0, static_cast<int>(std::upper_bound(tops_.begin(), tops_.end(), top) - tops_.begin()) - 1);
  const int first = r;
  for (; r < n && tops_[static_cast<size_t>(r)] <= exposed.bottom() + offset; ++r) {
    const int rowTop = tops_[static_cast<size_t>(r)] - offset;
    const int height = tops_[static_cast<size_t>(r) + 1] - tops_[static_cast<size_t>(r)] - 1;
    paintRow(painter, r, QRect(0, rowTop, width, height));
    // Dividers lie between rows, so none is drawn under the last.
    if (r + 1 < n) painter.fillRect(QRect(0, rowTop + height, width, 1), AppColors::hairline);
  }
  // The first and last row painted by this event, which may be fewer than those in view; it stays
  // at -1 when none was.
  if (r > first) painted_ = {first, r - 1};
}

void DenseListView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A new size brings a new width, so this also lays the rows out again before the range is set.
  updateScrollBar();
}

void DenseListView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  // Makes up for the updates skipped while the view was hidden.
  updateScrollBar();
}

void DenseListView::scrollContentsBy(int, int) {
  // Under a pointer that stays still the rows move: the hover follows them.
  const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
  if (viewport()->rect().contains(at)) {
    const std::optional<PartHit> hit = hitAt(at);
    hovered_ = hit ? Stop{hit->row, hit->part} : Stop{};
  }
  // The rows are painted from the bar's value, so the viewport is drawn anew and its pixels are
  // not shifted.
  viewport()->update();
}

// Finds the control at a viewport point, or else the row around it. Dividers and the space below
// the rows give nothing.
std::optional<DenseListView::PartHit> DenseListView::hitAt(const QPoint& point) const {
  const int row = rowAt(point);
  if (row < 0) return std::nullopt;
  const QRect box = rowRect(row);
  const Layout layout = layoutOf(row, box.width());
  const QPointF local = point - box.topLeft();
  PartHit hit;
  hit.row = row;
  hit.key = layout.row->fullKey(layout.row->key);
  hit.rect = box;
  hit.text = layout.row->title;
  for (const Placed& item : layout.items) {
    if (!item.rect.contains(local)) continue;
    // Texts, badges and suffixes are no targets: over them the loop goes on and the answer stays
    // the row. A disabled control is still found, with `enabled` false, so callers have to look.
    if (item.what == Placed::What::part && item.part->isControl()) {
      hit.part = item.control;
      hit.kind = item.part->kind;
      hit.key = layout.row->fullKey(item.part->key);
      hit.text = item.part->kind == ListPartKind::button ? item.part->toolTip : item.part->text;
      hit.rect = item.rect.translated(box.topLeft()).toAlignedRect();
      hit.enabled = item.part->enabled;
      hit.checked = item.part->checked;
      return hit;
    }
  }
  return hit;
}

// Searches from the top and builds rows on the way until one matches, so it is slow on a long
// list.
std::optional<DenseListView::PartHit> DenseListView::findPart(const QString& key) const {
  if (!model_) return std::nullopt;
  const int n = model_->rowCount();
  for (int row = 0; row < n; ++row) {
    // A cheap test before the row is laid out; it relies on fullKey ending with the row's id.
    if (!key.endsWith(built(row).id)) continue;
    if (std::optional<PartHit> hit = findPart(row, key)) return hit;
  }
  return std::nullopt;
}

std::optional<DenseListView::PartHit> DenseListView::findPart(int row, const QString& key) const {
  if (!model_ || row < 0 || row >= model_->rowCount()) return std::nullopt;
  const DenseListRow& r = built(row);
  // Lays the list out, which layoutOf needs to have happened.
  const QRect box = rowRect(row);
  PartHit hit;
  hit.row = row;
  hit.rect = box;
  if (r.fullKey(r.key) == key) {
    hit.key = key;
    hit.text = r.title;
    return hit;
  }
  const Layout layout = layoutOf(row, box.width());
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (const Placed& item : layout.items) {
    QString itemKey;
    QString text;
    TextStyle style;
    bool ltr = false;
    switch (item.what) {
      case Placed::What::title:
        itemKey = r.fullKey(r.titleKey);
        text = r.title;
        style = r.titleStyle;
        break;
      case Placed::What::subtitle:
        itemKey = r.fullKey(r.subtitleKey);
        text = r.subtitle;
        style = r.subtitleStyle;
        ltr = r.subtitleLeftToRight;
        break;
      case Placed::What::suffix:
        itemKey = r.fullKey(item.part->suffixKey);
        text = item.part->suffix;
        style = item.part->suffixStyle;
        break;
      case Placed::What::part:
        itemKey = r.fullKey(item.part->key);
        text = item.part->kind == ListPartKind::button ? item.part->toolTip : item.part->text;
        style = item.part->style;
        ltr = item.part->leftToRight;
        break;
    }
    if (itemKey != key) continue;
    hit.key = key;
    hit.part = item.control;
    hit.kind = item.part && item.what == Placed::What::part ? item.part->kind : ListPartKind::text;
    hit.text = text;
    hit.rect = item.rect.translated(box.topLeft()).toAlignedRect();
    if (item.part && item.what == Placed::What::part) {
      hit.enabled = item.part->enabled;
      hit.checked = item.part->checked;
    }
    // Broken at the width and line limit it is drawn with, so `elided` tells what is seen on
    // screen.
    if (hit.kind == ListPartKind::text) (void)linesOf(text, style, ltr, rtl, item.rect.width(), item.maxLines, &hit.elided);
    return hit;
  }
  return std::nullopt;
}

// True means that the key was found, not that anything ran: a disabled part swallows the click.
bool DenseListView::clickPart(const QString& key) {
  std::optional<PartHit> hit = findPart(key);
  if (!hit) return false;
  scrollToRow(hit->row);
  // Asked again because scrolling has moved the rect the click is aimed at.
  hit = findPart(key);
  ListViews::click(viewport(), hit->rect.center());
  return true;
}

int DenseListView::controlCount(int row) const {
  int n = 0;
  forEachPart(built(row), [&](const ListPart& p) {
    if (p.isControl()) ++n;
  });
  return n;
}

bool DenseListView::isStop(int row) const { return built(row).tappable || controlCount(row) > 0; }

// The next place for the focus, across rows. Within a row the order is the row itself (-1) if it
// can be tapped, then its controls from 0; disabled controls are passed over. A tappable row with
// two controls goes -1, 0, 1, then on to the next row.
std::optional<DenseListView::Stop> DenseListView::nextStop(Stop from, bool forward) const {
  if (!model_) return std::nullopt;
  const int n = model_->rowCount();
  int row = from.row;
  int part = from.part;
  if (row < 0) {
    row = forward ? 0 : n - 1;
    // -2 stands before the row itself and the largest int after its last control, so both
    // directions enter a row at its outer edge without knowing its number of controls.
    part = forward ? -2 : std::numeric_limits<int>::max();
  }
  while (row >= 0 && row < n) {
    const DenseListRow& r = built(row);
    int controls = 0;
    std::vector<bool> enabled;
    forEachPart(r, [&](const ListPart& p) {
      if (!p.isControl()) return;
      ++controls;
      enabled.push_back(p.enabled);
    });
    if (forward) {
      for (int c = part + 1; c < controls; ++c) {
        if (c == -1 ? r.tappable : (c >= 0 && enabled[static_cast<size_t>(c)])) return Stop{row, c};
      }
      ++row;
      part = -2;
    } else {
      // Cut to the last control that exists, since `part` may be the largest int.
      for (int c = std::min(part - 1, controls - 1); c >= -1; --c) {
        if (c == -1 ? r.tappable : enabled[static_cast<size_t>(c)]) return Stop{row, c};
      }
      --row;
      part = std::numeric_limits<int>::max();
    }
    // Each step builds a row, so the search is given up after 2000 rows from where it began.
    if (std::abs(row - from.row) > 2000) break;  // a long run of rows without a stop
  }
  return std::nullopt;
}

void DenseListView::moveCurrent(Stop stop) {
  const int before = current_.row;
  // Set before the repaints below, so that the former row is drawn without its ring and the new
  // one with it.
  current_ = stop;
  scrollToRow(stop.row);
  updateRow(before);
  updateRow(stop.row);
}

void DenseListView::activate(Stop stop) {
  if (!model_ || stop.row < 0 || stop.row >= model_->rowCount()) return;
  // Copies: what runs may replace the rows.
  const DenseListRow r = built(stop.row);
  if (stop.part < 0) {
    if (!r.tappable) return;
    // Listeners hear of it first, then the row's own callback runs.
    emit rowActivated(stop.row, r.id);
    if (r.onTap) r.onTap();
    return;
  }
  const ListPart* part = controlOf(r, stop.part);
  if (!part || !part->enabled) return;
  const std::function<void()> run = part->onActivate;
  emit partActivated(stop.row, r.id, part->key);
  if (run) run();
}

void DenseListView::mouseMoveEvent(QMouseEvent* event) {
  const std::optional<PartHit> hit = hitAt(event->position().toPoint());
  Stop now = hit ? Stop{hit->row, hit->part} : Stop{};
  if (hit && hit->part < 0 && !built(hit->row).tappable) now.part = -1;
  // Repaints only when the pointer has crossed into another stop, and then just the row it left
  // and the one it entered.
  if (!(now == hovered_)) {
    const int before = hovered_.row;
    hovered_ = now;
    updateRow(before);
    updateRow(now.row);
  }
  const bool pointing = hit && ((hit->part >= 0 && hit->enabled) || (hit->part < 0 && built(hit->row).tappable));
  viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QAbstractScrollArea::mouseMoveEvent(event);
}

// Only remembers where the button went down; the action waits for the release at the same stop.
void DenseListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  const std::optional<PartHit> hit = hitAt(event->position().toPoint());
  pressed_ = {};
  if (hit && hit->part >= 0 && hit->enabled) pressed_ = {hit->row, hit->part};
  else if (hit && built(hit->row).tappable) pressed_ = {hit->row, -1};
  // Set here too, because a press can come without a move before it, as from ListViews::click.
  hovered_ = hit ? Stop{hit->row, hit->part} : Stop{};
  if (pressed_.row >= 0) current_ = pressed_;
  updateRow(pressed_.row);
  event->accept();
}

void DenseListView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
  const Stop was = pressed_;
  // Cleared before anything is activated, as that may replace the rows.
  pressed_ = {};
  updateRow(was.row);
  const std::optional<PartHit> hit = hitAt(event->position().toPoint());
  // Dragging away to another control or row before letting go cancels the click.
  if (was.row >= 0 && hit && hit->row == was.row && hit->part == was.part) activate(was);
  event->accept();
}

void DenseListView::leaveEvent(QEvent* event) {
  const int before = hovered_.row;
  hovered_ = {};
  updateRow(before);
  QAbstractScrollArea::leaveEvent(event);
}

void DenseListView::keyPressEvent(QKeyEvent* event) {
  if (!model_ || model_->rowCount() == 0) return QAbstractScrollArea::keyPressEvent(event);
  const int n = model_->rowCount();
  const auto rowStop = [this](int row) { return Stop{row, built(row).tappable ? -1 : (controlCount(row) > 0 ? 0 : -1)}; };
  const auto towards = [&](int row, bool down) -> std::optional<Stop> {
    // Looks on from `row` for one that can take focus, giving up after 2000, since each row asked
    // may have to be built.
    for (int r = row, tries = 0; r >= 0 && r < n && tries < 2000; r += down ? 1 : -1, ++tries) {
      if (isStop(r)) return rowStop(r);
    }
    return std::nullopt;
  };
  const int page = std::max(1, viewport()->height());
  std::optional<Stop> target;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (current_.row >= 0) {
        activate(current_);
        return;
      }
      break;
    case Qt::Key_Down: target = towards(current_.row + 1, true); break;
    // With no current row, Up starts at the first row, as Down does.
    case Qt::Key_Up: target = current_.row < 0 ? towards(0, true) : towards(current_.row - 1, false); break;
    case Qt::Key_Home: target = towards(0, true); break;
    case Qt::Key_End: target = towards(n - 1, false); break;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
      const bool down = event->key() == Qt::Key_PageDown;
      const QRect now = rowRect(std::max(0, current_.row));
      // The aim is kept within the viewport, so a page step first goes to the edge: in a view of
      // 400 with the current row centred at 100, Page Down looks at 399. If the row there is the
      // current one, or the point is on a divider, it moves ten rows instead.
      const int row = rowAt(QPoint(1, std::clamp(now.center().y() + (down ? page : -page), 0, page - 1)));
      const int to = row >= 0 && row != current_.row ? row : std::clamp(current_.row + (down ? 10 : -10), 0, n - 1);
      target = towards(to, down);
      break;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // Along the row's controls: towards the row's end is left in a right-to-left list.
      const bool forward = (event->key() == Qt::Key_Left) == (layoutDirection() == Qt::RightToLeft);
      const std::optional<Stop> next = nextStop(current_, forward);
      // Left and Right stay within the row; past its ends the key goes on to the base class.
      if (next && next->row == current_.row) target = next;
      break;
    }
    default: break;
  }
  if (target) {
    moveCurrent(*target);
    event->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void DenseListView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Keeps the stop from the last time if its row still exists. Otherwise Tab enters at the first
  // stop and Shift+Tab at the last.
  if (current_.row < 0 || !model_ || current_.row >= model_->rowCount()) {
    const bool back = event->reason() == Qt::BacktabFocusReason;
    if (const std::optional<Stop> first = nextStop({}, !back)) current_ = *first;
  }
  // Only arriving by Tab scrolls: after a click the row is under the pointer and should not move
  // away.
  if (current_.row >= 0 && (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)) {
    scrollToRow(current_.row);
  }
  updateRow(current_.row);
}

void DenseListView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  updateRow(current_.row);
}

// Tab walks through the stops inside the list first. When none is left in that direction, the base
// class moves the focus to another widget.
bool DenseListView::focusNextPrevChild(bool next) {
  if (hasFocus() && current_.row >= 0) {
    if (const std::optional<Stop> stop = nextStop(current_, next)) {
      moveCurrent(*stop);
      return true;
    }
  }
  return QAbstractScrollArea::focusNextPrevChild(next);
}

bool DenseListView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int row = rowAt(help->pos());
    QString tip;
    QRect area;
    if (row >= 0) {
      const QRect box = rowRect(row);
      const Layout layout = layoutOf(row, box.width());
      const DenseListRow& r = *layout.row;
      const bool rtl = layoutDirection() == Qt::RightToLeft;
      const QPointF local = help->pos() - box.topLeft();
      for (const Placed& item : layout.items) {
        if (!item.rect.contains(local)) continue;
        area = item.rect.translated(box.topLeft()).toAlignedRect();
        // A part's own tip wins over the tip for a cut text.
        if (item.what == Placed::What::part && !item.part->toolTip.isEmpty()) {
          tip = item.part->toolTip;
          break;
        }
        // A cut text shows its whole text.
        const QString text = item.what == Placed::What::title      ? r.title
                             : item.what == Placed::What::subtitle ? r.subtitle
                             : item.what == Placed::What::suffix   ? item.part->suffix
                             : item.part->kind == ListPartKind::text ? item.part->text
                                                                     : QString();
        const TextStyle style = item.what == Placed::What::title      ? r.titleStyle
                                : item.what == Placed::What::subtitle ? r.subtitleStyle
                                : item.what == Placed::What::suffix   ? item.part->suffixStyle
                                                                      : item.part->style;
        const bool ltr = item.what == Placed::What::subtitle ? r.subtitleLeftToRight
                         : item.what == Placed::What::part   ? item.part->leftToRight
                                                             : false;
        bool elided = false;
        // Tested at the width and line limit of the drawing, so a text shown whole gets no tip.
        if (!text.isEmpty()) (void)linesOf(text, style, ltr, rtl, item.rect.width(), item.maxLines, &elided);
        if (elided) tip = text;
        break;
      }
    }
    ListViews::showPartTip(help, tip, viewport(), area);
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void DenseListView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange) {
    // Measures depend on font and direction, so they are taken again. The shared width tables can
    // stay, as they are keyed by the font, and by direction where it matters.
    metrics_.assign(metrics_.size(), Metrics{});
    laidOutWidth_ = -1;
    viewport()->update();
  }
  QAbstractScrollArea::changeEvent(event);
}

}  // namespace orvanta
