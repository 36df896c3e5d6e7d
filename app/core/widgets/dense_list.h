#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;
class QScrollArea;

namespace orvanta {

class AppText;
class DenseListModel;
class DenseListView;

struct DenseRowOptions {
  QString title{};  // required
  QString subtitle{};
  QColor statusColor{};  // invalid: no status dot
  QWidget* leading = nullptr;
  QWidget* trailing = nullptr;
  QWidget* action = nullptr;
  int titleWidth = 120;
  int subtitleMaxLines = 1;
  std::function<void()> onTap{};
  // The subtitle's words (a phone, a reference, an amount) are never cut: where the subtitle does
  // not show whole beside the title at titleWidth, or the title would be cut there, the subtitle
  // goes under the title across the row; a title still too wide is cut, its whole text its
  // tooltip. A DenseListPanel arranges all such rows of its list alike: under the title when any
  // of them needs it.
  bool keepSubtitleWhole = false;
};

class DenseRowTexts;

// One dense row: status dot, leading control, title (fixed to titleWidth when a subtitle
// follows, unless the subtitle is kept whole under it), subtitle, trailing control and action.
// With onTap the whole row is clickable.
class DenseRow : public QWidget {
  Q_OBJECT

 public:
  explicit DenseRow(DenseRowOptions options, QWidget* parent = nullptr);
  [[nodiscard]] AppText* titleText() const { return title_; }
  [[nodiscard]] AppText* subtitleText() const { return subtitle_; }
  [[nodiscard]] bool isTappable() const { return static_cast<bool>(onTap_); }

  // Of a row whose subtitle is kept whole: whether the subtitle shows whole beside the title when
  // the row is `width` wide (always true of other rows); the arrangement its list chooses for it
  // (none: its own); and whether the subtitle is under the title now.
  [[nodiscard]] bool subtitleFitsBesideAt(int width) const;
  void setSubtitleUnder(std::optional<bool> under);
  [[nodiscard]] bool isSubtitleUnder() const;

 signals:
  void tapped();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  AppText* title_ = nullptr;
  AppText* subtitle_ = nullptr;
  DenseRowTexts* texts_ = nullptr;
  std::function<void()> onTap_;
  bool hovered_ = false;
  bool pressed_ = false;
};

// A white bordered panel of rows with an optional header: a title with `headerTrailing` at its
// end, or, without a title, `headerTrailing` across the whole header (column titles).
// `Sizing::fill` (a bounded height): the panel fills it and the rows scroll; `Sizing::shrinkWrap`
// (inside a page that scrolls): the panel is as tall as its rows. Without rows it shows `emptyState`, by default an EmptyState
// "لا توجد بيانات".
//
// A list whose length grows with the data gives the panel a model instead of rows (setModel): the
// panel then shows the model's rows through a DenseListView, which paints only the rows in view,
// and its empty state while the model has none.
class DenseListPanel : public QWidget {
  Q_OBJECT

 public:
  enum class Sizing { fill, shrinkWrap };

  explicit DenseListPanel(const QString& title = {}, QWidget* headerTrailing = nullptr,
                          Sizing sizing = Sizing::fill, QWidget* parent = nullptr);

  // Replaces the rows (the panel takes ownership).
  void setRows(const QList<QWidget*>& rows);
  void setEmptyState(QWidget* emptyState);
  // Shows `model`'s rows painted (the panel does not own the model). Returns the view.
  DenseListView* setModel(DenseListModel* model);
  [[nodiscard]] DenseListView* view() const { return view_; }
  [[nodiscard]] int rowCount() const;
  [[nodiscard]] QList<QWidget*> rows() const { return rows_; }
  [[nodiscard]] bool hasHeader() const { return header_ != nullptr; }
  [[nodiscard]] bool headerLineVisible() const;
  [[nodiscard]] QWidget* emptyStateWidget() const { return emptyState_; }
  [[nodiscard]] Sizing sizing() const { return sizing_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  // Rows that keep their subtitle whole: all beside their titles, or all under them.
  void arrangeRows();
  Sizing sizing_;
  QWidget* header_ = nullptr;
  QWidget* headerLine_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
  QList<QWidget*> rows_;
  QWidget* emptyState_ = nullptr;
  bool customEmpty_ = false;
  DenseListView* view_ = nullptr;
};

}  // namespace orvanta
