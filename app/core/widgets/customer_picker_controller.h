#pragma once

#include "core/error/result.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace orvanta {

// One customer the picker offers.
struct CustomerPickItem {
  QString id;
  QString name;
  std::optional<QString> phone;

  friend bool operator==(const CustomerPickItem&, const CustomerPickItem&) = default;
};

// What the quick-add form gives (also the customer form dialogs' data). The picker never gives
// an empty name.
struct CustomerFormData {
  std::optional<QString> name;
  std::optional<QString> phone;
  std::optional<QString> notes;

  friend bool operator==(const CustomerFormData&, const CustomerFormData&) = default;
};

// The picker knows nothing of the database: the owning screen hands it this. The customer
// feature implements it over the customer register; a failure (a failed Result or an exception)
// shows the failure row.
using CustomerSearch = std::function<Future<QList<CustomerPickItem>>(const QString& query)>;

// The default search of screens without a customer register: an empty list at once.
[[nodiscard]] Future<QList<CustomerPickItem>> emptyCustomerSearch(const QString& query);

// The logic of the customer picker, free of widgets. Searches may overlap (one per keystroke):
// a generation counter lets only the latest answer change the results or the flags, and an
// answer arriving after the controller is gone is dropped.
class CustomerPickerController : public QObject {
  Q_OBJECT

 public:
  CustomerPickerController(CustomerSearch search, std::function<void(std::optional<CustomerPickItem>)> onSelected,
                           std::function<void(CustomerFormData)> onCreate = {},
                           std::optional<CustomerPickItem> selected = std::nullopt, QObject* parent = nullptr);

  // Runs the first search with `initialQuery`.
  void start(const QString& initialQuery = {});
  void search(const QString& query);
  void retry() { search(query_); }
  void select(const std::optional<CustomerPickItem>& item);
  // A new `selected` from the owning screen: followed when its id differs from the previous one.
  void setSelected(const std::optional<CustomerPickItem>& selected);
  void toggleAddForm();
  // Validates and hands the form to onCreate; true when it was handed on (the form then closes
  // and the caller clears the inputs).
  bool submitNewCustomer(const QString& name, const QString& phone, const QString& notes);

  [[nodiscard]] const QList<CustomerPickItem>& results() const { return results_; }
  [[nodiscard]] bool isLoading() const { return loading_; }
  [[nodiscard]] bool hasFailed() const { return failed_; }
  // The message of a search refused for want of a right (a permission failure), which a retry
  // cannot mend; none for any other failure.
  [[nodiscard]] const std::optional<QString>& refusal() const { return refusal_; }
  [[nodiscard]] bool isAddFormOpen() const { return addFormOpen_; }
  [[nodiscard]] bool canCreate() const { return static_cast<bool>(onCreate_); }
  [[nodiscard]] const std::optional<QString>& nameError() const { return nameError_; }
  [[nodiscard]] const std::optional<QString>& selectedId() const { return selectedId_; }
  [[nodiscard]] std::optional<CustomerPickItem> selectedItem() const;
  [[nodiscard]] const QString& query() const { return query_; }
  [[nodiscard]] int generation() const { return generation_; }

 signals:
  void changed();

 private:
  void finishSearch(int generation, std::optional<QList<CustomerPickItem>> results,
                    std::optional<QString> refusal = std::nullopt);

  CustomerSearch search_;
  std::function<void(std::optional<CustomerPickItem>)> onSelected_;
  std::function<void(CustomerFormData)> onCreate_;
  std::optional<CustomerPickItem> selected_;
  std::optional<QString> selectedId_;
  QList<CustomerPickItem> results_;
  bool loading_ = false;
  bool failed_ = false;
  std::optional<QString> refusal_;
  bool addFormOpen_ = false;
  std::optional<QString> nameError_;
  QString query_;
  int generation_ = 0;
};

}  // namespace orvanta
