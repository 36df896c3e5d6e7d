#pragma once

#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/status_badge.h"

#include <QAbstractListModel>
#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>

class QPainter;

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class QHelpEvent;
class QPainter;

namespace orvanta {

// One painted piece of a list row: a text, a status badge, an icon button, a text button (the
// kit's text-only button), a check box or a product thumbnail. `key` is the piece's stable key less the row's id: the whole key (what a
// widget's objectName was) is `key + row.id`, so a row built for each paint allocates no key.
enum class ListPartKind { text, badge, button, textButton, check, thumbnail };

struct ListPart {
  ListPartKind kind = ListPartKind::text;
  QString key;
  QString text;  // the text, the badge's, the text button's or the check box's label, the thumbnail's product name
  TextStyle style = AppTextStyles::body();
  bool leftToRight = false;  // figures, codes: laid out left to right (figure() adds tabular figures)
  // A second text right after the first, 4 apart (a quantity's unit), with its own key and style.
  QString suffix;
  QString suffixKey;
  TextStyle suffixStyle = AppTextStyles::captionMuted();
  Qt::Alignment alignment = Qt::AlignLeading;  // inside its column: its start or, trailing, its end
  StatusTone tone = StatusTone::neutral;       // badge
  bool dot = false;                            // badge led by a dot
  AppIcon icon{};                              // button
  QColor color{};                              // button's icon (secondary text when invalid)
  int size = 0;     // button: its icon (20 when 0); thumbnail: its side (40 when 0)
  int side = 0;     // button: its square (icon + 12 when 0)
  int width = 0;    // a column of this width holds it (0: as wide as it is)
  QString toolTip;  // button: also its accessible name
  bool checked = false;
  bool enabled = true;
  bool inert = false;  // a button drawn as a marker: not pressed, not focused
  std::optional<QString> image;  // thumbnail: its picture's source
  std::function<void()> onActivate{};

  [[nodiscard]] static ListPart label(QString key, QString text, TextStyle style = AppTextStyles::body(), int width = 0);
  [[nodiscard]] static ListPart figure(QString key, QString text, TextStyle style = AppTextStyles::body());
  [[nodiscard]] static ListPart badge(QString key, QString label, StatusTone tone, bool dot = false);
  [[nodiscard]] static ListPart button(QString key, AppIcon icon, QString toolTip, int iconSize = 20, int side = 0);
  [[nodiscard]] static ListPart textButton(QString key, QString label);
  [[nodiscard]] static ListPart check(QString key, QString label, bool checked);
  [[nodiscard]] static ListPart thumbnail(QString key, QString name, std::optional<QString> image, int size = 40);

  [[nodiscard]] bool isControl() const {
    return (kind == ListPartKind::button && !inert) || kind == ListPartKind::textButton || kind == ListPartKind::check;
  }
};

// The data of one list row, laid out as the kit's dense row: status dot, leading pieces, title,
// subtitle (beside the title at titleWidth, under it, or kept whole: beside while every row of the
// list shows it whole there, else under the title in every row), a wrapping line of facts under
// the title, the trailing pieces (a column, or a row of fixed columns), and the action controls.
struct DenseListRow {
  enum class Subtitle { beside, under, keepWhole };

  QString id;         // the row's identity (a product's id); every key of the row ends with it
  QString key;        // the row's key less its id ("product-row-")
  QColor statusColor; // invalid: no dot
  std::vector<ListPart> leading;
  QString title;
  TextStyle titleStyle = AppTextStyles::bodyStrong();
  QString titleKey;  // less the id
  QString subtitle;
  TextStyle subtitleStyle = AppTextStyles::captionMuted();
  bool subtitleLeftToRight = false;
  QString subtitleKey;  // less the id
  Subtitle subtitlePlacement = Subtitle::beside;
  int titleWidth = 120;
  int subtitleMaxLines = 1;
  std::vector<ListPart> facts;  // under the leading pieces and the texts, wrapping, 10 apart
  std::vector<ListPart> trailing;
  bool trailingInColumns = false;  // side by side (a table's columns) rather than one over another
  int trailingSpacing = 0;
  std::vector<ListPart> actions;
  int actionsWidth = 0;  // a column of this width holds them (0: as wide as they are)
  int actionSpacing = 2;
  int titleMaxLines = 1;  // a card's title may take more lines; a row's takes one
  int padding = 8;      // above and below
  int leadingGap = 8;   // after the dot and each leading piece
  int trailingGap = 8;  // before the trailing pieces, between columns, before the actions
  bool tappable = false;
  bool highlightOnHover = false;  // lit under the pointer though it is not tappable itself
  bool selected = false;
  std::function<void()> onTap{};

  [[nodiscard]] QString fullKey(const QString& partKey) const { return partKey.isEmpty() ? QString() : partKey + id; }
};

// The rows of a list, held or built on demand: setRows keeps them; setSource keeps only a count and
// a function that builds row i when the view needs it (the rows in view, and each row once when
// the heights are worked out), so a list of 50,000 products holds its products and no row. A
// change of some rows is rowsChanged (dataChanged of those rows only); anything else is a reset.
class DenseListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit DenseListModel(QObject* parent = nullptr);

  void setRows(std::vector<DenseListRow> rows);
  void setSource(int count, std::function<DenseListRow(int)> source);
  // Rows whose data changed (their count stays); a held row is replaced with `row`.
  void setRow(int row, DenseListRow data);
  void rowsChanged(const std::vector<int>& rows);
  // Every row takes the same height at any width (no wrapping text, the same pieces): the view
  // measures one row instead of each.
  void setUniformRowHeights(bool on) { uniform_ = on; }
  [[nodiscard]] bool uniformRowHeights() const { return uniform_; }

  [[nodiscard]] DenseListRow row(int index) const;
  // The first row whose id is `id`, or -1 (builds rows one by one: for tests and rare look-ups).
  [[nodiscard]] int indexOfId(const QString& id) const;

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::vector<DenseListRow> rows_;
  int count_ = 0;
  std::function<DenseListRow(int)> source_;
  bool uniform_ = false;
};

// Small pictures of painted rows and cards, decoded once at their shown size and kept for the
// ones shown lately; a picture from the web arrives later and `arrived` asks for a repaint.
class ListImageCache : public QObject {
  Q_OBJECT

 public:
  explicit ListImageCache(QObject* parent = nullptr);
  // Null until loaded (or when it cannot be had: the placeholder shows).
  [[nodiscard]] QImage image(const QString& source, int decodeSize);

 signals:
  void arrived();

 private:
  struct Entry {
    QImage image;
    quint64 used = 0;
    bool pending = false;
  };
  QHash<QString, Entry> entries_;
  quint64 clock_ = 0;
};

// Draws the look of the kit's product thumbnail (6-unit corners, a thin border, the shopping-bag
// placeholder at half the size while `picture` is null) in `frame`, wherever it is painted.
void paintProductThumbnail(QPainter& painter, const QRectF& frame, const QImage& picture);

// The kit's painting of list pieces, shared by its list and its card grid: a text's one-line
// width, a piece's size, a text drawn as the kit's text widget draws it (ambient start, cut with an
// ellipsis on its last allowed line) and a piece drawn as its widget would be.
namespace ListPainting {
[[nodiscard]] qreal textWidth(const QString& text, const TextStyle& style, bool leftToRight, bool rtlView);
[[nodiscard]] QSize partSize(const ListPart& part, bool rtlView);
// Whether `text` is cut at `width` under `maxLines`.
[[nodiscard]] bool isCut(const QString& text, const TextStyle& style, bool leftToRight, bool rtlView, qreal width,
                         int maxLines);
void drawText(QPainter& painter, const QWidget& owner, const QString& text, const TextStyle& style, bool leftToRight,
              const QRectF& rect, int maxLines, bool alignEnd);
struct Look {
  bool hovered = false;
  bool down = false;
  bool focused = false;
};
void drawPart(QPainter& painter, const QWidget& owner, const ListPart& part, const QRectF& rect, Look look,
              ListImageCache* images);
// AppTheme::paintFrame's frame, copied from a picture of it kept per size and colours where the
// painter stands on whole device pixels (the same pixels), else drawn: a grid paints many alike.
void drawFrame(QPainter& painter, const QRectF& rect, qreal radius, const ControlColors& colors);
}  // namespace ListPainting

// What the kit's list and card grid share besides their painting.
namespace ListViews {
// Sets `view` up as the kit's painted list or grid: no frame, a vertical scroll bar as it needs
// one, the pointer followed over its viewport, nothing filled behind it, no focus of its own (a
// list whose rows take focus asks for it) and the height it is given; a picture of `images` that
// arrives repaints it.
void setUp(QAbstractScrollArea* view, ListImageCache* images);
// Makes `view` follow `model` (see follow) in place of the model `current` names, and resets it.
void attach(QAbstractScrollArea* view, QPointer<DenseListModel>& current,
            std::vector<QMetaObject::Connection>& connections, DenseListModel* model,
            const std::function<void()>& reset, const std::function<void(int, int)>& changed);
// Connects `model`'s signals to `view`: a reset, a row count or layout change, or its end, to
// `reset`; a change of rows to `changed` (the first and last row).
[[nodiscard]] std::vector<QMetaObject::Connection> follow(QObject* view, DenseListModel* model,
                                                          std::function<void()> reset,
                                                          std::function<void(int, int)> changed);
// A left click at `at` of `viewport`, as the pointer gives it.
void click(QWidget* viewport, QPoint at);
// Answers a tooltip request over a painted part: `tip` over `area` of `viewport`, or, with no tip,
// hides any shown one and leaves the request to the widgets below.
void showPartTip(QHelpEvent* help, const QString& tip, QWidget* viewport, const QRect& area);
}  // namespace ListViews

// Paints a DenseListModel's rows as the kit's dense rows, only those in view: each row's height is
// worked out once per row and width (a bound from its characters' advances settles most texts
// without shaping them), and a paint builds and lays out the rows it draws. A thin divider parts
// the rows. Right to left as its layout direction says.
//
// Sizing::fill: it fills its height and scrolls. Sizing::shrinkWrap (inside a page that scrolls):
// as tall as its rows up to maximumListHeight, and it scrolls inside past that, so a long history
// inside a profile stays a screen tall and the page around it keeps scrolling (a wheel at its end
// goes on to the page).
//
// Tap, hover, focus and keyboard as the dense row: a tappable row highlights under the pointer and
// runs onTap (and rowActivated) on a click or Return, Enter or Space; the buttons and check boxes
// of a row are focus stops too (Tab and Backtab walk the rows' stops, Up and Down, Page Up and Page
// Down, Home and End move between rows), and a click or Return on one runs its onActivate (and
// partActivated). A tooltip shows a button's and a cut text's whole text.
class DenseListView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  enum class Sizing { fill, shrinkWrap };

  // Where a piece of a row was laid out: its row, whole key, kind, text and box in the viewport.
  struct PartHit {
    int row = -1;
    int part = -1;  // the index of the row's control (focus order), -1 for a text or a badge
    QString key;
    ListPartKind kind = ListPartKind::text;
    QString text;
    QRect rect;
    bool checked = false;
    bool enabled = true;
    bool elided = false;
  };

  explicit DenseListView(Sizing sizing = Sizing::fill, QWidget* parent = nullptr);
  ~DenseListView() override;

  void setModel(DenseListModel* model);
  [[nodiscard]] DenseListModel* model() const { return model_; }
  [[nodiscard]] Sizing sizing() const { return sizing_; }
  void setMaximumListHeight(int height);
  [[nodiscard]] int maximumListHeight() const { return maxHeight_; }

  // Rows, in viewport coordinates (the scroll offset taken off).
  [[nodiscard]] int rowAt(const QPoint& point) const;
  [[nodiscard]] QRect rowRect(int row) const;
  [[nodiscard]] int contentHeight() const;
  void scrollToRow(int row);
  // The row keyboard and focus are on (-1: none) and its focused control (-1: the row itself).
  [[nodiscard]] int currentRow() const { return current_.row; }
  [[nodiscard]] int currentPart() const { return current_.part; }
  void setCurrentRow(int row);
  // The first and last rows the last paint drew, (-1, -1) for none; and how many row builds the
  // view asked of its model since the model was set (a change should cost its own rows only).
  [[nodiscard]] std::pair<int, int> paintedRows() const { return painted_; }
  [[nodiscard]] qint64 rowBuilds() const { return builds_; }
  // Every row keeps its subtitle whole under its title at the current width.
  [[nodiscard]] bool subtitlesUnder() const;

  // The piece keyed `key` (a row's key, a part's, its title's or subtitle's, all with the id),
  // laid out at the current width; none when no row holds it.
  [[nodiscard]] std::optional<PartHit> findPart(const QString& key) const;
  // The same inside one row (what a handler of partActivated asks: where the pressed part is).
  [[nodiscard]] std::optional<PartHit> findPart(int row, const QString& key) const;
  // Clicks the piece keyed `key` as the pointer would (its row scrolled into view first).
  bool clickPart(const QString& key);

  [[nodiscard]] bool hasHeightForWidth() const override { return sizing_ == Sizing::shrinkWrap; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 signals:
  void rowActivated(int row, const QString& id);
  void partActivated(int row, const QString& id, const QString& partKey);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  bool viewportEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  struct Stop {
    int row = -1;
    int part = -1;
    friend bool operator==(const Stop&, const Stop&) = default;
  };
  struct Placed;
  struct Layout;
  struct Metrics;

  void modelReset();
  void rowsChanged(int first, int last);
  [[nodiscard]] const DenseListRow& built(int row) const;
  [[nodiscard]] Metrics& metricsOf(int row) const;
  [[nodiscard]] int rowHeight(int row, int width) const;
  void layOut(int width) const;
  [[nodiscard]] bool decideUnder(int width) const;
  [[nodiscard]] Layout layoutOf(int row, int width) const;
  [[nodiscard]] int viewWidth() const;
  void updateScrollBar();
  void paintRow(QPainter& painter, int row, const QRect& box) const;
  [[nodiscard]] std::optional<PartHit> hitAt(const QPoint& point) const;
  void activate(Stop stop);
  void moveCurrent(Stop stop);
  [[nodiscard]] int controlCount(int row) const;
  [[nodiscard]] bool isStop(int row) const;
  [[nodiscard]] std::optional<Stop> nextStop(Stop from, bool forward) const;
  void updateRow(int row);

  Sizing sizing_;
  int maxHeight_ = 560;
  QPointer<DenseListModel> model_;
  std::vector<QMetaObject::Connection> connections_;
  // Rows built for the paints and hit tests of late, by row; cleared when it grows past a screen.
  mutable std::unordered_map<int, DenseListRow> built_;
  mutable std::vector<Metrics> metrics_;
  mutable int laidOutWidth_ = -1;
  mutable bool under_ = false;
  mutable std::vector<int> tops_;  // the top of each row, and the end
  mutable qint64 builds_ = 0;
  Stop current_;
  Stop hovered_;
  Stop pressed_;
  std::pair<int, int> painted_{-1, -1};
  ListImageCache* images_;
};

}  // namespace orvanta
