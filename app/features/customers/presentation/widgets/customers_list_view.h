#pragma once

#include "features/customers/presentation/widgets/credit_panels.h"

#include <QAbstractListModel>
#include <QListView>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QStackedWidget;

namespace orvanta {

class AppChoiceChip;
class AppTextField;
class DenseListPanel;
class PageHeader;

// One row of the customers list.
struct CustomerListViewData {
  QString customerId;
  QString name;
  std::optional<QString> phone;

  friend bool operator==(const CustomerListViewData&, const CustomerListViewData&) = default;
};

// The rows as a model, so the list paints only what is on screen however many customers there are.
class CustomerRowsModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  void setRows(std::vector<CustomerListViewData> rows);
  [[nodiscard]] const std::vector<CustomerListViewData>& rows() const { return rows_; }
  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<CustomerListViewData> rows_;
};

// The list of customers: rows painted by a delegate with, at 560 wide or more, the phone as a
// second line and the edit and archive icon buttons; narrower, a 156-wide block with the phone and
// a menu button "إجراءات العميل".
class CustomerRowsView : public QListView {
  Q_OBJECT

 public:
  static constexpr int kWideBreakpoint = 560;
  enum class Zone { row, edit, archive, menu };

  CustomerRowsView(CustomerRowsModel* model, QWidget* parent = nullptr);

  void setHandlers(std::function<void(const CustomerListViewData&)> onOpen,
                   std::function<void(const CustomerListViewData&)> onEdit,
                   std::function<void(const CustomerListViewData&)> onArchive);
  [[nodiscard]] bool isWide() const { return viewport()->width() >= kWideBreakpoint; }
  [[nodiscard]] bool hasEdit() const { return static_cast<bool>(onEdit_); }
  [[nodiscard]] bool hasArchive() const { return static_cast<bool>(onArchive_); }
  // Where a point of a row's rectangle lands.
  [[nodiscard]] Zone zoneAt(const QRect& rowRect, const QPoint& point) const;
  // The rectangles of the row's controls (empty when not shown).
  [[nodiscard]] QRect editRect(const QRect& rowRect) const;
  [[nodiscard]] QRect archiveRect(const QRect& rowRect) const;
  [[nodiscard]] QRect menuRect(const QRect& rowRect) const;
  // Runs what a click on that zone of a row does (the menu's entry given directly).
  void activate(int row, Zone zone);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  CustomerRowsModel* model_;
  std::function<void(const CustomerListViewData&)> onOpen_;
  std::function<void(const CustomerListViewData&)> onEdit_;
  std::function<void(const CustomerListViewData&)> onArchive_;
};

// The customers page body: header "العملاء" (with "عميل جديد" when onCreate is given), the search
// field, and the rows, a loading indicator or the empty state. Every edit of the search text
// calls onSearch at once.
class CustomersListView : public QWidget {
  Q_OBJECT

 public:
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
  [[nodiscard]] CustomerRowsView* rowsView() const { return rowsView_; }
  [[nodiscard]] CustomerRowsModel* rowsModel() const { return model_; }
  [[nodiscard]] PageHeader* header() const { return header_; }
  [[nodiscard]] QWidget* failureLine() const { return failureBox_; }
  [[nodiscard]] bool isShowingEmptyState() const;
  [[nodiscard]] bool isShowingLoading() const;
  [[nodiscard]] AppChoiceChip* overdueChip() const { return overdueChip_; }
  [[nodiscard]] OverdueCustomersPanel* overduePanel() const { return overduePanel_; }

 private:
  void refreshBody();

  Handlers handlers_;
  PageHeader* header_;
  AppTextField* search_;
  QWidget* failureBox_;
  std::function<void()> onRetry_;
  DenseListPanel* panel_;
  QStackedWidget* body_;
  CustomerRowsModel* model_;
  CustomerRowsView* rowsView_;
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
