/*
 * Looks up the wording printed for payment, role and movement codes, and builds the two revenue
 * headings. The three code functions work alike: each keeps a constant table, built on its first
 * call, and hands it to one shared lookup. The headings are fixed titles that another shared
 * helper lengthens according to the edition's flags.
 */
#include "features/reports/domain/entities/report_labels.h"

#include <QHash>

namespace orvanta::report_labels {

namespace {

// The code is lowered before the lookup, so a table key must be in lower case or it is never
// found. The fallback is the code as given: "eWallet" finds "ewallet", while "Foo" comes back as
// "Foo".
QString labelOf(const QHash<QString, QString>& labels, const QString& code) {
  return labels.value(code.toLower(), code);
}

// Either flag alone brings the whole suffix; only an edition with neither keeps the bare title.
QString withSources(const QString& title, const EditionKinds& kinds) {
  if (!kinds.sessions && !kinds.cafeteria) return title;
  return title + QStringLiteral(" — كاونتر وجلسات وكافتيريا");
}

}  // namespace

QString paymentMethod(const QString& code) {
  static const QHash<QString, QString> labels{
      {QStringLiteral("cash"), QStringLiteral("نقدي")},
      {QStringLiteral("card"), QStringLiteral("بطاقة")},
      {QStringLiteral("ewallet"), QStringLiteral("محفظة إلكترونية")},
      {QStringLiteral("e_wallet"), QStringLiteral("محفظة إلكترونية")},
      {QStringLiteral("mixed"), QStringLiteral("مقسّم")},
      {QStringLiteral("unrecorded"), QStringLiteral("غير مسجّل")},
      // A sale on the customer's account reads as the sales history and the receipts name it.
      {QStringLiteral("on_account"), QStringLiteral("آجل")},
  };
  return labelOf(labels, code);
}

QString role(const QString& code) {
  static const QHash<QString, QString> labels{
      {QStringLiteral("admin"), QStringLiteral("مدير")},
      {QStringLiteral("employee"), QStringLiteral("موظف")},
  };
  return labelOf(labels, code);
}

QString movementType(const QString& code) {
  static const QHash<QString, QString> labels{
      {QStringLiteral("addition"), QStringLiteral("إضافة")},   {QStringLiteral("subtraction"), QStringLiteral("صرف")},
      {QStringLiteral("adjustment"), QStringLiteral("تسوية")}, {QStringLiteral("return"), QStringLiteral("مرتجع")},
      {QStringLiteral("damage"), QStringLiteral("تالف")},      {QStringLiteral("initial"), QStringLiteral("رصيد افتتاحي")},
  };
  return labelOf(labels, code);
}

QString productRevenueTitle(const EditionKinds& kinds) { return withSources(QStringLiteral("إيراد المنتجات"), kinds); }

QString categoryRevenueTitle(const EditionKinds& kinds) { return withSources(QStringLiteral("إيراد الفئات"), kinds); }

}  // namespace orvanta::report_labels
