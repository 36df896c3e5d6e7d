#pragma once

#include "features/customers/presentation/widgets/credit_panels.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QStackedWidget;

namespace orvanta {

class AppChoiceChip;
class AppTextField;
class DenseListModel;
class DenseListPanel;
class DenseListView;
struct DenseListRow;
class PageHeader;

// One row of the customers list.
struct CustomerListViewData {
  QString customerId;
  QString name;
  std::optional<QString> phone;

  friend bool operator==(const CustomerListViewData&, const CustomerListViewData&) = default;
};

// The customers page body: header "العملاء" (with "عميل جديد" when onCreate is given), the search
// field, and the rows, a loading indicator or the empty state. Every edit of the search text
// calls onSearch at once.
//
// The rows are the kit's painted list, so only the rows in view are drawn however many customers
// there are: with, at 560 wide or more, the phone under the name and the edit and archive icon
// buttons; narrower, the phone in a 156-wide block with a menu button "إجراءات العميل".
class CustomersListView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWideBreakpoint = 560;

  struct Handlers {
    std::function<void(const QString&)> onSearch;
    std::function<void(const CustomerListViewData&)> onOpen;
    std::function<void()> onCreate;
    std::function<void(const CustomerListViewData&)> onEdit;
    std::function<void(const CustomerListViewData&)> onArchive;
    std::function<void(const OverdueRowViewData&)> onOpenOverdue;
  };

  CustomersListView(const QString& initialQuery, Handlers handlers, QWidget* parent = nullptr);

  // A query different from the field's text replaces it, with the cursor at its end.
  void setQuery(const QString& query);
  void setRows(std::vector<CustomerListViewData> rows);
  void setLoading(bool loading);
  // Shown above the list with "إعادة المحاولة"; none hides it.
  void setFailure(const std::optional<QString>& message, std::function<void()> onRetry);
  // None: no overdue chip. Given: the chip "المتأخرون"; while it is on, the overdue panel stands
  // in place of the rows and the search field is disabled.
  void setOverdueFilter(std::optional<OverdueFilter> filter);

  [[nodiscard]] AppTextField* searchField() const { return search_; }
  [[nodiscard]] DenseListView* rowsView() const { return rowsView_; }
  [[nodiscard]] const std::vector<CustomerListViewData>& rows() const { return *rows_; }
  // The rows' arrangement at the list's current width.
  [[nodiscard]] bool isWide() const;
  [[nodiscard]] PageHeader* header() const { return header_; }
  [[nodiscard]] QWidget* failureLine() const { return failureBox_; }
  [[nodiscard]] bool isShowingEmptyState() const;
  [[nodiscard]] bool isShowingLoading() const;
  [[nodiscard]] AppChoiceChip* overdueChip() const { return overdueChip_; }
  [[nodiscard]] OverdueCustomersPanel* overduePanel() const { return overduePanel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refreshBody();
  void showRows();
  [[nodiscard]] DenseListRow rowOf(const CustomerListViewData& data, bool wide) const;
  void openRowMenu(int row, const CustomerListViewData& data);

  Handlers handlers_;
  PageHeader* header_;
  AppTextField* search_;
  QWidget* failureBox_;
  std::function<void()> onRetry_;
  DenseListPanel* panel_;
  QStackedWidget* body_;
  std::shared_ptr<const std::vector<CustomerListViewData>> rows_;
  DenseListModel* model_;
  DenseListView* rowsView_;
  bool shownWide_ = true;
  QWidget* loading_;
  QWidget* empty_;
  bool isLoading_ = false;
  AppChoiceChip* overdueChip_ = nullptr;
  QWidget* results_ = nullptr;
  QWidget* overdueHost_ = nullptr;
  OverdueCustomersPanel* overduePanel_ = nullptr;
  std::optional<OverdueFilter> overdue_;
};

}  // namespace orvanta
