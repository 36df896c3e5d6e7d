/*
 * Runs a search supplied by its owner and keeps the answer, the selection and the quick-add form's
 * state for a view to read back. Changes are announced by changed(), which carries no data, so
 * listeners read the accessors again. Answers and failures meet in finishSearch(), where the
 * generation number decides whether they still count. The selection is held twice: selected_ is
 * the item the owner gave, selectedId_ the current choice, which select() may move away from it.
 */
#include "core/widgets/customer_picker_controller.h"

#include "core/utils/continuation_context.h"
#include "core/utils/digit_normalizer.h"
#include "core/utils/logger.h"

#include <QPointer>

#include <stdexcept>

namespace orvanta {

namespace {
std::optional<QString> blankToNull(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}
}  // namespace

Future<QList<CustomerPickItem>> emptyCustomerSearch(const QString&) {
  return QtFuture::makeReadyFuture(Result<QList<CustomerPickItem>>(QList<CustomerPickItem>()));
}

CustomerPickerController::CustomerPickerController(CustomerSearch search,
                                                   std::function<void(std::optional<CustomerPickItem>)> onSelected,
                                                   std::function<void(CustomerFormData)> onCreate,
                                                   std::optional<CustomerPickItem> selected, QObject* parent)
    : QObject(parent), search_(search ? std::move(search) : CustomerSearch(emptyCustomerSearch)),
      onSelected_(std::move(onSelected)), onCreate_(std::move(onCreate)), selected_(std::move(selected)) {
  if (selected_) selectedId_ = selected_->id;
}

void CustomerPickerController::start(const QString& initialQuery) { search(initialQuery); }

void CustomerPickerController::search(const QString& query) {
  query_ = query;
  // Taken before the call so that the answer carries the number of its own search; from here on,
  // answers to earlier searches no longer match.
  const int generation = ++generation_;
  loading_ = true;
  failed_ = false;
  refusal_.reset();
  emit changed();
  Future<QList<CustomerPickItem>> future;
  try {
    future = search_(query);
  } catch (const std::logic_error&) {
    // A logic error goes on to the caller; other exceptions thrown by the call itself end the
    // search as failed, since no future exists to report them.
    throw;
  } catch (const std::exception& e) {
    Logger::warning(QStringLiteral("Customer search failed"), QString::fromUtf8(e.what()));
    finishSearch(generation, std::nullopt);
    return;
  }
  // Runs on the controller's (the screen's) thread, and does nothing once the controller is gone.
  future
      .then(continuationContext(this), [this, generation, alive = QPointer<QObject>(this)](const Result<QList<CustomerPickItem>>& result) {
        if (!alive) return;
              if (result.isFailure()) {
                Logger::warning(QStringLiteral("Customer search failed"), result.failure().toString());
                finishSearch(generation, std::nullopt,
                             result.failure().is(FailureKind::Permission)
                                 ? std::optional<QString>(result.failure().message())
                                 : std::nullopt);
              } else {
                finishSearch(generation, result.value());
              }
            })
      .onFailed(continuationContext(this), [this, generation, alive = QPointer<QObject>(this)](const std::exception& e) {
        if (!alive) return;
        Logger::warning(QStringLiteral("Customer search failed"), QString::fromUtf8(e.what()));
        finishSearch(generation, std::nullopt);
      });
}

void CustomerPickerController::finishSearch(int generation, std::optional<QList<CustomerPickItem>> results,
                                            std::optional<QString> refusal) {
  // With searches 1 and 2 both out, generation_ is 2: answer 1 is dropped whenever it comes, and
  // loading_ stays set until search 2 ends.
  if (generation != generation_) return;  // a later search owns the list
  loading_ = false;
  if (results) {
    results_ = std::move(*results);
  } else {
    // results_ still holds the rows of the last successful search.
    failed_ = true;
    refusal_ = std::move(refusal);
  }
  emit changed();
}

void CustomerPickerController::select(const std::optional<CustomerPickItem>& item) {
  selectedId_ = item ? std::optional<QString>(item->id) : std::nullopt;
  emit changed();
  if (onSelected_) onSelected_(item);
}

void CustomerPickerController::setSelected(const std::optional<CustomerPickItem>& selected) {
  const std::optional<QString> previous = selected_ ? std::optional<QString>(selected_->id) : std::nullopt;
  const std::optional<QString> next = selected ? std::optional<QString>(selected->id) : std::nullopt;
  selected_ = selected;
  // Compared with the owner's previous item, not with the current choice: if the owner gave A and
  // the user then picked B, giving A again leaves B selected, while giving C or nothing replaces
  // it.
  if (previous != next) {
    selectedId_ = next;
  }
  emit changed();
}

std::optional<CustomerPickItem> CustomerPickerController::selectedItem() const {
  if (!selectedId_) return std::nullopt;
  // The owner's item is tried first because the chosen customer may not be among the current
  // results; an id found in neither place gives nothing.
  if (selected_ && selected_->id == *selectedId_) return selected_;
  for (const CustomerPickItem& item : results_) {
    if (item.id == *selectedId_) return item;
  }
  return std::nullopt;
}

void CustomerPickerController::toggleAddForm() {
  if (!onCreate_) return;
  addFormOpen_ = !addFormOpen_;
  nameError_.reset();
  emit changed();
}

bool CustomerPickerController::submitNewCustomer(const QString& name, const QString& phone, const QString& notes) {
  if (!onCreate_) return false;
  const QString trimmed = name.trimmed();
  // A name of spaces alone counts as empty and leaves the form open with the error set.
  if (trimmed.isEmpty()) {
    nameError_ = QStringLiteral("اكتب اسم العميل");
    emit changed();
    return false;
  }
  CustomerFormData data{trimmed, normalizeOptionalDigits(std::optional<QString>(phone)), blankToNull(notes)};
  onCreate_(std::move(data));
  addFormOpen_ = false;
  nameError_.reset();
  emit changed();
  return true;
}

}  // namespace orvanta
