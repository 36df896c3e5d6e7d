/*
 * Checks the input of the creation and void use cases before the repository is asked. Refused
 * input is answered at once with a finished future, so no database request is made for it.
 * Accepted input is passed on, but the repository takes its arguments in a different order from
 * the params' fields, and with many of them QStrings a swap would still compile.
 */
#include "features/cafeteria/domain/usecases/cafeteria_usecases.h"

#include "core/error/future_result.h"
#include "features/cafeteria/domain/services/cafeteria_order_rules.h"

#include <initializer_list>

namespace orvanta {

namespace {

// The refusal of blank void input: the reason first, then any other field.
std::optional<Failure> missingInput(const QString& reason, std::initializer_list<QString> others) {
  // Trimming makes a reason of spaces count as blank. When the reason and an id are both blank,
  // the answer carries VOID_REASON_REQUIRED.
  if (reason.trimmed().isEmpty()) return ValidationFailure(QStringLiteral("سبب الإلغاء مطلوب"), QStringLiteral("VOID_REASON_REQUIRED"));
  for (const QString& field : others) {
    if (field.trimmed().isEmpty()) return ValidationFailure(QStringLiteral("بيانات الإلغاء غير مكتملة"));
  }
  return std::nullopt;
}

}  // namespace

std::optional<Failure> createOrderInputFailure(const CreateCafeteriaOrderParams& p) {
  if (p.items.empty()) return ValidationFailure(QStringLiteral("لا يمكن إنشاء طلب بدون منتجات"));
  if (p.total < 1) return ValidationFailure(QStringLiteral("المبلغ الإجمالي يجب أن يكون موجباً"));
  if (!p.sessionId && !p.customerName) return ValidationFailure(QStringLiteral("يجب تحديد رقم الجلسة أو اسم العميل"));
  if (const std::optional<QString> refusal = orderLineRefusal(p.items)) return ValidationFailure(*refusal);
  for (const OrderItem& item : p.items) {
    // A product that leaves 64 bits comes back as none, which never equals a plain number, so it
    // is refused here too. Quantity 3 at 1500 must carry a total of 4500.
    if (checkedLineTotal(item.quantity, item.unitPrice) != item.total) {
      return ValidationFailure(QStringLiteral("خطأ في حساب إجمالي المنتج: ") + item.productName);
    }
  }
  int64_t sum = 0;
  bool overflow = false;
  // Once one addition overflows, the || skips the remaining ones. Lines of 4500 and 2000 need an
  // order total of 6500.
  for (const OrderItem& item : p.items) overflow = overflow || __builtin_add_overflow(sum, item.total, &sum);
  if (overflow || sum != p.total) return ValidationFailure(QStringLiteral("خطأ في حساب المجموع الكلي"));
  return std::nullopt;
}

Future<CafeteriaOrder> CreateCafeteriaOrder::call(const CreateCafeteriaOrderParams& p) {
  if (const std::optional<Failure> failure = createOrderInputFailure(p)) return readyResult(Result<CafeteriaOrder>(*failure));
  return repository_->createOrder(p.customerName, p.employeeId, p.items, p.requestId, p.sessionId, p.total);
}

Future<void> VoidTabOrder::call(const VoidTabOrderParams& p) {
  if (const std::optional<Failure> failure = missingInput(p.reason, {p.orderId, p.employeeId})) {
    return readyResult(Result<void>(*failure));
  }
  // Trimmed here because the check above only looked at trimmed copies; an id given as " 12 " goes
  // on as "12".
  return repository_->voidTabOrder(p.employeeId.trimmed(), p.orderId.trimmed(), p.reason.trimmed());
}

Future<std::optional<CafeteriaOrder>> VoidTabOrderItem::call(const VoidTabOrderItemParams& p) {
  if (const std::optional<Failure> failure = missingInput(p.reason, {p.orderId, p.itemId, p.employeeId})) {
    return readyResult(Result<std::optional<CafeteriaOrder>>(*failure));
  }
  return repository_->voidTabOrderItem(p.employeeId.trimmed(), p.itemId.trimmed(), p.orderId.trimmed(),
                                       p.reason.trimmed());
}

}  // namespace orvanta
