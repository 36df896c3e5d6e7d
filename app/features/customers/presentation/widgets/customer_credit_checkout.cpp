/*
 * Handles a charge that goes past a customer's credit limit and shows the customer's credit
 * figures. For an override, the caller recognises the failure code, then requestCreditOverride()
 * builds the prompt, runs the approval dialog and turns its answer into a CreditOverride.
 * Separately, the lookup widget loads the figures through its own cubit, draws them as a strip or
 * a status line, and reports each finished load to a callback. The cubit and the user
 * authentication both come from customerWidgetSources().
 */
#include "features/customers/presentation/widgets/customer_credit_checkout.h"

#include "core/utils/continuation_context.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/app_text.h"
#include "core/widgets/stat_strip.h"
#include "features/customers/domain/services/approval_scopes.h"
#include "features/customers/presentation/cubit/credit_cubits.h"
#include "features/customers/presentation/widgets/approver_credentials.h"
#include "features/customers/presentation/widgets/customer_widget_sources.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Decides only whether the username is prefilled in the prompt; the approval itself goes through
// creditOverrideAuthenticator().
bool mayOverride(const User& user) {
  return PermissionChecker().hasPermission(user.role, Permission::overrideCreditLimit,
                                           PermissionOverrides{std::nullopt, user.id});
}

}  // namespace

bool isCreditLimitFailure(const QString& code) { return code == QLatin1String("CREDIT_LIMIT_EXCEEDED"); }

// The scope is computed here, once, so the returned function stays tied to this customer and
// amount; another amount needs a new authenticator. The authentication source is looked up at each
// call instead, and a null is passed on when none is set.
AdminAuthenticator creditOverrideAuthenticator(const QString& customerId, int64_t amount) {
  return [scope = creditOverrideScope(customerId, amount)](const QString& username, const QString& password) {
    const auto& authenticate = customerWidgetSources().authenticateUser;
    return checkApproverCredentials(authenticate ? authenticate() : nullptr, username, password, scope,
                                    QStringLiteral("المعتمِد غير مخوّل بتجاوز حد الآجل"));
  };
}

CreditOverridePrompt creditOverridePrompt(int64_t amount, const std::optional<User>& currentUser,
                                          const CustomerCreditFigures& figures) {
  const bool prefill = currentUser && mayOverride(*currentUser);
  // With a debt of 48000, a limit of 50000 and a new charge of 5000 piastres, the excess is 3000.
  // It is not clamped, so it is positive only when the charge really passes the limit.
  const int64_t excess = amount + figures.currentDebt - figures.creditLimit;
  return {QStringLiteral("اعتماد تجاوز حد الآجل"),
          QStringLiteral("يتجاوز هذا الآجل حد العميل. يلزم اعتماد مدير وتسجيل السبب."),
          {{QStringLiteral("المستحق"), formatPiastresWithCurrency(figures.currentDebt)},
           {QStringLiteral("الحد"), formatPiastresWithCurrency(figures.creditLimit)},
           {QStringLiteral("الزيادة"), formatPiastresWithCurrency(excess)}},
          prefill ? std::optional<QString>(currentUser->username) : std::nullopt};
}

// The prompt and the authenticator get the same amount, so the approver sees the figures for the
// very charge the scope covers. No approval gives nullopt, which callers must treat as no
// override.
std::optional<CreditOverride> requestCreditOverride(QWidget* context, int64_t amount,
                                                    const std::optional<User>& currentUser,
                                                    const CustomerCreditFigures& figures) {
  const CreditOverridePrompt prompt = creditOverridePrompt(amount, currentUser, figures);
  const std::optional<AdminApproval> approval =
      AdminApprovalDialog::show(context, creditOverrideAuthenticator(figures.customerId, amount), prompt.figures,
                                prompt.message, prompt.title, prompt.initialUsername);
  if (!approval) return std::nullopt;
  return CreditOverride{approval->approverId, approval->reason, approval->grant};
}

// Draws the figures once and has no update path; the lookup makes a new strip for each state. With
// credit off, a single notice takes the place of the figures.
CreditFiguresStrip::CreditFiguresStrip(const CustomerCreditFigures& figures, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("credit-figures-strip"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (!figures.creditEnabled) {
    auto* off = new AppText(QStringLiteral("الآجل غير مفعّل لهذا العميل"), AppTextStyles::body().withColor(AppColors::warningText));
    off->setObjectName(QStringLiteral("credit-disabled"));
    layout->addWidget(off);
    return;
  }
  layout->addWidget(new StatStrip({{QStringLiteral("المستحق"), formatPiastresWithCurrency(figures.currentDebt)},
                                   {QStringLiteral("الحد"), formatPiastresWithCurrency(figures.creditLimit)},
                                   {QStringLiteral("المتاح"), formatPiastresWithCurrency(figures.available)}}));
}

CustomerCreditLookup::CustomerCreditLookup(QString actorId, QString customerId, OnFigures onFigures, QWidget* parent)
    : QWidget(parent), actorId_(std::move(actorId)), customerId_(std::move(customerId)), onFigures_(std::move(onFigures)) {
  setObjectName(QStringLiteral("customer-credit-lookup"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const auto& newCubit = customerWidgetSources().newCreditCubit;
  // Without a cubit source the widget stays empty and onFigures is never called.
  if (!newCubit) return;
  cubit_ = newCubit();
  // Connected before load(), so a state emitted while the load starts is drawn too.
  connect(cubit_.get(), &CubitSignals::stateChanged, this, [this] { render(); });
  load();
  render();
}

CustomerCreditLookup::~CustomerCreditLookup() {
  if (cubit_) cubit_->close();
}

void CustomerCreditLookup::setCustomerId(const QString& customerId) {
  // Repeating the current id starts no new load, so a parent may pass it on every refresh.
  if (customerId == customerId_) return;
  customerId_ = customerId;
  load();
}

void CustomerCreditLookup::load() {
  if (!cubit_) return;
  // The load can outlast the widget, so the continuation checks this guarded pointer before
  // touching any member.
  QPointer<CustomerCreditLookup> self(this);
  (void)cubit_->load(actorId_, customerId_).then(continuationContext(this), [self](bool finished) {
    if (!self || !finished || !self->onFigures_) return;
    const CustomerCreditState& s = self->cubit_->state();
    // The state is read when the load ends. A failure reports nullopt even if the state still
    // carries figures, so the caller does not go on with old ones.
    self->onFigures_(s.failure ? std::nullopt : s.figures);
  });
}

void CustomerCreditLookup::render() {
  if (content_) {
    // deleteLater() waits for the event loop, so without hide() the old content would stay visible
    // next to the new.
    content_->hide();
    content_->deleteLater();
  }
  const CustomerCreditState& s = cubit_->state();
  if (!s.isLoading && s.figures && !s.failure) {
    content_ = new CreditFiguresStrip(*s.figures);
  } else {
    // The waiting text also covers a state that has neither figures nor a failure, even when it is
    // not loading.
    auto* text = new AppText(s.failure ? s.failure->message() : QStringLiteral("جارٍ تحميل رصيد الآجل..."),
                             AppTextStyles::captionMuted());
    text->setObjectName(QStringLiteral("credit-lookup-status"));
    content_ = text;
  }
  layout()->addWidget(content_);
}

}  // namespace orvanta
