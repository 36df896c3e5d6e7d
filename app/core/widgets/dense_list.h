#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

class QVBoxLayout;
class QScrollArea;

namespace orvanta {

class AppText;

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
};

// One dense row: status dot, leading control, title (fixed to titleWidth when a subtitle
// follows), subtitle, trailing control and action. With onTap the whole row is clickable.
class DenseRow : public QWidget {
  Q_OBJECT

 public:
  explicit DenseRow(DenseRowOptions options, QWidget* parent = nullptr);
  [[nodiscard]] AppText* titleText() const { return title_; }
  [[nodiscard]] AppText* subtitleText() const { return subtitle_; }
  [[nodiscard]] bool isTappable() const { return static_cast<bool>(onTap_); }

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
  std::function<void()> onTap_;
  bool hovered_ = false;
  bool pressed_ = false;
};

// A white bordered panel of rows with an optional header: a title with `headerTrailing` at its
// end, or, without a title, `headerTrailing` across the whole header (column titles).
// `Sizing::fill` (a bounded height): the panel fills it and the rows scroll; `Sizing::shrinkWrap`
// (inside a page that scrolls): the panel is as tall as its rows. Without rows it shows `emptyState`, by default an EmptyState
// "لا توجد بيانات".
class DenseListPanel : public QWidget {
  Q_OBJECT

 public:
  enum class Sizing { fill, shrinkWrap };

  explicit DenseListPanel(const QString& title = {}, QWidget* headerTrailing = nullptr,
                          Sizing sizing = Sizing::fill, QWidget* parent = nullptr);

  // Replaces the rows (the panel takes ownership).
  void setRows(const QList<QWidget*>& rows);
  void setEmptyState(QWidget* emptyState);
  [[nodiscard]] int rowCount() const { return static_cast<int>(rows_.size()); }
  [[nodiscard]] QList<QWidget*> rows() const { return rows_; }
  [[nodiscard]] bool hasHeader() const { return header_ != nullptr; }
  [[nodiscard]] bool headerLineVisible() const;
  [[nodiscard]] QWidget* emptyStateWidget() const { return emptyState_; }
  [[nodiscard]] Sizing sizing() const { return sizing_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  Sizing sizing_;
  QWidget* header_ = nullptr;
  QWidget* headerLine_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
  QList<QWidget*> rows_;
  QWidget* emptyState_ = nullptr;
  bool customEmpty_ = false;
};

}  // namespace orvanta
