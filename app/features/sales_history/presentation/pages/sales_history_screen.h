#pragma once

#include "core/utils/date_preset.h"
#include "core/widgets/app_screen.h"
#include "features/sales_history/data/sales_history_display_data.h"

#include <QFuture>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QVBoxLayout;

namespace orvanta {

class AppButton;
class AppText;
class DenseListModel;
class DenseListPanel;
class SalesHistoryCubit;
struct DenseListRow;

// The names and item lines of a list of events, read off the screen's thread.
using SalesHistoryLookup = std::function<QFuture<SalesHistoryDisplayData>(std::vector<MoneyEvent>)>;

// The money events of a chosen period with their totals, filters and return badges; a row opens
// the detail dialog. Read-only. Renders the state holder's state; the display lookup runs after
// each new page and a failure of it never hides the events.
class SalesHistoryScreen : public AppScreen {
  Q_OBJECT

 public:
  SalesHistoryScreen(std::shared_ptr<SalesHistoryCubit> cubit, QString userId, SalesHistoryLookup lookup,
                     QWidget* parent = nullptr);

  [[nodiscard]] const SalesHistoryDisplayData& displayData() const { return display_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render() override;
  void placeFilters(bool compact);
  void renderFilters();
  void renderList();
  [[nodiscard]] DenseListRow eventRow(const MoneyEvent& event, bool narrow);
  void lookUpPage();
  void openDetail(const QString& eventId);
  void pickCustomRange();
  [[nodiscard]] bool compact() const;

  std::shared_ptr<SalesHistoryCubit> cubit_;
  QString userId_;
  SalesHistoryLookup lookup_;
  SalesHistoryDisplayData display_;
  bool lookupFailed_ = false;
  std::optional<std::vector<MoneyEvent>> lookedUp_;

  QList<AppButton*> presetButtons_;
  AppText* period_ = nullptr;
  QComboBox* kindFilter_ = nullptr;
  QComboBox* methodFilter_ = nullptr;
  QComboBox* employeeFilter_ = nullptr;
  QComboBox* customerFilter_ = nullptr;
  QList<QWidget*> filterBoxes_;
  AppButton* clearFilters_ = nullptr;
  QWidget* filterRow_ = nullptr;
  std::optional<bool> filtersCompact_;
  QWidget* upper_ = nullptr;
  QWidget* totals_ = nullptr;
  QVBoxLayout* totalsLayout_ = nullptr;
  AppText* lookupFailure_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  QWidget* list_ = nullptr;
  DenseListModel* eventsModel_ = nullptr;
  QPointer<DenseListPanel> eventsPanel_;
  QString eventsTitle_;
  MoneyEventPage shownPage_;
};

// The period picker of the history: two calendars (first and last day) from 2000 to 2100. The
// answer runs from local midnight of the first day to one microsecond before midnight after the
// last; none when cancelled.
void pickHistoryRange(QWidget* over, const DateRange& current, std::function<void(std::optional<DateRange>)> done);
[[nodiscard]] DateRange historyRangeOfDays(const QDate& first, const QDate& last);

}  // namespace orvanta
