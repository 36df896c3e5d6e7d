#pragma once

#include "core/utils/date_preset.h"
#include "core/utils/date_time.h"
#include "core/widgets/app_screen.h"
#include "features/reports/presentation/cubit/reports_state.h"

#include <QFuture>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace orvanta {

class AppRouter;
class ReportControlsPanel;
class ReportsCubit;

// The reports page ("/reports"): pick a kind and a period, generate, read the result, export
// it as a PDF or Excel file. The page owns the period (preset and dates, the last 30 days up to
// the moment it opened); its state holder owns the kind, the results, the loading flag and the
// error. Inside the retail shell the sessions kind is left out (a selected sessions counts as
// sales). Nothing is generated until the user asks.
//
// The result view of a kind is kept while that kind's result stays the same: an export, a redraw
// or a switch to another kind and back shows the view already made, at the place it was scrolled
// to, instead of making it again.
//
// Keys: "reports-screen", "reports-results", "reports-error", "reports-loading", and those of
// ReportControlsPanel and ReportResultsView.
class ReportsScreen : public AppScreen {
  Q_OBJECT

 public:
  static constexpr int kCompactBelow = 1000;  // headline figures two to a row
  static constexpr int kSuccessMessageMs = 5000;

  // `userId` is the signed-in user's (none: generating and exporting do nothing); `leading` the
  // page's back or menu control, or none; `now` the clock (the system's when empty).
  ReportsScreen(std::shared_ptr<ReportsCubit> cubit, std::optional<QString> userId, QWidget* leading = nullptr,
                std::function<DateTime()> now = {}, QWidget* parent = nullptr);
  ~ReportsScreen() override;

  [[nodiscard]] ReportsCubit& cubit() const { return *cubit_; }
  [[nodiscard]] DatePreset selectedPreset() const { return preset_; }
  [[nodiscard]] const DateTime& startDate() const { return start_; }
  [[nodiscard]] const DateTime& endDate() const { return end_; }
  // The selected kind, with sessions counted as sales inside the retail shell.
  [[nodiscard]] ReportTypeFilter effectiveReportType() const;
  [[nodiscard]] bool isRetail() const;
  [[nodiscard]] ReportControlsPanel* controls() const { return controls_; }
  // "المبيعات · ٢٠٢٤/٠٥/٠١ – ٢٠٢٤/٠٥/٣١", the period isolated left to right.
  [[nodiscard]] QString metaText() const;

  void applyPreset(DatePreset preset);
  void setStartDate(const DateTime& date);
  void setEndDate(const DateTime& date);
  // Generates the effective kind for the page's period; nothing without a user.
  void generateReport();
  // Exports the shown result; answers whether a file was written (false without a user).
  QFuture<bool> exportReport(bool pdf);

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The result view of one kind, made for that kind's result (and period) at one width step.
  struct KeptResult {
    ReportsState result;
    bool compact = false;
    QPointer<QWidget> view;
    int scroll = 0;
  };

  void render() override;
  void buildPage();
  void showControls();
  void showResults();
  // Puts `next` in the results zone in place of what it showed: a kept view is hidden (its scroll
  // position kept), anything else deleted.
  void putResults(QWidget* next, bool kept);
  void keepRetailKind();

  std::shared_ptr<ReportsCubit> cubit_;
  std::optional<QString> userId_;
  QPointer<QWidget> leading_;
  std::function<DateTime()> now_;
  DatePreset preset_ = DatePreset::last30Days;
  DateTime start_;
  DateTime end_;
  ReportControlsPanel* controls_ = nullptr;
  QVBoxLayout* controlsLayout_ = nullptr;
  QScrollArea* results_ = nullptr;
  QWidget* zone_ = nullptr;
  QVBoxLayout* zoneLayout_ = nullptr;
  QPointer<QWidget> shown_;
  bool shownKept_ = false;
  int pendingScroll_ = -1;  // the kept view's position, set once the page is long enough again
  std::array<KeptResult, 7> kept_{};
};

// The page of "/reports" in `router`: the screen over `cubit` for `userId` (the signed-in user's)
// on the clock `now`; a back button ("رجوع") when the router can go back, otherwise, outside the
// retail shell, the menu ("القائمة") of the side drawer. Inside the retail shell the page has no
// drawer.
[[nodiscard]] QWidget* buildReportsPage(AppRouter& router, std::shared_ptr<ReportsCubit> cubit,
                                        std::optional<QString> userId, std::function<DateTime()> now);

}  // namespace orvanta
