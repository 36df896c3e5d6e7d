#pragma once

#include "core/utils/date_preset.h"
#include "core/widgets/app_screen.h"
#include "features/sales_history/data/sales_history_display_data.h"

#include <QFuture>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QTimer;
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

using SalesHistoryChoices = std::vector<std::pair<QString, QString>>;  // id, name

// Where the employee and customer filters get their names, apart from the page: the employees
// once, the customers as the customer filter's text is typed.
struct SalesHistoryFilterSources {
  std::function<QFuture<SalesHistoryChoices>()> employees;
  std::function<QFuture<SalesHistoryChoices>(QString typed)> customers;
};

// The money events of a chosen period with their totals, filters and return badges; a row opens
// the detail dialog. Read-only. Renders the state holder's state; the display lookup runs after
// each new page and a failure of it never hides the events.
class SalesHistoryScreen : public AppScreen {
  Q_OBJECT

 public:
  SalesHistoryScreen(std::shared_ptr<SalesHistoryCubit> cubit, QString userId, SalesHistoryLookup lookup,
                     QWidget* parent = nullptr);

  [[nodiscard]] const SalesHistoryDisplayData& displayData() const { return display_; }

  // Loads the employee filter's names and the customer filter's first names at once; the
  // customer filter is searched as typed from then on.
  void setFilterSources(SalesHistoryFilterSources sources);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render() override;
  void placeFilters(bool compact);
  void renderFilters();
  void renderList();
  [[nodiscard]] DenseListRow eventRow(const MoneyEvent& event, bool narrow);
  void lookUpPage();
  void searchCustomers(const QString& typed);
  [[nodiscard]] static SalesHistoryChoices withSelected(SalesHistoryChoices choices, const std::optional<QString>& selected,
                                                        const QHash<QString, QString>& pageNames, const QString& missingName);
  void openDetail(const QString& eventId);
  void pickCustomRange();
  [[nodiscard]] bool compact() const;

  std::shared_ptr<SalesHistoryCubit> cubit_;
  QString userId_;
  SalesHistoryLookup lookup_;
  SalesHistoryDisplayData display_;
  bool lookupFailed_ = false;
  std::optional<std::vector<MoneyEvent>> lookedUp_;
  SalesHistoryFilterSources filterSources_;
  SalesHistoryChoices employeeChoices_;
  SalesHistoryChoices customerChoices_;
  QString customerTyped_;
  QTimer* customerSearchDelay_ = nullptr;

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
