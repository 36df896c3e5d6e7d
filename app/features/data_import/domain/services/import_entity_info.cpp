/*
 * Maps import kinds, field keys and row statuses to the Arabic texts shown to the operator. The
 * field lists are the base: columnsHint and labelOfField both walk the list that fields returns
 * for the kind, so a change to a list reaches both of them.
 */
#include "features/data_import/domain/services/import_entity_info.h"

namespace orvanta {

QString ImportEntityInfo::label(ImportEntity entity) {
  switch (entity) {
    case ImportEntity::products: return QStringLiteral("المنتجات");
    case ImportEntity::customers: return QStringLiteral("العملاء");
    case ImportEntity::resources: return QStringLiteral("الأجهزة");
  }
  return {};
}

// The lists are built on the first call and live until the program ends, so callers may keep the
// reference. Keys must equal the cell keys of the rows: the report fetches cells by them, and a
// key that matches none gives an empty column. The order here is also the order of the report's
// columns.
const std::vector<ImportFieldInfo>& ImportEntityInfo::fields(ImportEntity entity) {
  static const std::vector<ImportFieldInfo> kProducts = {
      {QStringLiteral("name"), QStringLiteral("الاسم"), true},
      {QStringLiteral("price"), QStringLiteral("السعر"), true},
      {QStringLiteral("category"), QStringLiteral("الفئة"), true},
      {QStringLiteral("barcode"), QStringLiteral("الباركود"), false},
      {QStringLiteral("stock"), QStringLiteral("الكمية"), false},
      {QStringLiteral("cost"), QStringLiteral("التكلفة"), false},
  };
  static const std::vector<ImportFieldInfo> kCustomers = {
      {QStringLiteral("name"), QStringLiteral("الاسم"), true},
      {QStringLiteral("phone"), QStringLiteral("الهاتف"), true},
      {QStringLiteral("notes"), QStringLiteral("ملاحظات"), false},
  };
  static const std::vector<ImportFieldInfo> kResources = {
      {QStringLiteral("name"), QStringLiteral("الاسم"), true},
      {QStringLiteral("activity"), QStringLiteral("النشاط"), true},
      {QStringLiteral("plan"), QStringLiteral("خطة التعرفة"), false},
      {QStringLiteral("rate"), QStringLiteral("سعر الساعة"), false},
  };
  switch (entity) {
    case ImportEntity::products: return kProducts;
    case ImportEntity::customers: return kCustomers;
    case ImportEntity::resources: return kResources;
  }
  // A reference has to refer to some list, so a value outside the enumeration gets the products.
  return kProducts;
}

QString ImportEntityInfo::columnsHint(ImportEntity entity) {
  QStringList required;
  QStringList optional;
  // The condition picks the list to append to, which keeps field order within both groups. For
  // customers the hint names الاسم and الهاتف as required and ملاحظات as optional.
  for (const ImportFieldInfo& field : fields(entity)) (field.required ? required : optional) << field.label;
  QString hint = QStringLiteral("الأعمدة المطلوبة: ") + required.join(QStringLiteral("، "));
  if (!optional.isEmpty()) hint += QStringLiteral(". اختيارية: ") + optional.join(QStringLiteral("، "));
  return hint;
}

// The kind matters because the keys differ between kinds: "phone" has a label for customers, but
// for products it comes back unchanged.
QString ImportEntityInfo::labelOfField(ImportEntity entity, const QString& key) {
  for (const ImportFieldInfo& field : fields(entity)) {
    if (field.key == key) return field.label;
  }
  return key;
}

QString ImportEntityInfo::statusLabel(ImportRowStatus status) {
  // There is no default case, so compilers can warn when a new status has no label.
  switch (status) {
    case ImportRowStatus::valid: return QStringLiteral("صالح");
    case ImportRowStatus::invalid: return QStringLiteral("غير صالح");
    case ImportRowStatus::duplicateExisting: return QStringLiteral("موجود مسبقاً");
    case ImportRowStatus::duplicateInFile: return QStringLiteral("مكرر في الملف");
    case ImportRowStatus::requiresZeroCostConfirmation: return QStringLiteral("يحتاج تأكيد تكلفة صفر");
  }
  return {};
}

}  // namespace orvanta
