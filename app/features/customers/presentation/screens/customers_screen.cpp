/*
 * Runs the customers page: the searchable list, the overdue filter, and the form, archive and
 * profile dialogs opened from it. User actions go to the list cubit, whose state changes lead to
 * render, which refreshes the list and any open form. The overdue filter has a cubit and a render
 * method of its own. At most one form and one current profile are tracked, and the profile borrows
 * this screen's edit and archive flows through its host callbacks. After a merge the profile
 * closes and the screen opens the surviving customer in its place.
 */
#include "features/customers/presentation/screens/customers_screen.h"

#include "core/utils/continuation_context.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/message_bar.h"
#include "features/customers/presentation/cubit/credit_cubits.h"
#include "features/customers/presentation/cubit/customer_cubits.h"
#include "features/customers/presentation/screens/customer_profile_dialog.h"
#include "features/customers/presentation/widgets/customer_form_dialog.h"
#include "features/customers/presentation/widgets/customers_list_view.h"

#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

CustomersScreen::CustomersScreen(Inputs inputs, QWidget* parent)
    : QWidget(parent), user_(std::move(inputs.user)), newProfile_(std::move(inputs.newProfile)) {
  setObjectName(QStringLiteral("customers-screen"));
  setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Without a signed-in user the page stays empty and neither cubit nor list is set, which is why
  // the public flows check user_ before anything else.
  if (!user_) return;
  cubit_ = std::move(inputs.cubit);

  CustomersListView::Handlers handlers;
  QPointer<CustomersScreen> self(this);
  handlers.onSearch = [self](const QString& text) {
    if (self) (void)self->cubit_->search(self->user_->id, text);
  };
  handlers.onOpen = [self](const CustomerListViewData& row) {
    if (self) self->showProfile(row.customerId);
  };
  // Without the edit permission the create, edit and archive handlers stay empty.
  if (has(Permission::editCustomers)) {
    handlers.onCreate = [self] {
      if (self) self->showCustomerForm(std::nullopt);
    };
    handlers.onEdit = [self](const CustomerListViewData& row) {
      if (!self) return;
      // A row carries only id, name and phone, while the form also needs the notes, so the full
      // customer is looked up in the loaded list. If it is no longer there, no form opens.
      for (const auto& c : self->cubit_->state().customers) {
        if (c.id == row.customerId) return self->showCustomerForm(c);
      }
    };
    handlers.onArchive = [self](const CustomerListViewData& row) {
      if (self) self->archiveCustomer(row.customerId);
    };
  }
  handlers.onOpenOverdue = [self](const OverdueRowViewData& row) {
    if (self) self->showProfile(row.customerId);
  };
  listView_ = new CustomersListView(QString(), std::move(handlers));
  layout->addWidget(listView_);
  // Connected before the first search, so its state changes reach the list.
  connect(cubit_.get(), &CubitSignals::stateChanged, this, [this] { render(); });
  // The overdue cubit needs both the permission and a source. Lacking either it stays null, and
  // renderOverdue then gives the list no filter.
  if (has(Permission::viewCustomerFinancials) && inputs.newOverdue) {
    overdue_ = inputs.newOverdue();
    connect(overdue_.get(), &CubitSignals::stateChanged, this, [this] { renderOverdue(); });
  }
  (void)cubit_->search(user_->id, QString());
  render();
  renderOverdue();
}

CustomersScreen::~CustomersScreen() {
  // Either cubit may be null: both without a user, the overdue one also without its permission or
  // source.
  if (cubit_) cubit_->close();
  if (overdue_) overdue_->close();
}

// Builds the whole filter anew from the overdue state at each change, handlers included, so
// nothing from an earlier state stays behind.
void CustomersScreen::renderOverdue() {
  if (!overdue_) return listView_->setOverdueFilter(std::nullopt);
  const OverdueCustomersState& s = overdue_->state();
  QPointer<CustomersScreen> self(this);
  OverdueFilter filter;
  filter.active = s.active;
  filter.loading = s.loading;
  filter.rows = OverdueFilter::rowsOf(s, overdue_->now());
  if (s.failure) filter.error = s.failure->message();
  filter.onToggle = [self](bool on) {
    if (self) (void)self->overdue_->setActive(on, self->user_->id);
  };
  filter.onRetry = [self] {
    if (self) (void)self->overdue_->refreshIfActive(self->user_->id);
  };
  listView_->setOverdueFilter(std::move(filter));
}

bool CustomersScreen::has(Permission permission) const {
  return user_ && PermissionChecker().hasPermission(user_->role, permission, PermissionOverrides{std::nullopt, user_->id});
}

// The list and the form share one cubit, so a single state change updates both. While a save runs,
// for example, the list shows loading and the form shows saving.
void CustomersScreen::render() {
  const CustomersListState& s = cubit_->state();
  listView_->setQuery(s.query);
  std::vector<CustomerListViewData> rows;
  rows.reserve(s.customers.size());
  for (const auto& c : s.customers) rows.push_back({c.id, c.name, c.phone});
  listView_->setRows(std::move(rows));
  listView_->setLoading(s.isLoading);
  QPointer<CustomersScreen> self(this);
  // The retry reads the query when it is pressed, so it repeats the search that is current then.
  listView_->setFailure(s.failure ? std::optional<QString>(s.failure->message()) : std::nullopt, [self] {
    if (self) (void)self->cubit_->search(self->user_->id, self->cubit_->state().query);
  });
  if (form_) {
    form_->setFailure(formFailure_ ? std::optional<QString>(formFailure_->message()) : std::nullopt);
    form_->setSaving(s.isLoading);
    QPointer<CustomerFormDialog> form = form_;
    // While the cubit is busy the form gets an empty cancel handler; the real one returns with the
    // next render after loading ends.
    form_->setOnCancel(s.isLoading ? std::function<void()>() : [form] {
      if (form) form->dismiss();
    });
    // When the failure names the customer who already holds the phone number, the form offers to
    // open that customer. Choosing it only stores the id and dismisses the form; the profile opens
    // from the form's close callback, once form_ has been cleared.
    const auto holder = formFailure_ ? duplicatePhoneHolderId(*formFailure_) : std::nullopt;
    form_->setOnOpenExisting(holder ? [self, form, holder] {
      if (self) self->remembered_ = holder;
      if (form) form->dismiss();
    } : std::function<void()>());
  }
}

void CustomersScreen::showCustomerForm(const std::optional<Customer>& customer, std::function<void()> done) {
  // One form at a time. A refused call returns without running done.
  if (!user_ || form_) return;
  remembered_.reset();
  formFailure_.reset();
  CustomerFormDialog::Options options;
  if (customer) {
    options.initialName = customer->name;
    options.initialPhone = customer->phone;
    options.initialNotes = customer->notes;
  }
  QPointer<CustomersScreen> self(this);
  const std::optional<QString> editedId = customer ? std::optional<QString>(customer->id) : std::nullopt;
  options.onSubmit = [self, editedId](const CustomerFormData& data) {
    if (!self) return;
    const QString actor = self->user_->id;
    // Clears the last refusal before the new attempt, so a render during the save does not show it
    // again.
    self->formFailure_.reset();
    // The id captured when the form opened decides between edit and create. A missing name is sent
    // as an empty string, leaving the decision to the use case.
    auto future = editedId ? self->cubit_->edit({actor, *editedId, data.name.value_or(QString()), data.phone, data.notes})
                           : self->cubit_->create({actor, data.name.value_or(QString()), data.phone, data.notes});
    QPointer<CustomerFormDialog> form = self->form_;
    (void)future.then(continuationContext(self), [self, form](std::optional<Customer> saved) {
      // The answer may arrive after its form was closed, or after another was opened. It counts
      // only if the form that sent it is still the current one.
      if (!self || !form || self->form_ != form) return;
      if (saved) return form->closeWith(saved->id);
      // The form stays open with what was typed and shows why the register refused it.
      self->formFailure_ = self->cubit_->state().failure.value_or(
          UnexpectedFailure(QStringLiteral("تعذر حفظ العميل")));
      self->render();
    });
  };
  form_ = new CustomerFormDialog(std::move(options), this);
  // Must follow the assignment of form_, because render sets up the form's cancel, saving and
  // failure parts only through that pointer.
  render();
  // Runs after a save and after a cancel alike. form_ is cleared before done and showProfile,
  // since showCustomerForm refuses to open while it is set. The remembered id is taken and reset
  // in one step, so it opens a profile only once.
  form_->openModal(false, [self, done = std::move(done)](std::optional<QVariant>) {
    if (!self) return;
    if (self->form_) self->form_->deleteLater();
    self->form_ = nullptr;
    self->formFailure_.reset();
    if (done) done();
    if (const auto existing = std::exchange(self->remembered_, std::nullopt)) self->showProfile(*existing);
  });
}

void CustomersScreen::archiveCustomer(const QString& customerId, std::function<void(bool)> done) {
  if (!user_) return;
  auto* confirm = new AppConfirmDialog(QStringLiteral("أرشفة العميل؟"), QStringLiteral("تُحفظ الجلسات والمشتريات السابقة."),
                                       QStringLiteral("أرشفة"), QStringLiteral("إلغاء"), true, this);
  confirm->setObjectName(QStringLiteral("customer-archive-confirm"));
  QPointer<CustomersScreen> self(this);
  confirm->openModal(true, [self, confirm, customerId, done = std::move(done)](std::optional<QVariant> answer) {
    confirm->deleteLater();
    // Only an explicit true goes on. Any other answer ends here and done is not called.
    if (!self || !answer || answer->typeId() != QMetaType::Bool || !answer->toBool()) return;
    (void)self->cubit_->archive({self->user_->id, customerId}).then(continuationContext(self), [self, done](bool archived) {
      if (self && archived) showSuccessMessage(self, QStringLiteral("تمت أرشفة العميل"));
      if (self && !archived && self->cubit_->state().failure) {
        // Shown where the question was asked: in the profile while it is open.
        QWidget* anchor = self->profile_ && self->profile_->isVisible() ? static_cast<QWidget*>(self->profile_.data()) : self.data();
        showFailureMessage(anchor, QStringLiteral("تعذرت الأرشفة: ") + self->cubit_->state().failure->message());
      }
      // Reports false as well as true, so the caller decides what to do; the profile closes itself
      // only on true.
      if (done) done(archived);
    });
  });
}

void CustomersScreen::showProfile(const QString& customerId) {
  if (!user_) return;
  // Opening another customer replaces the profile still held here.
  if (profile_) profile_->deleteLater();
  QPointer<CustomersScreen> self(this);
  CustomerProfileDialog::Host host;
  host.editCustomer = [self](const Customer& customer, std::function<void()> done) {
    if (self) self->showCustomerForm(customer, std::move(done));
  };
  host.archiveCustomer = [self](const QString& id, std::function<void(bool)> done) {
    if (self) self->archiveCustomer(id, std::move(done));
  };
  // Each profile gets fresh inputs, because it closes its cubit when it is destroyed and could not
  // share it with the next.
  profile_ = new CustomerProfileDialog(customerId, user_->id, user_->role, std::move(host), newProfile_(), this);
  profile_->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<CustomerProfileDialog> profile = profile_;
  // The dialog still exists while finished is handled, so its survivor id can be read here. It is
  // copied, as the dialog may be gone when the search below ends.
  connect(profile_, &QDialog::finished, this, [self, profile] {
    if (!self || !profile) return;
    // Runs after every close, merged or not, so an active overdue list picks up what was changed
    // in the profile.
    if (self->overdue_) (void)self->overdue_->refreshIfActive(self->user_->id);
    const auto survivor = profile->survivorId();
    // An ordinary close ends here. If A was merged into B, the survivor is B: the list is searched
    // again with an empty query, and B's profile opens when that search has finished.
    if (!survivor) return;
    (void)self->cubit_->search(self->user_->id, QString()).then(continuationContext(self), [self, survivor] {
      if (!self) return;
      self->showProfile(*survivor);
      showSuccessMessage(self, QStringLiteral("تم دمج العملاء وفتح ملف العميل الباقي"));
    });
  });
  profile_->resize(window()->size());
  // open() returns at once, so the outcome is handled in the finished connection above and not
  // after this line.
  profile_->open();
}

}  // namespace orvanta
