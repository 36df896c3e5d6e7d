/*
 * Draws the cafeteria desk from a cubit's state and turns its buttons into cubit calls and
 * dialogs. Data flows one way: render reads the state and builds a fresh page, a click calls the
 * cubit, and the state that follows brings the next draw. The build functions nest, from the
 * header, view toggle and content down to a single order's row and actions. Dialogs and cubit
 * calls finish later, so their continuations hold the screen through a QPointer and do nothing
 * once it is gone. Failures of cubit actions arrive through the state's error, while successes are
 * announced here.
 */
#include "features/cafeteria/presentation/screens/cafeteria_screen.h"

#include "core/navigation/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/clock.h"
#include "core/utils/invoice_calculator.h"
#include "core/utils/money.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/app_page_frame.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_text.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/numeric_text.h"
#include "core/widgets/page_header.h"
#include "features/cafeteria/presentation/cubit/cafeteria_cubit.h"
#include "features/cafeteria/presentation/widgets/cafeteria_order_parts.h"
#include "features/cafeteria/presentation/widgets/complete_order_dialog.h"
#include "features/cafeteria/presentation/widgets/create_order_dialog.h"
#include "features/cafeteria/presentation/widgets/link_order_dialog.h"
#include "features/cafeteria/presentation/widgets/order_history_view.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"

#include <QFrame>

#include <algorithm>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Column widths of the wide table, shared by its header and rows so the cells line up; the items
// column has none and takes what is left. At the narrowest wide layout, 760, the fixed columns
// need 190 + 96 + 112 + 190 = 588, the four gaps 48 and the row margins 24, which leaves 100 for
// the items if the total column stays at kTotal.
constexpr int kIdentity = 190, kTotal = 96, kStatus = 112, kActions = 190, kGap = 12;

// One launcher for the whole process, created empty on first use. Being a function-local static,
// it can be installed before a screen exists and does not depend on the initialisation order of
// other globals.
TabVoidLauncher& tabVoidLauncher() {
  static TabVoidLauncher launcher;
  return launcher;
}

ActionPill* pill(const QString& key, const QString& label, AppIcon icon, ActionPillVariant variant,
                 std::function<void()> onPressed) {
  auto* button = new ActionPill(label, std::move(onPressed), icon, variant);
  button->setObjectName(key);
  return button;
}

// An empty customer name counts as missing, so both cases fall back to the generic label. The
// session note is appended to whichever text was chosen, so a named order on a session shows the
// name and the link together.
QWidget* identity(const CafeteriaOrder& order) {
  QString who = order.customerName && !order.customerName->isEmpty() ? *order.customerName : QStringLiteral("طلب جلسة");
  if (order.sessionId) who += QStringLiteral(" · مرتبط بجلسة");
  return orderReferenceBlock(order, who, QStringLiteral("order-relation"));
}

QWidget* itemsSummary(const CafeteriaOrder& order) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(rowText(orderItemsSummary(order), AppTextStyles::body(), 2));
  column->addWidget(startAligned(new LtrText(formatTime(order.createdAt, true), AppTextStyles::captionMuted())));
  return box;
}

}  // namespace

// Replaces the launcher for all screens at once. voidTabOrder looks it up at the moment of use, so
// installing it after a screen was built still works, and passing an empty function brings back
// the failure message.
void setCafeteriaTabVoidLauncher(TabVoidLauncher launcher) { tabVoidLauncher() = std::move(launcher); }

// The cubit is followed before the first load is started, so the states that the load emits reach
// a screen that is already listening.
CafeteriaScreen::CafeteriaScreen(std::shared_ptr<CafeteriaCubit> cubit, Inputs inputs, QWidget* parent)
    : AppScreen(QStringLiteral("cafeteria-screen"), parent),
      cubit_(std::move(cubit)),
      inputs_(std::move(inputs)) {
  requestOverride = defaultCreditOverrideRequest();
  fillWithCanvas();
  setLeading(inputs_.leading);
  follow(cubit_);
  // The rows are wide when the width inside the page's margins reaches kWideFrom.
  switchByWidth({kWideFrom + 32});
  start([this] { (void)cubit_->loadActiveOrders(); }, FirstLoad::afterSetUp);
}

int CafeteriaScreen::taxRateBps() const { return inputs_.readTaxRateBps ? inputs_.readTaxRateBps() : 0; }

// The 32 is the 16 pixel margin on both sides of the content, and must match the threshold given
// to switchByWidth. A screen 792 wide gives 760 and is wide; 791 gives 759 and is narrow. If the
// two differed, the redraw would come at a width where the layout does not change.
bool CafeteriaScreen::isWide() const { return width() - 32 >= kWideFrom; }

// page_ has to be set before the build functions run, because buildHeader and buildContent use it
// as the parent of what they create.
void CafeteriaScreen::render() {
  // The page is drawn whole, header and all; the old one goes once the new one is in place.
  page_ = new QWidget(this);
  auto* column = new QVBoxLayout(page_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildHeader());
  column->addWidget(buildViewToggle());
  if (cubit_->state().view == CafeteriaView::history) {
    auto* holder = new QWidget;
    auto* padded = new QVBoxLayout(holder);
    padded->setContentsMargins(16, 8, 16, 16);
    QPointer<CafeteriaScreen> self(this);
    padded->addWidget(new OrderHistoryView(
        cubit_->state(), width() - 32,
        [self](CafeteriaHistoryPeriod period) {
          if (self) self->cubit_->selectHistoryPeriod(period);
        },
        [self] {
          if (self) (void)self->cubit_->loadHistory();
        }));
    column->addWidget(holder, 1);
  } else {
    column->addWidget(buildContent(), 1);
  }
  setBody(page_, 0);
}

// The subtitle is left out while the shown view is loading or has failed, since a count would then
// describe a list that is not the current one.
QWidget* CafeteriaScreen::buildHeader() {
  const CafeteriaState& s = cubit_->state();
  PageHeaderOptions options;
  options.title = QStringLiteral("الكافتيريا");
  options.icon = AppIcons::localCafe;
  options.leading = leading();
  if (s.view == CafeteriaView::active && !s.isLoading && !s.error) {
    // No value means the sum does not fit in 64 bits. The order count is still shown, with a dash
    // in place of the amount.
    const std::optional<int64_t> total = s.activeOrdersTotal();
    options.subtitle = formatNumber(double(s.activeOrdersCount())) + QStringLiteral(" طلب مفتوح · الإجمالي ") +
                       (total ? formatMoney(Money::fromPiastres(*total)) + QStringLiteral(" ج.م") : QStringLiteral("—"));
  } else if (s.view == CafeteriaView::history && !s.isHistoryLoading && !s.historyError) {
    options.subtitle = formatNumber(double(s.historyOrders.size())) + QStringLiteral(" طلب");
  }
  auto* refresh = new AppIconButton(AppIcons::refresh, QStringLiteral("تحديث"));
  refresh->setObjectName(QStringLiteral("cafeteria-refresh"));
  // The view is read from the state at the click, so the button reloads the list on display: the
  // history for that view, otherwise the active orders.
  connect(refresh, &QAbstractButton::clicked, this, [this] {
    if (cubit_->state().view == CafeteriaView::history) {
      (void)cubit_->loadHistory();
    } else {
      (void)cubit_->refresh();
    }
  });
  options.actions = {refresh, pill(QStringLiteral("cafeteria-new-order"), QStringLiteral("طلب جديد"), AppIcons::add,
                                   ActionPillVariant::primary, [this] { showCreateOrderDialog(); })};
  auto* header = new PageHeader(options, page_);
  header->setObjectName(QStringLiteral("cafeteria-header"));
  return header;
}

// The segments carry the enum as an int inside a QVariant, and the callback casts it back, so a
// segment's value must be a valid CafeteriaView.
QWidget* CafeteriaScreen::buildViewToggle() {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(16, 12, 16, 0);
  auto* toggle = new AppSegmentedControl(
      {AppSegment{QVariant(int(CafeteriaView::active)), QStringLiteral("الطلبات النشطة")},
       AppSegment{QVariant(int(CafeteriaView::history)), QStringLiteral("السجل")}},
      QVariant(int(cubit_->state().view)),
      [self = QPointer(this)](const QVariant& v) {
        if (self) self->cubit_->selectView(CafeteriaView(v.toInt()));
      },
      AppSegmentedLevel::primary);
  toggle->setObjectName(QStringLiteral("cafeteria-view-toggle"));
  line->addWidget(toggle);
  line->addStretch(1);
  return row;
}

// Exactly one of three bodies is built, and loading wins over an error. A failed action also sets
// the state's error, so a refused status change replaces the order list with the message, not just
// a failed load.
QWidget* CafeteriaScreen::buildContent() {
  const CafeteriaState& s = cubit_->state();
  auto* body = new QWidget(page_);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(16, 12, 16, 16);
  layout->setSpacing(12);
  if (s.isLoading) {
    auto* loading = new LoadingIndicator(QStringLiteral("جاري تحميل الطلبات..."), 28, body);
    loading->setObjectName(QStringLiteral("cafeteria-loading"));
    layout->addWidget(loading, 1);
  } else if (s.error) {
    // The error is cleared before the reload because it stays in the state until it is cleared or
    // replaced; otherwise the old message could still hide the reloaded orders.
    auto* error = new CompactErrorMessage(*s.error, [self = QPointer(this)] {
      if (!self) return;
      self->cubit_->clearError();
      (void)self->cubit_->refresh();
    }, body);
    error->setObjectName(QStringLiteral("cafeteria-error"));
    layout->addWidget(error);
    layout->addStretch(1);
  } else {
    layout->addWidget(buildFilterBar());
    auto* scroll = new QScrollArea(body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(buildOrdersPanel());
    layout->addWidget(scroll, 1);
  }
  return body;
}

// The counts are taken from the whole active list, not the filtered one, so choosing a filter does
// not change the numbers on the pills. No status stands for all orders: it equals an empty
// selectedStatus, which highlights the first pill.
QWidget* CafeteriaScreen::buildFilterBar() {
  const CafeteriaState& s = cubit_->state();
  auto* bar = new QWidget;
  auto* line = new QHBoxLayout(bar);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  const struct {
    const char* key;
    QString label;
    int count;
    std::optional<OrderStatus> status;
  } pills[] = {
      {"cafeteria-filter-all", QStringLiteral("الكل"), int(s.orders.size()), std::nullopt},
      {"cafeteria-filter-pending", QStringLiteral("انتظار"), s.pendingOrdersCount(), OrderStatus::pending},
      {"cafeteria-filter-preparing", QStringLiteral("تحضير"), s.preparingOrdersCount(), OrderStatus::preparing},
      {"cafeteria-filter-ready", QStringLiteral("جاهز"), s.readyOrdersCount(), OrderStatus::ready},
  };
  for (const auto& p : pills) {
    // Copied so that the callback owns its value; the pills array is gone when this function
    // returns, long before a click.
    const std::optional<OrderStatus> status = p.status;
    line->addWidget(pill(QString::fromLatin1(p.key), p.label + QLatin1Char(' ') + formatNumber(double(p.count)), {},
                         s.selectedStatus == status ? ActionPillVariant::primary : ActionPillVariant::secondary,
                         [self = QPointer(this), status] {
                           if (self) self->cubit_->filterByStatus(status);
                         }));
  }
  line->addStretch(1);
  return bar;
}

QWidget* CafeteriaScreen::buildOrdersPanel() {
  const CafeteriaState& s = cubit_->state();
  const std::vector<CafeteriaOrder> orders = s.filteredOrders();
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("cafeteria-orders-panel"));
  auto* rows = new QVBoxLayout(panel);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  if (orders.empty()) {
    auto* empty = new EmptyState(AppIcons::coffee, s.selectedStatus ? QStringLiteral("لا توجد طلبات بهذه الحالة")
                                                                    : QStringLiteral("لا توجد طلبات نشطة"));
    empty->setObjectName(QStringLiteral("cafeteria-empty"));
    rows->addWidget(empty, 1);
    return panel;
  }
  // A plain child widget does not paint its palette's window colour unless auto-fill is on. The
  // empty state returned above and so keeps the background behind it.
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, AppColors::surface);
  panel->setPalette(palette);
  const bool wide = isWide();
  // Measured once over the orders on display and handed to the header and the rows alike. If rows
  // measured for themselves, a large amount in one of them would shift its columns out of line.
  const int totalWidth = totalColumnWidth(orders, kTotal);
  if (wide) {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("cafeteria-orders-header"));
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(kGap);
    const TextStyle style = AppTextStyles::captionMuted();
    line->addWidget(fixedWidth(rowText(QStringLiteral("الطلب"), style), kIdentity));
    line->addWidget(rowText(QStringLiteral("العناصر"), style), 1);
    line->addWidget(fixedWidth(rowText(QStringLiteral("الإجمالي"), style), totalWidth));
    line->addWidget(fixedWidth(rowText(QStringLiteral("الحالة"), style), kStatus));
    line->addWidget(fixedWidth(rowText(QStringLiteral("إجراءات"), style), kActions));
    rows->addWidget(header);
    rows->addWidget(rowDivider());
  }
  // The divider goes before a row, except the first, so three orders get two dividers and none
  // trails the last row.
  for (size_t i = 0; i < orders.size(); ++i) {
    if (i > 0) rows->addWidget(rowDivider());
    rows->addWidget(buildOrderRow(orders[i], wide, totalWidth));
  }
  // The scroll area resizes the panel to fill its viewport; this stretch takes the spare height,
  // so a short list stays at the top with its rows unstretched.
  rows->addStretch(1);
  return panel;
}

// In the wide form the order of cells, margins and spacing must repeat those of the header in
// buildOrdersPanel. The width decision is passed in, so header and rows cannot disagree within one
// draw.
QWidget* CafeteriaScreen::buildOrderRow(const CafeteriaOrder& order, bool wide, int totalWidth) {
  const QString key = QStringLiteral("order-") + order.id;
  if (!wide) return narrowOrderRow(key, order, identity(order), itemsSummary(order), nullptr, buildOrderActions(order));
  auto* row = new QWidget;
  row->setObjectName(key);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(12, 8, 12, 8);
  line->setSpacing(kGap);
  line->addWidget(fixedWidth(identity(order), kIdentity));
  line->addWidget(itemsSummary(order), 1);
  line->addWidget(fixedWidth(new AppMoneyText(Money::fromPiastres(order.total)), totalWidth));
  line->addWidget(fixedWidth(orderStatusCell(order.status), kStatus));
  line->addWidget(fixedWidth(buildOrderActions(order), kActions));
  return row;
}

// Offers the one forward step of the order's status: pending to preparing, preparing to ready, and
// ready to the completion dialog, which needs a payment choice first. Linking and cancelling sit
// in the menu beside it.
QWidget* CafeteriaScreen::buildOrderActions(const CafeteriaOrder& order) {
  auto* box = new QWidget;
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  line->addStretch(1);
  // The callbacks keep a copy of the id, because the order belongs to a list that is local to
  // buildOrdersPanel and is destroyed before the button can be clicked.
  const QString id = order.id;
  QPointer<CafeteriaScreen> self(this);
  const QString key = QStringLiteral("order-action-") + id;
  switch (order.status) {
    case OrderStatus::pending:
      line->addWidget(pill(key, QStringLiteral("بدء التحضير"), AppIcons::restaurant, ActionPillVariant::primary,
                           [self, id] { if (self) self->updateOrderStatus(id, OrderStatus::preparing); }));
      break;
    case OrderStatus::preparing:
      line->addWidget(pill(key, QStringLiteral("جاهز"), AppIcons::check, ActionPillVariant::primary,
                           [self, id] { if (self) self->updateOrderStatus(id, OrderStatus::ready); }));
      break;
    case OrderStatus::ready:
      line->addWidget(pill(key, QStringLiteral("إكمال"), AppIcons::checkCircle, ActionPillVariant::primary,
                           [self, id] { if (self) self->showCompleteOrderDialog(id); }));
      break;
    // A finished order has no further moves, so it gets an empty box that still fills the actions
    // column, without the menu.
    case OrderStatus::completed:
    case OrderStatus::cancelled:
      return box;
  }
  auto* more = new AppIconButton(AppIcons::moreHoriz, QStringLiteral("المزيد"));
  more->setObjectName(QStringLiteral("order-more-") + id);
  auto* menu = new AppMenu(more);
  if (!order.sessionId) {
    QAction* link = menu->addAction(QStringLiteral("ربط بجلسة"));
    link->setObjectName(QStringLiteral("order-link"));
    connect(link, &QAction::triggered, this, [self, id] {
      if (self) self->showLinkToSessionDialog(id);
    });
  }
  QAction* cancel = menu->addDangerAction(QStringLiteral("إلغاء الطلب"));
  cancel->setObjectName(QStringLiteral("order-cancel"));
  connect(cancel, &QAction::triggered, this, [self, id] {
    if (self) self->updateOrderStatus(id, OrderStatus::cancelled);
  });
  connect(more, &QAbstractButton::clicked, more, [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
  line->addWidget(more);
  return box;
}

// Cancelling an order that belongs to a session takes a separate path through voidTabOrder; other
// changes go straight to the cubit. The session is looked up in the current state, not in the row
// that was clicked, so a link made since the row was drawn counts. An id that is no longer listed
// goes to the cubit as an ordinary update.
void CafeteriaScreen::updateOrderStatus(const QString& orderId, OrderStatus status) {
  if (!inputs_.user) {
    showFailureMessage(this, QStringLiteral("يجب تسجيل الدخول أولاً"));
    return;
  }
  if (status == OrderStatus::cancelled) {
    for (const CafeteriaOrder& order : cubit_->state().orders) {
      if (order.id == orderId && order.sessionId) {
        voidTabOrder(order);
        return;
      }
    }
  }
  QPointer<CafeteriaScreen> self(this);
  cubit_->updateStatus(orderId, status, inputs_.user->id)
      .then(continuationContext(this), [self](bool ok) {
        if (self && ok) showSuccessMessage(self, QStringLiteral("تم تحديث حالة الطلب بنجاح"));
      });
}

// Requires a signed-in user, which updateOrderStatus has checked; the optional is dereferenced
// here without another test.
void CafeteriaScreen::voidTabOrder(const CafeteriaOrder& order) {
  const User& user = *inputs_.user;
  if (!PermissionChecker().hasPermission(user.role, Permission::voidTabItem, {std::nullopt, user.id})) {
    showFailureMessage(this, QStringLiteral("ليس لديك صلاحية للقيام بهذا الإجراء"));
    return;
  }
  // Built before the dialog opens, since the order refers into the cubit's state, which a reload
  // can replace. Nothing after this line reads it.
  const BillLine line = cafeteriaOrderBillLine(order.id, order.total);
  QPointer<CafeteriaScreen> self(this);
  // The voiding happens outside the cubit, which therefore does not reload by itself; a voided
  // line needs this refresh to update the list.
  auto done = [self](bool voided) {
    if (self && voided) (void)self->cubit_->refresh();
  };
  // Calling an empty std::function throws std::bad_function_call, so a missing launcher is
  // reported to the user instead.
  if (!tabVoidLauncher()) {
    showFailureMessage(this, QStringLiteral("تعذّر فتح نافذة إلغاء البند"));
    return;
  }
  tabVoidLauncher()(this, user.id, line).then(continuationContext(this), done);
}

// The session options are requested without waiting, so the dialog opens at once and they may
// arrive while it is showing. The returned pointer is valid only until the dialog closes, as it
// then deletes itself.
AppDialog* CafeteriaScreen::showCreateOrderDialog() {
  auto* dialog = new CreateOrderDialog(*cubit_, inputs_.user, inputs_.getProducts, inputs_.createOrder,
                                       taxRateBps(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<CafeteriaScreen> self(this);
  (void)cubit_->loadSessionOptions();
  dialog->openModal(true, [self](std::optional<QVariant> value) {
    if (self && value && value->toBool()) (void)self->cubit_->refresh();
  });
  return dialog;
}

// Unlike the new-order dialog, this one waits for the session options, so linkDialog() stays null
// until they have loaded. It becomes null again by itself when the closed dialog is deleted. The
// dialog answers with the chosen session's id; the user is checked only then, and a dismissed
// dialog changes nothing.
void CafeteriaScreen::showLinkToSessionDialog(const QString& orderId) {
  QPointer<CafeteriaScreen> self(this);
  cubit_->loadSessionOptions().then(continuationContext(this), [self, orderId] {
    if (!self) return;
    auto* dialog = new LinkOrderToSessionDialog(*self->cubit_, self);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    self->linkDialog_ = dialog;
    dialog->openModal(true, [self, orderId](std::optional<QVariant> value) {
      if (!self || !value) return;
      if (!self->inputs_.user) {
        showFailureMessage(self, QStringLiteral("يجب تسجيل الدخول أولاً"));
        return;
      }
      self->cubit_->linkToSession(orderId, value->toString(), self->inputs_.user->id)
          .then(continuationContext(self), [self](bool ok) {
            if (self && ok) showSuccessMessage(self, QStringLiteral("تم ربط الطلب بالجلسة بنجاح"));
          });
    });
  });
}

// Returns null when nobody is signed in, or when the order has left the active list since its row
// was drawn.
AppDialog* CafeteriaScreen::showCompleteOrderDialog(const QString& orderId) {
  if (!inputs_.user) {
    showFailureMessage(this, QStringLiteral("يجب تسجيل الدخول أولاً"));
    return nullptr;
  }
  const CafeteriaState& s = cubit_->state();
  const auto it = std::find_if(s.orders.begin(), s.orders.end(), [&](const CafeteriaOrder& o) { return o.id == orderId; });
  if (it == s.orders.end()) return nullptr;
  // The rate is read now and sent with the confirmation: a rate changed meanwhile is refused.
  const int64_t rate = taxRateBps();
  auto* dialog = new CompleteOrderDialog(*it, rate, inputs_.user->id, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<CafeteriaScreen> self(this);
  // Read before opening, because the dialog deletes itself on close and the callback must not
  // depend on it.
  const bool walkIn = dialog->isWalkIn();
  const int64_t collected = dialog->collected();
  dialog->openModal(true, [self, orderId, rate, walkIn, collected](std::optional<QVariant> value) {
    if (!self || !value || !value->canConvert<OrderCompletionChoice>()) return;
    const OrderCompletionChoice choice = value->value<OrderCompletionChoice>();
    // The rate goes along only for a walk-in order. With a rate of 1400 basis points, a walk-in
    // sends 1400 and any other order sends no rate.
    self->completeOrder(orderId, walkIn ? std::optional<int64_t>(rate) : std::nullopt, collected, choice);
  });
  return dialog;
}

void CafeteriaScreen::completeOrder(const QString& orderId, std::optional<int64_t> taxRateBps, int64_t collected,
                                    const OrderCompletionChoice& choice, std::optional<CreditOverride> creditOverride) {
  if (!inputs_.user) return;
  QPointer<CafeteriaScreen> self(this);
  // An attempt without an approval is the first. The repeat below carries one, so a second failure
  // ends there and cannot start a loop.
  const bool firstAttempt = !creditOverride;
  cubit_
      ->completeOrderById(orderId, inputs_.user->id, choice.method, choice.customerId, creditOverride, taxRateBps)
      .then(continuationContext(this), [self, orderId, taxRateBps, collected, choice, firstAttempt](bool ok) {
        if (!self) return;
        if (ok) {
          showSuccessMessage(self, QStringLiteral("تم إكمال الطلب بنجاح"));
          return;
        }
        // The manager is asked at most once per completion, and only after a credit-limit refusal.
        if (!firstAttempt) return;
        // The code must be read before clearError, and while it still belongs to this failure; a
        // later error in the cubit would replace it.
        const QString code = self->cubit_->state().errorCode.value_or(QString());
        resendWithCreditOverride(self, code, collected, self->inputs_.user, choice.figures, self->requestOverride,
                                 [self, orderId, taxRateBps, collected, choice](const CreditOverride& approval) {
                                   if (!self) return;
                                   self->cubit_->clearError();
                                   // Tax rate, collected amount and payment choice are the
                                   // captured originals, so what the manager approved is what is
                                   // sent. Only the approval is new.
                                   self->completeOrder(orderId, taxRateBps, collected, choice, approval);
                                 });
      });
}

// ---- The page of the route ----

QWidget* buildCafeteriaPage(AppRouter& router, std::shared_ptr<CafeteriaCubit> cubit, CafeteriaScreen::Inputs inputs) {
  // Decided once, when the page is built. The back button replaces a leading control given by the
  // caller, in this function's own copy of the inputs. It holds the router by reference, so the
  // router must outlive the page.
  if (router.canPop()) {
    auto* back = new AppIconButton(AppIcons::chevronRight, QStringLiteral("رجوع"));
    back->setObjectName(QStringLiteral("cafeteria-back"));
    QObject::connect(back, &QAbstractButton::clicked, back, [&router] { router.pop(); });
    inputs.leading = back;
  }
  auto* page = AppPageFrame::aroundScreen(router, new CafeteriaScreen(std::move(cubit), inputs));
  page->setObjectName(QStringLiteral("page-cafeteria"));
  return page;
}

}  // namespace orvanta
