/*
 * Holds the state of the cafeteria screen and runs its use cases. Each change copies state(),
 * edits the copy and emits it whole, so a continuation must read state() afresh; a copy kept from
 * before the call would undo what changed meanwhile. Loads put their result or their error into
 * the state. Commands go through actionResult, which also answers a bool and starts a reload of
 * the active orders on success. The history has its own loading flag and error, apart from those
 * of the active orders.
 */
#include "features/cafeteria/presentation/cubit/cafeteria_cubit.h"

#include "core/utils/clock.h"
#include "features/customers/presentation/cubit/cubit_answer.h"
#include "core/widgets/session_options_loader.h"

#include <QPointer>

#include <algorithm>

namespace orvanta {

QString historyPeriodLabel(CafeteriaHistoryPeriod period) {
  switch (period) {
    case CafeteriaHistoryPeriod::today: return QStringLiteral("اليوم");
    case CafeteriaHistoryPeriod::last7Days: return QStringLiteral("آخر ٧ أيام");
    case CafeteriaHistoryPeriod::last30Days: return QStringLiteral("آخر ٣٠ يوم");
  }
  return {};
}

// Counts calendar days with today included, which is why historyRange steps back one day less.
int historyPeriodDays(CafeteriaHistoryPeriod period) {
  switch (period) {
    case CafeteriaHistoryPeriod::today: return 1;
    case CafeteriaHistoryPeriod::last7Days: return 7;
    case CafeteriaHistoryPeriod::last30Days: return 30;
  }
  return 1;
}

// With no status selected the whole list is returned, completed and cancelled orders included if
// it holds them.
std::vector<CafeteriaOrder> CafeteriaState::filteredOrders() const {
  if (!selectedStatus) return orders;
  std::vector<CafeteriaOrder> out;
  std::copy_if(orders.begin(), orders.end(), std::back_inserter(out),
               [&](const CafeteriaOrder& o) { return o.status == *selectedStatus; });
  return out;
}

int CafeteriaState::activeOrdersCount() const {
  return int(std::count_if(orders.begin(), orders.end(), [](const CafeteriaOrder& o) { return o.isActive(); }));
}

// Gives none when the sum leaves 64 bits, so a wrapped amount is never shown. Pending 4500, ready
// 2000 and completed 900 give 6500.
std::optional<int64_t> CafeteriaState::activeOrdersTotal() const {
  int64_t total = 0;
  for (const CafeteriaOrder& o : orders) {
    if (o.isActive() && __builtin_add_overflow(total, o.total, &total)) return std::nullopt;
  }
  return total;
}

int CafeteriaState::countOf(OrderStatus status) const {
  return int(std::count_if(orders.begin(), orders.end(), [&](const CafeteriaOrder& o) { return o.status == status; }));
}

CafeteriaCubit::CafeteriaCubit(UseCases useCases, std::shared_ptr<const Clock> clock)
    : useCases_(std::move(useCases)), clock_(std::move(clock)) {}

std::pair<DateTime, DateTime> CafeteriaCubit::historyRange(CafeteriaHistoryPeriod period, const DateTime& now) {
  // The day is taken in local time; UTC fields could name the neighbouring day around midnight.
  const DateTime::Fields today = now.toLocal().fields();
  // For the last 7 days on 10 March this goes back 6 days, so the range runs from 4 March 00:00 to
  // 10 March 23:59:59.999. For today it goes back 0 days.
  const DateTime first = DateTime::local(today.year, today.month, today.day).addDays(-(historyPeriodDays(period) - 1));
  const DateTime last = DateTime::local(today.year, today.month, today.day, 23, 59, 59, 999);
  return {first, last};
}

void CafeteriaCubit::emitError(const QString& message, std::optional<QString> code) {
  CafeteriaState next = state();
  next.error = message;
  if (code) next.errorCode = code;
  emitState(std::move(next));
}

QFuture<void> CafeteriaCubit::loadActiveOrders() {
  CafeteriaState loading = state();
  loading.isLoading = true;
  emitState(std::move(loading));
  return watch(useCases_.getActiveOrders->call(), [this](Result<std::vector<CafeteriaOrder>> r) {
    CafeteriaState next = state();
    next.isLoading = false;
    if (r.isOk()) {
      next.orders = std::move(r).value();
    } else {
      // The orders loaded earlier stay in the state, so a failed reload does not empty the list.
      next.error = QStringLiteral("فشل تحميل الطلبات: ") + r.failure().message();
    }
    emitState(std::move(next));
  });
}

QFuture<void> CafeteriaCubit::loadSessionOptions() {
  // The namespace is needed: the member of the same name hides the free function, and an
  // unqualified call would not find it.
  return orvanta::loadSessionOptions(
      this, useCases_.runningSessions,
      {[this] { return isClosed(); }, [this](const QString& text) { emitError(text); },
       [this](std::vector<RunningSession> sessions, std::vector<ResourceName> resources) {
         CafeteriaState next = state();
         next.activeSessions = std::move(sessions);
         next.resources = std::move(resources);
         emitState(std::move(next));
       }});
}

QFuture<void> CafeteriaCubit::refresh() {
  QPointer<QObject> alive(this);
  return loadActiveOrders()
      .then(continuationContext(this), [this, alive]() -> QFuture<void> {
        // The cubit may be gone or closed once the orders have loaded. The pointer is tested
        // first, since isClosed() must not be called on a destroyed object.
        if (!alive || isClosed()) return QtFuture::makeReadyFuture();
        return loadSessionOptions();
      })
      .unwrap();
}

void CafeteriaCubit::filterByStatus(std::optional<OrderStatus> status) {
  CafeteriaState next = state();
  next.selectedStatus = status;
  emitState(std::move(next));
}

void CafeteriaCubit::selectView(CafeteriaView view) {
  if (state().view == view) return;
  CafeteriaState next = state();
  next.view = view;
  emitState(std::move(next));
  // Runs after the emit, because loadHistory copies state() and must see the new view. The history
  // is read again each time this view is entered.
  if (view == CafeteriaView::history) (void)loadHistory();
}

void CafeteriaCubit::selectHistoryPeriod(CafeteriaHistoryPeriod period) {
  if (state().historyPeriod == period) return;
  CafeteriaState next = state();
  next.historyPeriod = period;
  // Must come before loadHistory, which takes the period from state() and would otherwise load the
  // old one.
  emitState(std::move(next));
  (void)loadHistory();
}

QFuture<void> CafeteriaCubit::loadHistory() {
  // Kept for the continuation, which compares it with the period selected when the answer arrives.
  const CafeteriaHistoryPeriod period = state().historyPeriod;
  // Without an injected clock the system time is used.
  const DateTime now = clock_ ? DateTime::fromQDateTime(clock_->now()) : DateTime::now();
  const auto [start, end] = historyRange(period, now);
  CafeteriaState loading = state();
  loading.isHistoryLoading = true;
  loading.historyError.reset();
  emitState(std::move(loading));
  return watch(useCases_.getOrderHistory->call({start, end}), [this, period](Result<std::vector<CafeteriaOrder>> r) {
    // A newer period's load finishes the state; this answer is stale.
    if (state().historyPeriod != period) return;
    CafeteriaState next = state();
    next.isHistoryLoading = false;
    if (r.isOk()) {
      std::vector<CafeteriaOrder> orders = std::move(r).value();
      // Newest first; orders created at the same instant keep the order in which the repository
      // gave them.
      std::stable_sort(orders.begin(), orders.end(),
                       [](const CafeteriaOrder& a, const CafeteriaOrder& b) { return a.createdAt > b.createdAt; });
      next.historyOrders = std::move(orders);
    } else {
      next.historyError = QStringLiteral("فشل تحميل سجل الطلبات: ") + r.failure().message();
    }
    emitState(std::move(next));
  });
}

// Shared ending of the commands. A failure is emitted as the prefix plus the failure's message
// before false is answered. A success starts a reload without waiting for it, so true may arrive
// while the list still shows the order as it was.
template <class T>
QFuture<bool> CafeteriaCubit::actionResult(QFuture<Result<T>> future, QString failurePrefix, bool keepsCode) {
  // The answer is false when the holder closes or goes before the command answers; a chained
  // failure handler would read a result the dropped continuation never gave.
  CubitAnswer<bool> answer(false);
  (void)watch(std::move(future), [this, answer, failurePrefix, keepsCode](Result<T> r) {
    if (r.isOk()) {
      (void)loadActiveOrders();
      answer.finish(true);
      return;
    }
    emitError(failurePrefix + r.failure().message(),
              keepsCode ? std::optional<QString>(r.failure().code()) : std::nullopt);
    answer.finish(false);
  }).then([answer] { answer.finishFallback(); });
  return answer.future();
}

QFuture<bool> CafeteriaCubit::updateStatus(const QString& orderId, OrderStatus status, const QString& employeeId) {
  // The last argument is false, so a failure here passes no code to the state, just the message.
  return actionResult(useCases_.updateOrderStatus->call({orderId, status, employeeId}),
                      QStringLiteral("فشل تحديث حالة الطلب: "), false);
}

QFuture<bool> CafeteriaCubit::linkToSession(const QString& orderId, const QString& sessionId,
                                            const QString& employeeId) {
  return actionResult(useCases_.linkOrderToSession->call({orderId, sessionId, employeeId}),
                      QStringLiteral("فشل ربط الطلب بالجلسة: "), false);
}

QFuture<bool> CafeteriaCubit::completeOrderById(const QString& orderId, const QString& employeeId,
                                                PaymentMethodKind paymentMethod,
                                                const std::optional<QString>& customerId,
                                                const std::optional<CreditOverride>& creditOverride,
                                                std::optional<int64_t> taxRateBps) {
  // Filled by name, because the params' field order differs from this method's argument order.
  CompleteOrderParams p;
  p.orderId = orderId;
  p.employeeId = employeeId;
  p.paymentMethod = paymentMethod;
  p.customerId = customerId;
  p.creditOverride = creditOverride;
  p.taxRateBps = taxRateBps;
  // Passes true, so the failure's code reaches errorCode along with the message.
  return actionResult(useCases_.completeOrder->call(p), QStringLiteral("فشل إكمال الطلب: "), true);
}

// Clears the message and its code together, so no code outlives its message. historyError is left
// alone; loadHistory resets it.
void CafeteriaCubit::clearError() {
  CafeteriaState next = state();
  next.error.reset();
  next.errorCode.reset();
  emitState(std::move(next));
}

}  // namespace orvanta
