#pragma once

#include <QLayout>
#include <QList>
#include <QWidget>  // QWIDGETSIZE_MAX

namespace orvanta {

// Lays its items out in rows that wrap, in the reading direction, `spacing` apart both ways.
// Each row is aligned to the start edge or centred.
class FlowLayout : public QLayout {
 public:
  enum class RowAlignment { start, center };

  explicit FlowLayout(QWidget* parent = nullptr, int spacing = 8, RowAlignment alignment = RowAlignment::start);
  ~FlowLayout() override;

  void setMaximumWidth(int width) { maxWidth_ = width; }

  void addItem(QLayoutItem* item) override;
  [[nodiscard]] int count() const override { return static_cast<int>(items_.size()); }
  [[nodiscard]] QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSize() const override;

  // Number of rows the items take at `width` (for tests and for callers that size themselves).
  [[nodiscard]] int rowCountForWidth(int width) const;

 private:
  int doLayout(const QRect& rect, bool apply, int* rows = nullptr) const;
  QList<QLayoutItem*> items_;
  int gap_;
  RowAlignment alignment_;
  int maxWidth_ = QWIDGETSIZE_MAX;
};

}  // namespace orvanta
