/*
 * Keeps the system's rights in one macro list and derives from it whatever must agree with it. The
 * list takes a macro X and applies it to each (name, label) pair; here that yields the enumerators
 * and their count, and the source file expands it again into its table of texts. A new right
 * therefore needs one new entry and no second edit in either place. Renaming an entry also changes
 * its stored name, so override rows saved under the old name no longer match and are skipped by
 * overridesFromStorage. Moving an entry leaves stored rows valid, but changes the order of
 * allPermissions and of PermissionGrants.
 */
#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

// The rights of the system, in their fixed order, with the Arabic label the rights editor shows.
// A right is stored by its name (user_permission_grants.permission); nothing stores its position.
#define ORVANTA_PERMISSIONS(X)                                             \
  X(viewSessions, "عرض الجلسات")                                           \
  X(createSession, "إنشاء جلسة")                                           \
  X(updateSession, "تحديث جلسة")                                           \
  X(deleteSession, "حذف جلسة")                                             \
  X(endSession, "إنهاء جلسة")                                              \
  X(viewPos, "عرض نقطة البيع")                                             \
  X(createSale, "إنشاء عملية بيع")                                         \
  X(updateSale, "تحديث عملية بيع")                                         \
  X(deleteSale, "حذف عملية بيع")                                           \
  X(applyDiscount, "تطبيق خصم")                                            \
  X(processRefund, "معالجة مرتجع")                                         \
  X(viewInventory, "عرض المخزون")                                          \
  X(createProduct, "إنشاء منتج")                                           \
  X(updateProduct, "تحديث منتج")                                           \
  X(deleteProduct, "حذف منتج")                                             \
  X(adjustStock, "تعديل المخزون")                                          \
  X(viewStockMovements, "عرض حركات المخزون")                               \
  X(performStockCount, "إجراء جرد")                                        \
  X(viewCashRegister, "عرض الصندوق")                                       \
  X(openCashRegister, "فتح الصندوق")                                       \
  X(closeCashRegister, "إغلاق الصندوق")                                    \
  X(addExpense, "إضافة مصروف")                                             \
  X(viewCashMovements, "عرض حركات الصندوق")                                \
  X(viewReports, "عرض التقارير")                                           \
  X(generateSessionsReport, "توليد تقرير الجلسات")                         \
  X(generateSalesReport, "توليد تقرير المبيعات")                           \
  X(generateProfitLossReport, "توليد تقرير الأرباح والخسائر")              \
  X(generateCashRegisterReport, "توليد تقرير الصندوق")                     \
  X(generateInventoryReport, "توليد تقرير المخزون")                        \
  X(generateEmployeeReport, "توليد تقرير الموظفين")                        \
  X(exportReports, "تصدير التقارير")                                       \
  X(viewUsers, "عرض المستخدمين")                                           \
  X(createUser, "إنشاء مستخدم")                                            \
  X(updateUser, "تحديث مستخدم")                                            \
  X(deleteUser, "حذف مستخدم")                                              \
  X(assignRole, "تعيين دور")                                               \
  X(lockUser, "قفل مستخدم")                                                \
  X(unlockUser, "فتح مستخدم")                                              \
  X(changeUserPassword, "تغيير كلمة المرور")                               \
  X(viewSettings, "عرض الإعدادات")                                         \
  X(updateSettings, "تحديث الإعدادات")                                     \
  X(manageResources, "إدارة الأجهزة")                                      \
  X(managePricing, "إدارة الأسعار")                                        \
  X(manageNotifications, "إدارة التنبيهات")                                \
  X(viewAuditLog, "عرض سجل التدقيق")                                       \
  X(viewSuspiciousActivities, "عرض الأنشطة المشبوهة")                      \
  X(voidTabItem, "إلغاء بند من حساب جلسة")                                 \
  X(refundTournament, "استرداد رسوم بطولة")                                \
  X(reverseSettlement, "عكس تسوية جلسة")                                   \
  X(viewCustomers, "عرض العملاء")                                          \
  X(editCustomers, "تعديل العملاء")                                        \
  X(viewCustomerFinancials, "عرض البيانات المالية للعميل")                 \
  X(viewSalesHistory, "عرض سجل المبيعات")                                  \
  X(manageCustomerCredit, "إدارة آجل العميل")                              \
  X(overrideCreditLimit, "تجاوز حد الآجل")                                 \
  X(collectCustomerDebt, "تحصيل مديونية العميل")                           \
  X(adjustLoyalty, "تعديل نقاط الولاء")                                    \
  X(manageLoyaltySettings, "إدارة إعدادات الولاء")                         \
  X(managePackages, "إدارة الباقات")                                       \
  X(sellPackages, "بيع الباقات")                                           \
  X(refundPackages, "استرداد الباقات")                                     \
  X(viewPurchasing, "عرض المشتريات والموردين")                             \
  X(manageSuppliers, "إدارة الموردين")                                     \
  X(managePurchaseInvoices, "إدارة فواتير الشراء")                         \
  X(receivePurchaseGoods, "استلام بضاعة المشتريات")                        \
  X(paySuppliers, "سداد الموردين")

// Takes both arguments because the list passes two to whatever macro it is given, and drops the
// label. The comma left after the last name is allowed in an enum. The helper is undefined right
// after use so that it does not reach the files that include this header, while the list itself
// stays defined, as the source file needs it.
#define ORVANTA_PERMISSION_ENUMERATOR(name, label) name,
// No enumerator has a value of its own, so they count up from 0 in list order: viewSessions is 0,
// createSession 1, updateSession 2, and the last is kPermissionCount - 1. The source file relies
// on this twice: allPermissions casts each index to a right, and permissionName and
// permissionLabel use the right as an index into the table of texts. A gap or an explicit value
// would break both. Listing a name twice does not compile.
enum class Permission { ORVANTA_PERMISSIONS(ORVANTA_PERMISSION_ENUMERATOR) };
#undef ORVANTA_PERMISSION_ENUMERATOR

// Ignores both arguments, since only the number of entries matters. The plus sign stands in front
// of the one, so the expansions join into a single sum without any separator in the list.
#define ORVANTA_PERMISSION_COUNT(name, label) +1
// Three entries would expand to 0 +1 +1 +1, which is 3; the leading 0 keeps the expression valid
// even for an empty list. The sum is a compile-time constant, as it has to be to serve as the
// array size of allPermissions and in the source file's static_assert. Being inline, it is one and
// the same object in every source file that includes the header.
inline constexpr int kPermissionCount = 0 ORVANTA_PERMISSIONS(ORVANTA_PERMISSION_COUNT);
#undef ORVANTA_PERMISSION_COUNT

// Per-user overrides of the role's rights: true adds a right, false withdraws it. Applied in key
// (declaration) order; the outcome does not depend on it, since each right appears once.
using PermissionGrants = std::map<Permission, bool>;

// Every right, in declaration order.
[[nodiscard]] const std::array<Permission, kPermissionCount>& allPermissions();
// The stored name, e.g. "viewSessions".
[[nodiscard]] QString permissionName(Permission permission);
// The Arabic label of the rights editor.
[[nodiscard]] QString permissionLabel(Permission permission);
// The right whose stored name equals `name` exactly, or none.
[[nodiscard]] std::optional<Permission> permissionFromName(QStringView name);

// Stored override rows, as (granted, name) pairs, turned into overrides in row order; a name that
// is no right is skipped.
[[nodiscard]] PermissionGrants overridesFromStorage(const std::vector<std::pair<bool, QString>>& rows);

}  // namespace orvanta
