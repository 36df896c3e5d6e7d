/*
 * Shows one customer's profile and assembles it from parts that other features register. Features
 * store factories in a shared map; the dialog's constructor calls them, starts the resulting
 * extensions and loads the customer through its cubit. Each state change of that cubit leads to
 * render, which picks the page to show and rebuilds the view from the summary, the extensions'
 * panels and the permitted actions. Handlers given to dialogs and host flows hold a QPointer to
 * the profile, because they can run after it has closed.
 */
#include "features/customers/presentation/screens/customer_profile_dialog.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/feedback.h"
#include "core/widgets/retail_shell.h"
#include "features/customers/presentation/cubit/customer_cubits.h"
#include "features/customers/presentation/widgets/customer_merge_dialog.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// A function-local static is created at its first use, so a registration made early in start-up
// always finds the map in place.
std::map<CustomerProfileExtensionSlot, CustomerProfileExtensionFactory>& registeredFactories() {
  static std::map<CustomerProfileExtensionSlot, CustomerProfileExtensionFactory> factories;
  return factories;
}

CustomerProfilePanel panelOf(CustomerProfileExtensionSlot slot) {
  switch (slot) {
    case CustomerProfileExtensionSlot::credit: return CustomerProfilePanel::debtAging;
    case CustomerProfileExtensionSlot::loyalty: return CustomerProfilePanel::loyalty;
    case CustomerProfileExtensionSlot::packages: return CustomerProfilePanel::packages;
    // Membership leaves the switch and takes the return below it, which also gives the compiler a
    // value for every path.
    case CustomerProfileExtensionSlot::membership: break;
  }
  return CustomerProfilePanel::membership;
}

}  // namespace

void CustomerProfileExtensions::registerExtension(CustomerProfileExtensionSlot slot,
                                                  CustomerProfileExtensionFactory factory) {
  registeredFactories()[slot] = std::move(factory);
}

// Affects only profiles opened later; an open one already owns its extensions.
void CustomerProfileExtensions::clear() { registeredFactories().clear(); }

// Returns a copy, so a caller can run the factories without holding a reference into the shared
// map.
std::map<CustomerProfileExtensionSlot, CustomerProfileExtensionFactory> CustomerProfileExtensions::factories() {
  return registeredFactories();
}

CustomerProfileDialog::CustomerProfileDialog(QString customerId, QString actorId, UserRole role, Host host,
                                             Inputs inputs, QWidget* parent)
    : QDialog(parent),
      requestedId_(std::move(customerId)),
      host_(std::move(host)),
      newMerge_(std::move(inputs.newMerge)),
      cubit_(std::move(inputs.cubit)) {
  setObjectName(QStringLiteral("customer-profile-dialog"));
  setLayoutDirection(Qt::RightToLeft);
  setWindowTitle(QStringLiteral("العميل"));

  context_.actorId = std::move(actorId);
  context_.role = role;
  context_.requestedId = requestedId_;
  context_.dialog = this;
  // has() reads the role and the actor id from the context, so both must be set before this line.
  context_.canViewMoney = has(Permission::viewCustomerFinancials);
  QPointer<CustomerProfileDialog> self(this);
  // The context is copied into handlers and action dialogs, so its callbacks check that the
  // profile still exists before they reach it.
  context_.reload = [self](const QString& id) {
    if (self) self->reload(id);
  };
  context_.rebuild = [self] {
    if (self) self->render();
  };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("customer-profile-bar"));
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(16, 8, 8, 8);
  barLayout->addWidget(new AppText(QStringLiteral("العميل"), AppTextStyles::sectionTitle()), 1);
  auto* close = new AppIconButton(AppIcons::close, QStringLiteral("إغلاق"));
  close->setObjectName(QStringLiteral("customer-profile-close"));
  connect(close, &QAbstractButton::clicked, this, [this] { reject(); });
  barLayout->addWidget(close);
  layout->addWidget(bar);

  auto* bodyHost = new QWidget;
  body_ = new QStackedLayout(bodyHost);
  loading_ = new LoadingIndicator;
  failureBox_ = new QWidget;
  failureBox_->setLayout(new QVBoxLayout);
  viewSlot_ = new QWidget;
  viewSlot_->setLayout(new QVBoxLayout);
  viewSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  // Page 0 is blank. render shows it when there is no summary, no failure and no first load
  // running.
  body_->addWidget(new QWidget);
  body_->addWidget(loading_);
  body_->addWidget(failureBox_);
  body_->addWidget(viewSlot_);
  layout->addWidget(bodyHost, 1);

  // Connected before the load starts, so no state change of that load is missed.
  connect(cubit_.get(), &CubitSignals::stateChanged, this, [this] { render(); });
  // The map is ordered by slot, so the extensions are kept as credit, loyalty, packages,
  // membership, which is also the order reload follows. A slot with an empty factory, or one that
  // returns null, is left out.
  for (auto& [slot, factory] : CustomerProfileExtensions::factories()) {
    if (auto extension = factory ? factory() : nullptr) extensions_.emplace_back(slot, std::move(extension));
  }
  (void)cubit_->load(context_.actorId, requestedId_);
  for (auto& [slot, extension] : extensions_) extension->start(context_);
  // Shows the right page at once instead of waiting for the next state change.
  render();
}

CustomerProfileDialog::~CustomerProfileDialog() { cubit_->close(); }

bool CustomerProfileDialog::has(Permission permission) const {
  return PermissionChecker().hasPermission(context_.role, permission, PermissionOverrides{std::nullopt, context_.actorId});
}

// The profile's own load is issued first and the extensions follow without waiting for it to
// finish.
void CustomerProfileDialog::reload(const QString& customerId) {
  (void)cubit_->load(context_.actorId, customerId);
  for (auto& [slot, extension] : extensions_) extension->reload(context_, customerId);
}

// Built anew for each view, since the actions depend on the loaded summary; before one is loaded
// the map is empty. Extensions write first and the profile's own entries after them, so for the
// same action the later one wins.
std::map<CustomerProfileAction, std::function<void()>> CustomerProfileDialog::currentActions() {
  std::map<CustomerProfileAction, std::function<void()>> actions;
  const auto& summary = cubit_->state().summary;
  if (!summary) return actions;
  const QString shownId = summary->customer.id;
  QPointer<CustomerProfileDialog> self(this);
  for (auto& [slot, extension] : extensions_) {
    for (auto& [action, handler] : extension->actions(context_, *summary)) {
      if (handler) actions[action] = handler;
    }
  }
  // Merging takes an admin who may also edit customers. openMerge works with the requested id, so
  // if the profile was opened for A and the summary shows B, merge is not offered.
  if (context_.role == UserRole::admin && has(Permission::editCustomers) && shownId == requestedId_) {
    actions[CustomerProfileAction::merge] = [self] {
      if (self) self->openMerge();
    };
  }
  if (has(Permission::editCustomers)) {
    // Copied, because the summary belongs to the cubit's state and may be replaced before the
    // handler runs.
    const Customer shown = summary->customer;
    if (host_.editCustomer) {
      actions[CustomerProfileAction::edit] = [self, shown] {
        if (!self) return;
        // After the form closes only the customer summary is loaded again; the extensions are not
        // reloaded.
        self->host_.editCustomer(shown, [self, id = shown.id] {
          if (self) (void)self->cubit_->load(self->context_.actorId, id);
        });
      };
    }
    if (host_.archiveCustomer) {
      actions[CustomerProfileAction::archive] = [self, id = shown.id] {
        if (!self) return;
        self->host_.archiveCustomer(id, [self](bool archived) {
          // A refused or failed archive leaves the profile open.
          if (self && archived) self->reject();
        });
      };
    }
  }
  return actions;
}

void CustomerProfileDialog::openMerge() {
  auto* dialog = new CustomerMergeDialog(context_.actorId, requestedId_, newMerge_(), this);
  QPointer<CustomerProfileDialog> self(this);
  dialog->openModal(false, [self, dialog](std::optional<QVariant> result) {
    dialog->deleteLater();
    // A merge dialog closed without a receipt changes nothing, and the profile stays open.
    if (!self || !result || !result->canConvert<CustomerMergeReceipt>()) return;
    // Set before accept(), because the screen reads the survivor's id while handling the finished
    // signal.
    self->survivorId_ = result->value<CustomerMergeReceipt>().survivorId;
    self->accept();
  });
}

// The order of the checks decides what is seen. The spinner appears only while there is no summary
// yet, so a reload keeps the profile on screen. A failure comes next and replaces the profile even
// if an older summary is still held.
void CustomerProfileDialog::render() {
  const CustomerProfileState& s = cubit_->state();
  if (s.isLoading && !s.summary) {
    body_->setCurrentWidget(loading_);
    return;
  }
  if (s.failure) {
    // Clears the previous error first. takeAt hands over the layout item but does not delete its
    // widget, so both are deleted here.
    while (QLayoutItem* item = failureBox_->layout()->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    auto* error = new ErrorMessage(s.failure->message(), [this] { (void)cubit_->load(context_.actorId, requestedId_); });
    error->setObjectName(QStringLiteral("customer-profile-failure"));
    failureBox_->layout()->addWidget(error);
    body_->setCurrentWidget(failureBox_);
    return;
  }
  if (!s.summary) {
    body_->setCurrentIndex(0);
    return;
  }
  // Without the right to see money the figures are removed before the panels and the view receive
  // the summary, and the debt history below stays empty too.
  const CustomerProfileSummary summary = context_.canViewMoney ? *s.summary : s.summary->withoutMoneyFigures();
  std::vector<DebtHistoryViewData> history;
  std::map<CustomerProfilePanel, QWidget*> panels;
  for (auto& [slot, extension] : extensions_) {
    if (context_.canViewMoney && slot == CustomerProfileExtensionSlot::credit) history = extension->debtHistory();
    if (QWidget* panel = extension->buildPanel(context_, summary)) panels[panelOf(slot)] = panel;
  }
  // deleteLater takes effect only back in the event loop, so the old view is hidden now to keep
  // the two from showing together. Deleting it at once could destroy a widget whose own signal led
  // here.
  if (view_) {
    view_->hide();
    view_->deleteLater();
  }
  view_ = new CustomerProfileView(
      CustomerProfileViewData::from(summary, std::move(history), RetailShellScope::kindsOf(this)), currentActions(),
                                  std::move(panels));
  viewSlot_->layout()->addWidget(view_);
  body_->setCurrentWidget(viewSlot_);
}

}  // namespace orvanta
