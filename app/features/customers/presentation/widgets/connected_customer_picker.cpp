/*
 * Lets a cashier find, pick or quickly add a customer, and passes the choice on through the
 * callbacks in the options. Where a cubit was made, searches and new customers go through it and
 * need an actor id; otherwise runSearch() and quickAdd() hand over to the search and onCreate of
 * the options. A customer picked, created or found by a registered phone ends in select().
 * quickAdd() keeps the picker busy from the create call until its finish step, whatever the
 * outcome.
 */
#include "features/customers/presentation/widgets/connected_customer_picker.h"

#include "core/error/future_result.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/customer_picker.h"
#include "core/widgets/message_bar.h"
#include "features/customers/presentation/cubit/customer_cubits.h"
#include "features/customers/presentation/widgets/customer_form_dialog.h"
#include "features/customers/presentation/widgets/customer_widget_sources.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace orvanta {

namespace {

CustomerPickItem pick(const Customer& c) { return {c.id, c.name, c.phone}; }

// Only a true bool counts as consent; no answer, as well as an answer of another type, is taken as
// no.
bool askToTakeExisting(QWidget* context, const QString& message) {
  const auto answer = showAppDialog(context, [&](QWidget* parent) {
    return new AppConfirmDialog(QStringLiteral("رقم الهاتف مسجل بالفعل"), message,
                                QStringLiteral("اختيار العميل الموجود"), QStringLiteral("إلغاء"), false, parent);
  });
  return answer.has_value() && answer->typeId() == QMetaType::Bool && answer->toBool();
}

// The picker empties its form as it hands the data over; a refused customer comes back into it
// so the cashier corrects it instead of typing it again.
void reopenQuickAdd(CustomerPicker* picker, const CustomerFormData& data) {
  // toggleAddForm() would close a form that is already open, hence the check.
  if (!picker->controller()->isAddFormOpen()) picker->controller()->toggleAddForm();
  const std::pair<const char*, std::optional<QString>> fields[] = {{"customer-picker-new-name", data.name},
                                                                    {"customer-picker-new-phone", data.phone},
                                                                    {"customer-picker-new-notes", data.notes}};
  for (const auto& [key, value] : fields) {
    // Fields are found by object name; a missing one is skipped and an absent value clears its
    // field.
    if (auto* edit = picker->findChild<QLineEdit*>(QString::fromLatin1(key))) edit->setText(value.value_or(QString()));
  }
}

}  // namespace

ConnectedCustomerPicker::ConnectedCustomerPicker(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), selection_(options_.selected) {
  if (!options_.confirmExisting) options_.confirmExisting = askToTakeExisting;
  const auto& newCubit = customerWidgetSources().newPickerCubit;
  if (options_.searchIsDefault && newCubit) cubit_ = newCubit();
  QPointer<ConnectedCustomerPicker> self(this);
  picker_ = new CustomerPicker(
      [self](const QString& query) {
        return self ? self->runSearch(query) : emptyCustomerSearch(query);
      },
      [self](std::optional<CustomerPickItem> item) {
        if (!self) return;
        if (item) {
          self->select(*item);
        } else if (self->selection_) {
          // Clearing an empty field is not reported: onCleared runs only when a customer was
          // selected.
          self->selection_.reset();
          if (self->options_.onCleared) self->options_.onCleared();
        }
      },
      [self](CustomerFormData data) {
        if (self) self->quickAdd(data);
      },
      selection_, QStringLiteral("العميل"), {}, CustomerPicker::Sizing::fixed, this);
  // The quick-add form empties itself once it hands its data over, so what the register would
  // refuse must be stopped while it is typed.
  limitCustomerFields(picker_->findChild<QLineEdit*>(QStringLiteral("customer-picker-new-name")),
                      picker_->findChild<QLineEdit*>(QStringLiteral("customer-picker-new-phone")));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(picker_);
}

ConnectedCustomerPicker::~ConnectedCustomerPicker() {
  if (cubit_) cubit_->close();
}

void ConnectedCustomerPicker::setSelected(const std::optional<CustomerPickItem>& selected) {
  const auto id = [](const std::optional<CustomerPickItem>& item) { return item ? item->id : QString(); };
  // Only ids count: the same customer with a corrected phone is ignored, and none against none
  // also ends here.
  if (id(selected) == id(selection_)) return;
  selection_ = selected;
  picker_->setSelected(selected);
}

Future<QList<CustomerPickItem>> ConnectedCustomerPicker::runSearch(const QString& query) {
  if (!cubit_) return options_.search(query);
  // Without an actor the search succeeds with no rows instead of failing.
  if (!options_.actorId) return readyResult(Result<QList<CustomerPickItem>>(QList<CustomerPickItem>{}));
  QPointer<ConnectedCustomerPicker> self(this);
  return cubit_->search(*options_.actorId, query).then(continuationContext(this), [self](std::optional<std::vector<Customer>> found) {
    if (!found) {
      // An empty optional means the search failed; the reason is read from the cubit's state, with
      // a general message when the widget or the failure is gone.
      const QString message = self && self->cubit_ && self->cubit_->state().failure
                                  ? self->cubit_->state().failure->message()
                                  : QStringLiteral("تعذر البحث عن العملاء");
      return Result<QList<CustomerPickItem>>(UnexpectedFailure(message));
    }
    QList<CustomerPickItem> items;
    for (const auto& c : *found) items.push_back(pick(c));
    return Result<QList<CustomerPickItem>>(items);
  });
}

// The selection is stored before onSelected runs, so a handler that passes the same item back to
// setSelected() meets an equal id and stops there.
void ConnectedCustomerPicker::select(const CustomerPickItem& item) {
  selection_ = item;
  picker_->setSelected(item);
  if (options_.onSelected) options_.onSelected(item);
}

void ConnectedCustomerPicker::setBusy(bool busy) {
  busy_ = busy;
  picker_->setEnabled(!busy);
}

void ConnectedCustomerPicker::quickAdd(const CustomerFormData& data) {
  if (!cubit_) {
    if (options_.onCreate) options_.onCreate(data);
    return;
  }
  if (!options_.actorId || busy_) return;
  setBusy(true);
  QPointer<ConnectedCustomerPicker> self(this);
  const QString actor = *options_.actorId;
  CreateCustomerParams params{actor, data.name.value_or(QString()), data.phone, data.notes};
  // The answer is handled from the event loop even when the database has already answered, so
  // the picker stays busy until quickAdd has returned and a second tap is always ignored.
  const auto handle = [self, actor, data](std::optional<Customer> created) {
    if (!self) return;
    // Shared end of the paths below: it frees the picker, then either selects the customer or
    // brings the typed data back with the cubit's failure message.
    auto finish = [self, data](std::optional<Customer> customer) {
      if (!self) return;
      self->setBusy(false);
      if (customer) {
        self->select(pick(*customer));
        return;
      }
      reopenQuickAdd(self->picker_, data);
      if (self->cubit_->state().failure) showFailureMessage(self, self->cubit_->state().failure->message());
    };
    const auto& failure = self->cubit_->state().failure;
    const auto holder = failure ? duplicatePhoneHolderId(*failure) : std::nullopt;
    // A created customer and a failure other than a duplicate phone need no question. With a
    // duplicate, for example a phone held by customer 12, the question comes first and only a yes
    // loads customer 12 through existing().
    if (created || !holder) return finish(created);
    const bool take = self->options_.confirmExisting(self, failure->message());
    // The question can keep the event loop running, so the widget may have been destroyed before
    // it is answered.
    if (!self) return;
    // Declining ends like a refused create: the form opens again with the typed data.
    if (!take) return finish(std::nullopt);
    (void)self->cubit_->existing(actor, *holder).then(continuationContext(self), finish);
  };
  (void)cubit_->create(params).then(continuationContext(this), [self, handle](std::optional<Customer> created) {
    if (self) QMetaObject::invokeMethod(self, [handle, created] { handle(created); }, Qt::QueuedConnection);
  });
}

}  // namespace orvanta
