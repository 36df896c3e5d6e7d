/*
 * Turns audit actions, entity types, JSON values and times into text for people, mostly Arabic.
 * Actions and entity types each have two wordings, one of which the CSV export uses, and in both
 * pairs one function builds on the other, so a changed label can show up in both places. Names
 * without a translation come back as they are instead of failing. The only shared state is two
 * constant lookup tables, each filled on first use.
 */
#include "features/audit/domain/services/audit_log_text.h"

#include "core/utils/ordered_json.h"

#include "core/utils/arabic_format.h"

#include <QHash>

namespace orvanta {

// The switch has no default, so a compiler that checks enum switches can point out an action added
// without a label.
QString auditActionLabel(AuditAction action) {
  switch (action) {
    case AuditAction::create: return QStringLiteral("إنشاء");
    case AuditAction::update: return QStringLiteral("تحديث");
    case AuditAction::delete_: return QStringLiteral("حذف");
    case AuditAction::login: return QStringLiteral("تسجيل دخول");
    case AuditAction::logout: return QStringLiteral("تسجيل خروج");
    case AuditAction::failedLogin: return QStringLiteral("فشل تسجيل الدخول");
    case AuditAction::permissionDenied: return QStringLiteral("رفض الصلاحية");
    case AuditAction::priceModification: return QStringLiteral("تعديل السعر");
    case AuditAction::cashDiscrepancy: return QStringLiteral("فرق في الصندوق");
    case AuditAction::sessionCancellation: return QStringLiteral("إلغاء جلسة");
    case AuditAction::productReturn: return QStringLiteral("إرجاع منتج");
    case AuditAction::inventoryAdjustment: return QStringLiteral("تعديل المخزون");
    case AuditAction::shiftOpened: return QStringLiteral("فتح وردية");
    case AuditAction::shiftClosed: return QStringLiteral("إغلاق وردية");
    case AuditAction::expenseRecorded: return QStringLiteral("تسجيل مصروف");
    case AuditAction::discountApplied: return QStringLiteral("تطبيق خصم");
    case AuditAction::roleChanged: return QStringLiteral("تغيير الدور");
    case AuditAction::accountLocked: return QStringLiteral("قفل الحساب");
    case AuditAction::accountUnlocked: return QStringLiteral("فتح الحساب");
    case AuditAction::settingsModified: return QStringLiteral("تعديل الإعدادات");
    case AuditAction::suspiciousActivityDetected: return QStringLiteral("نشاط مشبوه");
    case AuditAction::backupCreated: return QStringLiteral("إنشاء نسخة احتياطية");
    case AuditAction::backupFailed: return QStringLiteral("فشل النسخ الاحتياطي");
    case AuditAction::preRestoreBackupCreated: return QStringLiteral("نسخة ما قبل الاستعادة");
    case AuditAction::restoreRequested: return QStringLiteral("طلب استعادة");
    case AuditAction::restoreSucceeded: return QStringLiteral("نجاح الاستعادة");
    case AuditAction::restoreFailed: return QStringLiteral("فشل الاستعادة");
    case AuditAction::tabItemVoid: return QStringLiteral("إلغاء بند من حساب جلسة");
    case AuditAction::tournamentRefund: return QStringLiteral("استرداد رسوم بطولة");
    case AuditAction::settlementCorrection: return QStringLiteral("تصحيح تسوية جلسة");
    case AuditAction::dataImported: return QStringLiteral("استيراد بيانات");
    case AuditAction::membershipGranted: return QStringLiteral("منح عضوية");
    case AuditAction::membershipRevoked: return QStringLiteral("إلغاء عضوية");
    case AuditAction::creditTermsChanged: return QStringLiteral("تعديل مهلة الآجل");
  }
  // Reached only by a value without a case above; it shows the action's stored name instead of an
  // empty label.
  return auditActionName(action);
}

// Lists only the actions whose wording in the CSV differs from auditActionLabel. Every other
// action falls through to that function, so editing a label there changes exported files too,
// while editing one of these six there does not.
QString auditActionExportLabel(AuditAction action) {
  switch (action) {
    case AuditAction::cashDiscrepancy: return QStringLiteral("فرق نقدي");
    case AuditAction::inventoryAdjustment: return QStringLiteral("تعديل مخزون");
    case AuditAction::roleChanged: return QStringLiteral("تغيير دور");
    case AuditAction::accountLocked: return QStringLiteral("قفل حساب");
    case AuditAction::accountUnlocked: return QStringLiteral("فتح حساب");
    case AuditAction::settingsModified: return QStringLiteral("تعديل إعدادات");
    default: return auditActionLabel(action);
  }
}

// Gives the entity type's name for the CSV export, and is the first lookup of
// auditEntityTypeScreenName.
QString auditEntityTypeDisplayName(const QString& entityType) {
  // Keys must be lower case, because the lookup lowers the name first. The table is built once,
  // even when threads arrive together, and is only read afterwards.
  static const QHash<QString, QString> names = {
      {QStringLiteral("session"), QStringLiteral("جلسة")},     {QStringLiteral("resource"), QStringLiteral("جهاز")},
      {QStringLiteral("product"), QStringLiteral("منتج")},     {QStringLiteral("order"), QStringLiteral("طلب")},
      {QStringLiteral("sale"), QStringLiteral("عملية بيع")},   {QStringLiteral("expense"), QStringLiteral("مصروف")},
      {QStringLiteral("shift"), QStringLiteral("وردية")},      {QStringLiteral("user"), QStringLiteral("مستخدم")},
      {QStringLiteral("settings"), QStringLiteral("إعدادات")},
  };
  // The fallback is the name as given, not its lowered form: "Session" finds the entry for
  // "session", while an unknown "Foo_Bar" comes back as "Foo_Bar".
  return names.value(entityType.toLower(), entityType);
}

// Knows more types than the export does. A type listed only here, such as "supplier", keeps its
// stored name in the CSV; moving its entry to the table above would change exported files.
QString auditEntityTypeScreenName(const QString& entityType) {
  static const QHash<QString, QString> more = {
      {QStringLiteral("navigation"), QStringLiteral("تنقل")},     {QStringLiteral("activity"), QStringLiteral("نشاط")},
      {QStringLiteral("pricing_plan"), QStringLiteral("خطة تسعير")}, {QStringLiteral("reservation"), QStringLiteral("حجز")},
      {QStringLiteral("transaction"), QStringLiteral("معاملة مالية")}, {QStringLiteral("cafeteria_order"), QStringLiteral("طلب كافيتريا")},
      {QStringLiteral("customer"), QStringLiteral("عميل")},       {QStringLiteral("customer_membership"), QStringLiteral("عضوية")},
      {QStringLiteral("loyalty"), QStringLiteral("ولاء")},        {QStringLiteral("package"), QStringLiteral("باقة")},
      {QStringLiteral("purchase_invoice"), QStringLiteral("فاتورة شراء")},
      {QStringLiteral("purchase_receipt"), QStringLiteral("استلام بضاعة")},
      {QStringLiteral("supplier"), QStringLiteral("مورد")},       {QStringLiteral("supplier_payment"), QStringLiteral("دفعة مورد")},
      {QStringLiteral("backup"), QStringLiteral("نسخة احتياطية")}, {QStringLiteral("data_import"), QStringLiteral("استيراد بيانات")},
      {QStringLiteral("tournament"), QStringLiteral("بطولة")},
  };
  const QString shown = auditEntityTypeDisplayName(entityType);
  // An unchanged name means the first table had no entry, which holds because none of its labels
  // equals its key. "Supplier" comes back from there unchanged, so it is looked up here as
  // "supplier"; "session" is already translated and skips this table.
  return shown != entityType ? shown : more.value(entityType.toLower(), entityType);
}

namespace {

// Appends to one string while walking the value depth first, calling itself for each member and
// item. An object {"price": 5, "tags": ["a", null]} becomes {price: 5, tags: [a, null]}, and empty
// containers become {} and [].
void appendMapText(QString& out, const OrderedJson& value) {
  if (value.is_object()) {
    out += QLatin1Char('{');
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      // The separator goes before every member but the first, so none trails at the end.
      if (!first) out += QStringLiteral(", ");
      first = false;
      out += QString::fromStdString(key) + QStringLiteral(": ");
      appendMapText(out, member);
    }
    out += QLatin1Char('}');
  } else if (value.is_array()) {
    out += QLatin1Char('[');
    bool first = true;
    for (const auto& item : value) {
      if (!first) out += QStringLiteral(", ");
      first = false;
      appendMapText(out, item);
    }
    out += QLatin1Char(']');
  } else if (value.is_string()) {
    // Strings go in without quotes or escapes, so the text is for reading only: the string "5" and
    // the number 5 look the same, and a comma inside a string looks like a separator.
    out += QString::fromStdString(value.get<std::string>());
  } else {
    out += QString::fromStdString(value.dump());  // numbers, booleans and null in their plain form
  }
}

}  // namespace

// Accepts any JSON value, not just an object; csvRow uses it for the details column and leaves the
// quoting to csvField.
QString auditMapText(const OrderedJson& value) {
  QString out;
  appendMapText(out, value);
  return out;
}

QString auditTimeText(const DateTime& timestamp) {
  // Both parts below come from this one local value, so the seconds belong to the same moment as
  // the date and time before them.
  const DateTime local = timestamp.toLocal();
  // The seconds are padded before their digits are converted, so second 7 goes in as "07" and
  // keeps its two places.
  return formatDateTime(local) + QLatin1Char(':') +
         toArabicDigits(QStringLiteral("%1").arg(local.fields().second, 2, 10, QLatin1Char('0')));
}

}  // namespace orvanta
