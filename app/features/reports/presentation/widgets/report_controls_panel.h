#pragma once

#include "core/utils/date_preset.h"
#include "core/utils/date_time.h"
#include "features/reports/presentation/cubit/reports_state.h"

#include <QFrame>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <optional>

class QBoxLayout;

namespace orvanta {

class ActionPill;
class AppButton;
class AppDialog;
class AppSegmentedControl;

// A strip that shows its content at its natural width and scrolls sideways when narrower.
class SidewaysStrip : public QScrollArea {
  Q_OBJECT

 public:
  explicit SidewaysStrip(QWidget* content, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool scrollsSideways() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitHeight();
};

// The "من" / "إلى" pair (`DateRangePicker`) in one bordered box. A button shows its date, or
// "اختر" without one; a tap opens the date-picker dialog (1 January 2020 to today, on the
// button's date or today) and hands the picked day's local midnight to that button's callback.
// It does not stop an end before the start: the report refuses that period.
//
// Keys: "reports-date-start", "reports-date-end", and while picking "reports-date-picker" with
// its "reports-date-calendar".
class DateRangePicker : public QFrame {
  Q_OBJECT

 public:
  DateRangePicker(std::optional<DateTime> start, std::optional<DateTime> end,
                  std::function<void(const DateTime&)> onStart, std::function<void(const DateTime&)> onEnd,
                  std::function<DateTime()> now, QWidget* parent = nullptr);

  [[nodiscard]] AppButton* startButton() const { return startButton_; }
  [[nodiscard]] AppButton* endButton() const { return endButton_; }
  // Opens the dialog of one button; it answers through that button's callback.
  AppDialog* selectDate(bool start);

  // "من ٢٠٢٤/٠٥/٠١" or "من اختر"; the date isolated left to right.
  [[nodiscard]] static QString buttonText(const QString& label, const std::optional<DateTime>& date);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<DateTime> start_;
  std::optional<DateTime> end_;
  std::function<void(const DateTime&)> onStart_;
  std::function<void(const DateTime&)> onEnd_;
  std::function<DateTime()> now_;
  AppButton* startButton_;
  AppButton* endButton_;
};

struct ReportControlsOptions {
  ReportTypeFilter kind = ReportTypeFilter::sessions;  // the effective kind
  bool retail = false;                                 // leaves the sessions kind out
  std::function<void(ReportTypeFilter)> onKind;
  DatePreset preset = DatePreset::last30Days;
  std::function<void(DatePreset)> onPreset;
  std::optional<DateTime> start;
  std::optional<DateTime> end;
  std::function<void(const DateTime&)> onStart;
  std::function<void(const DateTime&)> onEnd;
  std::function<DateTime()> now;
  bool isLoading = false;
  bool hasResult = false;
  std::function<void()> onGenerate;
  std::function<void()> onExportPdf;
  std::function<void()> onExportExcel;
};

// The bordered control panel of the reports screen (`ReportControlsPanel`): the kind selector,
// under a divider the period selector (and the date range picker while the preset is custom),
// and the actions "توليد التقرير", "PDF" and "Excel". From 900 wide the period controls and the
// actions share one row; narrower, the actions come on their own line at the end.
//
// Keys: "reports-controls", "reports-kind-selector", "reports-period-selector",
// "reports-date-range", "reports-generate", "reports-export-pdf", "reports-export-excel".
class ReportControlsPanel : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kOneRowFrom = 900;

  explicit ReportControlsPanel(ReportControlsOptions options, QWidget* parent = nullptr);

  [[nodiscard]] AppSegmentedControl* kindSelector() const { return kinds_; }
  [[nodiscard]] AppSegmentedControl* periodSelector() const { return periods_; }
  [[nodiscard]] DateRangePicker* dateRangePicker() const { return picker_; }
  [[nodiscard]] ActionPill* generateButton() const { return generate_; }
  [[nodiscard]] ActionPill* pdfButton() const { return pdf_; }
  [[nodiscard]] ActionPill* excelButton() const { return excel_; }
  // Whether the actions stand beside the period controls.
  [[nodiscard]] bool actionsBesidePeriod() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(bool oneRow);

  AppSegmentedControl* kinds_ = nullptr;
  AppSegmentedControl* periods_ = nullptr;
  DateRangePicker* picker_ = nullptr;
  ActionPill* generate_ = nullptr;
  ActionPill* pdf_ = nullptr;
  ActionPill* excel_ = nullptr;
  QWidget* period_ = nullptr;
  QWidget* actions_ = nullptr;
  QBoxLayout* lower_ = nullptr;
  std::optional<bool> oneRow_;
};

}  // namespace orvanta
