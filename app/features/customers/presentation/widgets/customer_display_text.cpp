/*
 * Turns stored status, payment and transaction tokens into Arabic labels for display. Each public
 * function keeps its own static table and hands it to one shared lookup; a token missing from the
 * table falls back to the raw text or, for payments, to the tender editor's label.
 */
#include "features/customers/presentation/widgets/customer_display_text.h"

#include "core/widgets/split_tender_controller.h"

#include <optional>
#include <utility>

namespace orvanta {

namespace {

// Scans the table in order by exact, case-sensitive comparison, so "Active" does not match
// "active". N is deduced from the array, so a row can be added without touching a count. No match
// gives nullopt, which leaves the fallback to the caller.
template <size_t N>
std::optional<QString> customerTokenLabel(const std::pair<const char*, const char*> (&table)[N], const QString& token) {
  for (const auto& [key, label] : table) {
    if (token == QLatin1String(key)) return QString::fromUtf8(label);
  }
  return std::nullopt;
}

}  // namespace

QString customerSessionStatusLabel(const QString& status) {
  static const std::pair<const char*, const char*> kStatuses[] = {
      {"active", "قيد التشغيل"},
      {"paused", "متوقفة مؤقتاً"},
      {"completed", "مكتملة"},
      {"cancelled", "ملغاة"},
  };
  return customerTokenLabel(kStatuses, status).value_or(status);
}

QString customerPaymentMethodLabel(const QString& method) {
  static const std::pair<const char*, const char*> kMethods[] = {
      {"on_account", "آجل"},
      {"mixed", "مقسّم"},
      {"session_tab", "حساب جلسة"},
      {"unrecorded", "غير مسجل"},
  };
  // cash, card and eWallet read as the tender editor names them.
  return customerTokenLabel(kMethods, method).value_or(SplitTenderController::methodLabel(method));
}

QString customerTransactionTypeLabel(const QString& type) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {"sale", "بيع نقطة البيع"},
      {"return", "مرتجع"},
      {"session_settlement", "سداد فاتورة جلسة"},
      {"session_charge", "مشتريات على حساب جلسة"},
      {"debt_collection", "تحصيل دين"},
      {"package_sale", "بيع باقة"},
      {"package_refund", "استرداد باقة"},
      {"expense", "مصروف"},
  };
  return customerTokenLabel(kTypes, type).value_or(type);
}

}  // namespace orvanta
