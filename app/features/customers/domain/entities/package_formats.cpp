/*
 * Formats package minutes, money and history kinds as the Arabic text shown to users.
 */
#include "features/customers/domain/entities/package_formats.h"

#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "features/customers/domain/entities/customer_package.h"

namespace orvanta {

QString formatPackageMinutes(int64_t minutes) {
  const int64_t m = std::max<int64_t>(minutes, 0);
  // 125 minutes splits into 2 and 5, padded to 2:05 before the digits are converted.
  return toArabicDigits(QString::number(m / 60) + QStringLiteral(":") +
                        QStringLiteral("%1").arg(m % 60, 2, 10, QLatin1Char('0')));
}

QString formatPackageMoney(int64_t piastres) {
  return formatMoney(Money::fromPiastres(piastres)) + QStringLiteral(" ج.م");
}

QString packageHistoryKindLabel(const PackageHistoryEntry& entry) {
  // Must come before the plain expiry test below, which would also match this entry; the source
  // entry id tells them apart.
  if (entry.kind == PackageEntryKind::expiry && entry.sourceEntryId) return QStringLiteral("انتهاء بعد العكس");
  if (entry.kind == PackageEntryKind::usage) return QStringLiteral("استخدام");
  if (entry.kind == PackageEntryKind::usageReversal) return QStringLiteral("عكس استخدام");
  if (entry.kind == PackageEntryKind::expiry) return QStringLiteral("انتهاء الصلاحية");
  if (entry.kind == PackageEntryKind::refund) return QStringLiteral("استرداد");
  // A kind without a label is shown as stored.
  return entry.kind;
}

}  // namespace orvanta
