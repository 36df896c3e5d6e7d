/*
 * Turns the stored keys, moments and amounts of money events into the texts the sales history
 * shows. Two fixed tables of key and label serve both purposes: the single-label functions search
 * them, and the overloads taking an edition filter them for the combo boxes. A label changed in a
 * table therefore changes in the lists, the rows and the detail alike.
 */
#include "features/sales_history/presentation/pages/sales_history_labels.h"

#include "core/utils/arabic_format.h"

#include <QDateTime>
#include <QStringList>

#include <cstdlib>

namespace orvanta {

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The order of the entries is the order of the filter list.
const std::vector<std::pair<QString, QString>>& historyKinds() {
  static const std::vector<std::pair<QString, QString>> kinds = {
      {QStringLiteral("session_revenue"), QStringLiteral("دفعة جلسة")},
      {QStringLiteral("sale"), QStringLiteral("بيع نقطة البيع")},
      {QStringLiteral("return"), QStringLiteral("مرتجع")},
      {QStringLiteral("session_settlement"), QStringLiteral("سداد فاتورة جلسة")},
      {QStringLiteral("session_charge"), QStringLiteral("مشتريات على حساب جلسة")},
      {QStringLiteral("tournament_entry_fee"), QStringLiteral("رسوم بطولة")},
      {QStringLiteral("tournament_entry_refund"), QStringLiteral("استرداد رسوم بطولة")},
      {QStringLiteral("settlement_correction"), QStringLiteral("تصحيح تسوية")},
      {QStringLiteral("settlement_credit_note"), QStringLiteral("إشعار دائن")},
      {QStringLiteral("on_account_sale"), QStringLiteral("بيع آجل")},
      {QStringLiteral("debt_collection"), QStringLiteral("تحصيل دين")},
      {QStringLiteral("on_account_session_settlement"), QStringLiteral("فاتورة جلسة آجلة")},
      {QStringLiteral("on_account_return"), QStringLiteral("مرتجع آجل")},
      {QStringLiteral("package_sale"), QStringLiteral("بيع باقة")},
      {QStringLiteral("package_usage"), QStringLiteral("استخدام باقة")},
      {QStringLiteral("package_usage_reversal"), QStringLiteral("عكس استخدام باقة")},
      {QStringLiteral("package_expiry"), QStringLiteral("انتهاء باقة")},
      {QStringLiteral("package_refund"), QStringLiteral("استرداد باقة")},
      {QStringLiteral("expense"), QStringLiteral("مصروف")},
      {QStringLiteral("loyalty_redemption"), QStringLiteral("خصم ولاء")},
  };
  return kinds;
}

QString historyKind(const QString& kind) {
  for (const auto& [key, label] : historyKinds()) {
    if (key == kind) return label;
  }
  return QStringLiteral("عملية أخرى");
}

const std::vector<std::pair<QString, QString>>& historyMethods() {
  static const std::vector<std::pair<QString, QString>> methods = {
      {QStringLiteral("cash"), QStringLiteral("نقدي")},
      {QStringLiteral("card"), QStringLiteral("بطاقة")},
      {QStringLiteral("eWallet"), QStringLiteral("محفظة إلكترونية")},
      {QStringLiteral("session_tab"), QStringLiteral("حساب جلسة")},
      {QStringLiteral("unrecorded"), QStringLiteral("غير مسجل")},
      {QStringLiteral("on_account"), QStringLiteral("آجل")},
      {QStringLiteral("mixed"), QStringLiteral("مقسّم")},
  };
  return methods;
}

// An absent method and the key "unrecorded" give the same label. An empty string is neither: it is
// not in the table and comes back as empty text, so callers that use it for "no method" have to
// pass nullopt instead.
QString historyMethod(const std::optional<QString>& method) {
  if (!method) return QStringLiteral("غير مسجل");
  for (const auto& [key, label] : historyMethods()) {
    if (key == *method) return label;
  }
  return *method;
}

// Only the filter's list is narrowed. historyKind still searches the full table, so an event of a
// kind the edition leaves out keeps its label.
std::vector<std::pair<QString, QString>> historyKinds(const EditionKinds& kinds) {
  std::vector<std::pair<QString, QString>> shown;
  for (const auto& entry : historyKinds()) {
    if (kinds.showsMoneyKind(entry.first)) shown.push_back(entry);
  }
  return shown;
}

std::vector<std::pair<QString, QString>> historyMethods(const EditionKinds& kinds) {
  std::vector<std::pair<QString, QString>> shown;
  for (const auto& entry : historyMethods()) {
    if (kinds.showsPaymentMethod(entry.first)) shown.push_back(entry);
  }
  return shown;
}

// The day is the local one: 22:30 UTC on the 31st, in a zone two hours ahead, prints as the 1st.
QString historyDate(const DateTime& moment) {
  return toArabicDigits(moment.toLocal().toQDateTime().toLocalTime().toString(QStringLiteral("dd/MM/yyyy")));
}

QString historyTime(const DateTime& moment) {
  return toArabicDigits(moment.toLocal().toQDateTime().toLocalTime().toString(QStringLiteral("HH:mm")));
}

QString historyMoney(int64_t piastres) { return formatPiastresWithCurrency(piastres); }

// The sign is dropped, so parts of 3000 and -2000 both read as plain amounts. No tenders give an
// empty text.
QString historyTenders(const std::vector<TenderShare>& tenders) {
  QStringList parts;
  for (const TenderShare& share : tenders) {
    parts << historyMethod(share.method) + QLatin1Char(' ') + historyMoney(std::llabs(share.amount));
  }
  return parts.join(QStringLiteral(" · "));
}

}  // namespace orvanta
