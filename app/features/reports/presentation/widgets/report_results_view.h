#pragma once

#include "features/reports/presentation/cubit/reports_state.h"
#include "features/reports/presentation/widgets/report_page_content.h"

#include <QLayout>
#include <QList>
#include <QWidget>

namespace orvanta {

class StatStrip;

// Lays report panels out in reading order, 12 apart both ways, wrapping onto new lines. Below
// 760 of width every panel takes a line of its own; otherwise a panel added as wide takes the
// whole line and two other panels share one, each (width − 12) ÷ 2 wide.
class ReportPanelGridLayout : public QLayout {
 public:
  static constexpr int kGap = 12;
  static constexpr int kTwoColumnsFrom = 760;

  explicit ReportPanelGridLayout(QWidget* parent = nullptr);
  ~ReportPanelGridLayout() override;

  void addPanel(QWidget* panel, bool wide);
  // The panel's rectangle inside `width` (for tests and for callers that size themselves).
  [[nodiscard]] QList<QRect> geometriesForWidth(int width) const;

  void addItem(QLayoutItem* item) override;
  [[nodiscard]] int count() const override { return static_cast<int>(items_.size()); }
  [[nodiscard]] QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  [[nodiscard]] Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSize() const override;

 private:
  QList<QLayoutItem*> items_;
  QList<bool> wide_;
};

// The result of the selected kind (`ReportResultsView`): its headline figures, 12 below them its
// panels in a ReportPanelGridLayout; or, while that kind has no result, the invitation "اختر نوع
// التقرير والفترة". `compact` puts the headline figures two to a row.
//
// Keys: "report-results-view", "report-initial-view", "report-headline", "report-panels".
class ReportResultsView : public QWidget {
  Q_OBJECT

 public:
  explicit ReportResultsView(const ReportsState& state, bool compact = false, QWidget* parent = nullptr,
                             const EditionKinds& kinds = {});

  [[nodiscard]] bool showsInitialView() const { return grid_ == nullptr; }
  [[nodiscard]] StatStrip* headline() const { return headline_; }
  [[nodiscard]] ReportPanelGridLayout* grid() const { return grid_; }
  [[nodiscard]] QList<QWidget*> panels() const { return panels_; }

 private:
  StatStrip* headline_ = nullptr;
  ReportPanelGridLayout* grid_ = nullptr;
  QList<QWidget*> panels_;
};

}  // namespace orvanta
