#pragma once

#include "features/reports/presentation/widgets/report_page_content.h"
#include "features/reports/presentation/widgets/report_table_view.h"

#include <QFrame>
#include <QList>
#include <QStringList>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace orvanta {

class AppText;

// Paints `widget` as a white box with a thin border (#E3E0D9) and rounded corners.
void paintReportBox(QWidget* widget, qreal radius);

// The white panel every report table and chart stands in: a thin border, rounded corners, a bold
// one-line title (cut with an ellipsis) and a divider under it. Its height follows its width.
class ReportPanel : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kRadius = 6;

  [[nodiscard]] AppText* titleText() const { return title_; }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  ReportPanel(const QString& title, QWidget* parent);
  // The height the content takes at the panel's inner width.
  [[nodiscard]] virtual int contentHeightForWidth(int innerWidth) const = 0;
  [[nodiscard]] QVBoxLayout* column() const { return column_; }
  [[nodiscard]] int headerHeight() const;
  void paintEvent(QPaintEvent* event) override;

 private:
  AppText* title_;
  QWidget* titleBox_;
  QVBoxLayout* column_;
};

// A titled table of text cells (`ReportTable`): a ReportTableModel of its content drawn by a
// ReportTableView at the table's width, which is the panel's inner width but at least 110 per
// column (the table scrolls sideways when the panel is narrower). Its height is that of all its
// rows; the page around it scrolls. Without rows it shows "لا توجد بيانات في هذا التقرير".
//
// Keys: "report-table" (the panel), "report-table-scroll", "report-table-body" (the view),
// "report-table-empty".
class ReportTable : public ReportPanel {
  Q_OBJECT

 public:
  static constexpr int kMinColumnWidth = 110;

  explicit ReportTable(ReportTableContent content, QWidget* parent = nullptr);

  // See ReportTableModel.
  [[nodiscard]] static bool isNumericCell(const QString& text) { return ReportTableModel::isNumericCell(text); }
  [[nodiscard]] static bool isNumericColumn(const QList<QStringList>& rows, int column) {
    return ReportTableModel::isNumericColumn(rows, column);
  }

  [[nodiscard]] const ReportTableContent& content() const { return model_->content(); }
  [[nodiscard]] bool isNumericColumn(int column) const { return model_->isNumericColumn(column); }
  [[nodiscard]] ReportTableModel* model() const { return model_; }
  // Null without rows.
  [[nodiscard]] ReportTableView* view() const { return view_; }
  // What a cell shows; `row` -1 is the heading row. None outside the table or without rows.
  [[nodiscard]] std::optional<ReportTableView::Cell> cell(int row, int column) const;
  // The table's own width at the panel's current width, and whether it scrolls sideways.
  [[nodiscard]] int tableWidth() const;
  [[nodiscard]] bool scrollsSideways() const;

 protected:
  [[nodiscard]] int contentHeightForWidth(int innerWidth) const override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  [[nodiscard]] int minimumTableWidth() const;

  ReportTableModel* model_;
  QScrollArea* scroll_ = nullptr;
  ReportTableView* view_ = nullptr;
  QWidget* empty_ = nullptr;
};

// The bar of one chart row: a light track split into four by three grid lines, and the bar from
// the track's start edge over `fraction` of it.
class ReportBarTrack : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 14;

  explicit ReportBarTrack(double fraction, QWidget* parent = nullptr);
  [[nodiscard]] double fraction() const { return fraction_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double fraction_;
};

// A titled horizontal bar chart (`ReportChart`): per entry its label (124 wide, cut with an
// ellipsis, the whole label as tooltip), its bar track and its amount (116 wide, at the end, in
// "ج.م"). A bar covers amount ÷ largest amount of its track; amounts of 0 or less draw an empty
// track. Without entries it shows "لا توجد بيانات للرسم البياني".
//
// Keys: "report-chart" (the panel), "report-chart-empty", and per row "report-chart-row".
class ReportChart : public ReportPanel {
  Q_OBJECT

 public:
  static constexpr int kLabelWidth = 124;
  static constexpr int kAmountWidth = 116;
  static constexpr int kRowHeight = 28;

  explicit ReportChart(ReportChartContent content, QWidget* parent = nullptr);

  [[nodiscard]] const ReportChartContent& content() const { return content_; }
  // The largest amount as a real number; 0 without entries.
  [[nodiscard]] double maximumValue() const;
  // The part of the track that amount fills: amount ÷ maximum in 0..1, 0 when the maximum is not
  // above 0.
  [[nodiscard]] static double barFraction(int64_t amount, double maximum);
  [[nodiscard]] QList<ReportBarTrack*> tracks() const { return tracks_; }
  [[nodiscard]] QList<AppText*> labelTexts() const { return labels_; }

 protected:
  [[nodiscard]] int contentHeightForWidth(int innerWidth) const override;

 private:
  ReportChartContent content_;
  QList<ReportBarTrack*> tracks_;
  QList<AppText*> labels_;
  QWidget* body_ = nullptr;
};

// A box tinted with the caution colour holding one text: the cost-unavailable and the
// inventory-valuation notices. Keys: "report-cost-notice", "report-valuation-notice".
class ReportNotice : public QFrame {
  Q_OBJECT

 public:
  explicit ReportNotice(const QString& text, QWidget* parent = nullptr);
  [[nodiscard]] AppText* text() const { return text_; }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppText* text_;
};

}  // namespace orvanta
