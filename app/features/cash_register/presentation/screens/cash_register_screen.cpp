/*
 * Draws the cash register page from the cubit's state and opens its dialogs. The constructor
 * follows the cubit and starts the first load; from then on render() builds a fresh header and
 * body from the current state instead of updating widgets in place. The buttons either call the
 * cubit directly or open a dialog through present(), which asks for a refresh when the dialog
 * answers true. The page builder at the end wraps the screen in the app's page frame and adds a
 * back button when the router can go back.
 */
#include "features/cash_register/presentation/screens/cash_register_screen.h"

#include "core/navigation/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_page_frame.h"
#include "core/widgets/app_text.h"
#include "core/widgets/feedback.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/page_header.h"
#include "core/widgets/retail_shell.h"
#include "core/widgets/status_badge.h"
#include "features/cash_register/presentation/cubit/cash_register_cubit.h"
#include "features/cash_register/presentation/widgets/cash_register_dialogs.h"
#include "features/cash_register/presentation/widgets/shift_summary_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The key becomes the object name by which the pill can be found. The pill has no parent yet; it
// gets one from the header, layout or empty state it is put into.
ActionPill* drawerPill(const QString& key, const QString& label, AppIcon icon, ActionPillVariant variant,
                       std::function<void()> onPressed) {
  auto* button = new ActionPill(label, std::move(onPressed), icon, variant);
  button->setObjectName(key);
  return button;
}

}  // namespace

CashRegisterScreen::CashRegisterScreen(std::shared_ptr<CashRegisterCubit> cubit, std::optional<QString> userId,
                                       QWidget* leading, QWidget* parent)
    : AppScreen(QStringLiteral("cash-register-screen"), parent),
      cubit_(std::move(cubit)),
      userId_(std::move(userId)) {
  fillWithCanvas();
  setLeading(leading);
  follow(cubit_);
  switchByWidth({kCompactBelow, kSideBySideFrom});
  start([this] { (void)cubit_->loadCashRegisterData(); }, FirstLoad::afterSetUp);
}

// Both limits count toward the wider form: 900 is side by side and 899 is not, 599 is compact and
// 600 is not. From 600 to 899 the card stands above the list while the actions stay in the header
// line.
bool CashRegisterScreen::isSideBySide() const { return width() >= kSideBySideFrom; }
bool CashRegisterScreen::isCompact() const { return width() < kCompactBelow; }

void CashRegisterScreen::render() {
  // The page is drawn whole, header and all; the old one goes once the new one is in place.
  page_ = new QWidget(this);
  auto* column = new QVBoxLayout(page_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Both builders give their widgets page_ as parent, so it has to point to the new page before
  // they run.
  column->addWidget(buildHeader());
  column->addWidget(buildContent(), 1);
  setBody(page_, 0);
}

QWidget* CashRegisterScreen::buildHeader() {
  const CashRegisterState& s = cubit_->state();
  // A failed load or total still leaves the drawer's actions: the shift must stay closable.
  const bool ready = !s.isLoading;
  QList<QWidget*> shiftActions;
  // While loading, the header offers only the refresh button, so no dialog can be started from it
  // on a state that is about to be replaced.
  if (ready) {
    auto* badge = s.hasOpenShift() ? new StatusBadge(QStringLiteral("وردية مفتوحة"), StatusTone::success, true)
                                   : new StatusBadge(QStringLiteral("وردية مغلقة"), StatusTone::neutral, true);
    badge->setObjectName(QStringLiteral("cash-register-badge"));
    shiftActions.append(badge);
    if (s.hasOpenShift()) {
      shiftActions.append(drawerPill(QStringLiteral("cash-register-expense"), QStringLiteral("تسجيل مصروف"),
                                     AppIcons::receiptLong, ActionPillVariant::secondary,
                                     [this] { showRecordExpenseDialog(); }));
      shiftActions.append(drawerPill(QStringLiteral("cash-register-close"), QStringLiteral("إغلاق الوردية"),
                                     AppIcons::check, ActionPillVariant::primary, [this] { showCloseShiftDialog(); }));
    } else {
      shiftActions.append(drawerPill(QStringLiteral("cash-register-open"), QStringLiteral("فتح وردية"), AppIcons::add,
                                     ActionPillVariant::primary, [this] { showOpenShiftDialog(); }));
    }
  }
  auto* refresh = new AppIconButton(AppIcons::refresh, QStringLiteral("تحديث"));
  refresh->setObjectName(QStringLiteral("cash-register-refresh"));
  connect(refresh, &QAbstractButton::clicked, this, [this] { (void)cubit_->refresh(); });

  PageHeaderOptions options;
  options.title = QStringLiteral("الصندوق");
  options.icon = AppIcons::accountBalanceWallet;
  options.leading = leading();
  if (ready && s.hasOpenShift()) {
    // currentShift is read without a test of its own because hasOpenShift() is true only when it
    // holds a value.
    options.subtitle = QStringLiteral("مفتوحة منذ ") + formatTime(s.currentShift->openedAt);
  }
  // Below 600 the badge and pills move to a wrapping row under the title and refresh stays beside
  // it. During a load there are no shift actions, so no empty row is added.
  if (isCompact() && !shiftActions.isEmpty()) {
    auto* wrapped = new QWidget;
    wrapped->setObjectName(QStringLiteral("cash-register-compact-actions"));
    auto* flow = new FlowLayout(wrapped);
    flow->setContentsMargins(16, 8, 16, 8);
    for (QWidget* w : shiftActions) flow->addWidget(w);
    options.bottom = wrapped;
    options.actions = {refresh};
  } else {
    options.actions = shiftActions;
    options.actions.append(refresh);
  }
  return new PageHeader(options, page_);
}

QWidget* CashRegisterScreen::buildContent() {
  const CashRegisterState& s = cubit_->state();
  auto* body = new QWidget(page_);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);
  if (s.isLoading) {
    auto* loading = new LoadingIndicator(QStringLiteral("جاري تحميل بيانات الصندوق..."), 28, body);
    loading->setObjectName(QStringLiteral("cash-register-loading"));
    layout->addWidget(loading, 1);
    return body;
  }
  // First match wins: an error (a refused close, a failed load) stands alone, so no summary
  // or movement list from before the failure is taken for the drawer's state.
  if (s.error) {
    // The error is cleared before the refresh because a load never clears it; without that step
    // the error block would come back even after a successful load.
    auto* error = new CompactErrorMessage(*s.error, [this] {
      cubit_->clearError();
      (void)cubit_->refresh();
    }, body);
    error->setObjectName(QStringLiteral("cash-register-error"));
    layout->addWidget(error);
    layout->addStretch(1);
    return body;
  }
  if (s.hasOpenShift()) {
    // The card is missing until a summary has arrived, since loading ends before that step. The
    // list is built either way and is given the empty optional.
    QWidget* card = s.shiftSummary ? new ShiftSummaryCard(*s.shiftSummary, s.currentBalance) : nullptr;
    QWidget* list = buildShiftActivityList(s.shiftSummary, body);
    if (isSideBySide()) {
      auto* row = new QHBoxLayout;
      row->setSpacing(12);
      if (card) {
        // The card keeps its width and the list takes what is left: in a body 900 wide, 900 − 32
        // for margins − 340 − 12 for the gap gives the list 516.
        card->setFixedWidth(kCardWidth);
        row->addWidget(card, 0, Qt::AlignTop);
      }
      row->addWidget(list, 1);
      layout->addLayout(row, 1);
    } else {
      if (card) layout->addWidget(card);
      layout->addWidget(list, 1);
    }
  } else {
    // The header shows its own open button in this state too, so this one carries a different key
    // to keep the two apart.
    auto* open = drawerPill(QStringLiteral("cash-register-empty-open"), QStringLiteral("فتح وردية"), AppIcons::add,
                            ActionPillVariant::primary, [this] { showOpenShiftDialog(); });
    auto* empty = new EmptyState(AppIcons::accountBalanceWallet, QStringLiteral("افتح وردية لبدء تسجيل المبيعات والمصروفات"),
                                 QStringLiteral("لا توجد وردية مفتوحة"), open, body);
    empty->setObjectName(QStringLiteral("cash-register-empty"));
    layout->addWidget(empty, 1);
  }
  return body;
}

CashRegisterDialog* CashRegisterScreen::present(CashRegisterDialog* dialog) {
  // The dialog does not block, so the screen may be gone when the answer comes; the guarded
  // pointer then reads as null and the answer is dropped.
  QPointer<CashRegisterScreen> self(this);
  // The dialog deletes itself once closed, so the returned pointer is good only while it is open.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->openModal(false, [self](std::optional<QVariant> value) {
    // A dialog closed without a value, or with false, changed nothing to reload.
    if (self && value && value->toBool()) (void)self->cubit_->refresh();
  });
  return dialog;
}

CashRegisterDialog* CashRegisterScreen::showOpenShiftDialog() {
  return present(new OpenShiftDialog(*cubit_, userId_, this));
}

CashRegisterDialog* CashRegisterScreen::showRecordExpenseDialog() {
  // Without a current shift the dialog gets no shift id, and the cubit then skips the extra
  // summary request after recording.
  const auto& shift = cubit_->state().currentShift;
  return present(new RecordExpenseDialog(*cubit_, shift ? std::optional<QString>(shift->id) : std::nullopt, userId_,
                                         this));
}

CashRegisterDialog* CashRegisterScreen::showCloseShiftDialog() {
  const CashRegisterState& s = cubit_->state();
  if (!s.currentShift) return nullptr;
  // The dialog takes the shift and summary by value, so its expected balance stays the one from
  // the moment it opened, whatever states the cubit emits meanwhile.
  return present(new CloseShiftDialog(*cubit_, *s.currentShift, s.shiftSummary, userId_, this));
}

// ---- The page of the route ----

QWidget* buildCashRegisterPage(AppRouter& router, std::shared_ptr<CashRegisterCubit> cubit,
                               std::optional<QString> userId) {
  // A pushed page starts with its back button; the route's own page with the frame's menu.
  QWidget* leading = nullptr;
  if (router.canPop()) {
    auto* back = new AppButton(QStringLiteral("رجوع"), ButtonKind::text);
    back->setObjectName(QStringLiteral("cash-register-back"));
    back->setAppIcon(AppIcons::chevronRight);
    // The button holds the router by reference, so the router must outlive the page.
    back->setOnPressed([&router] { router.pop(); });
    leading = back;
  }
  auto* page =
      AppPageFrame::aroundScreen(router, new CashRegisterScreen(std::move(cubit), std::move(userId), leading));
  page->setObjectName(QStringLiteral("page-cashRegister"));
  return page;
}

}  // namespace orvanta
