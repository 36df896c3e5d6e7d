#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

class QScrollArea;

namespace orvanta {

class AppText;

struct StatStripItem {
  QString label{};
  QString value{};
  QString caption{};
  QColor valueColor{};  // invalid: textPrimary
};

// A white strip of figure cells sharing its width. With `maxPerRow` (at least 1 and fewer than
// the items) the cells wrap into rows of that many; otherwise one row that scrolls sideways and
// is at least 140 units per item wide.
class StatStrip : public QWidget {
  Q_OBJECT

 public:
  explicit StatStrip(QList<StatStripItem> items, std::optional<int> maxPerRow = std::nullopt,
                     QWidget* parent = nullptr);

  [[nodiscard]] int rowCount() const { return static_cast<int>(rows_.size()); }
  [[nodiscard]] int cellCountInRow(int row) const;
  [[nodiscard]] bool scrollsSideways() const { return scrolls_; }
  // The width of the single scrolling row's content at the strip's current width.
  [[nodiscard]] int contentWidth() const;
  [[nodiscard]] QList<QWidget*> cells() const { return cells_; }

  static constexpr int kMinCellWidth = 140;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QList<StatStripItem> items_;
  QList<QList<QWidget*>> rows_;
  QList<QWidget*> cells_;
  bool scrolls_ = false;
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
};

}  // namespace orvanta
