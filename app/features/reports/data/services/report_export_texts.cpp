#include "features/reports/data/services/report_export_texts.h"

#include "core/edition/app_edition.h"
#include "core/error/exceptions.h"
#include "core/utils/atomic_file.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "core/utils/money.h"
#include "core/utils/id_generator.h"

#include <QDir>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrent>

#include <stdexcept>

namespace orvanta::report_export {

QString unknownAmountText() { return QStringLiteral("غير متاح — تكلفة تاريخية غير موثقة"); }

QString moneyText(std::optional<int64_t> piastres) {
  if (!piastres) return unknownAmountText();
  const Money amount = Money::fromPiastres(*piastres);
  const QString digits = amount.abs().format();
  return (amount.isNegative() ? QStringLiteral("- ") : QString()) + digits + QStringLiteral(" ج.م");
}

QString deductionText(std::optional<int64_t> piastres) {
  if (!piastres) return unknownAmountText();
  if (*piastres > 0) return QStringLiteral("- ") + moneyText(piastres);
  return moneyText((-Money::fromPiastres(*piastres)).piastres());
}

QString durationText(std::chrono::milliseconds duration) {
  const int64_t minutes = std::chrono::duration_cast<std::chrono::minutes>(duration).count();
  return QString::number(minutes / 60) + QStringLiteral(" ساعة و ") + QString::number(minutes % 60) +
         QStringLiteral(" دقيقة");
}

QString countText(int64_t count) { return QString::number(count); }

QString dateText(const DateTime& value) {
  return value.toLocal().toQDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QString dateTimeText(const DateTime& value) {
  return value.toLocal().toQDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString periodLine(const Report& report) {
  return QStringLiteral("الفترة: ") + dateText(report.startDate) + QStringLiteral(" - ") + dateText(report.endDate);
}

QString footerLine(const Report& report) {
  return QStringLiteral("تم التوليد في: ") + dateTimeText(report.generatedAt);
}

QString titleWord(ReportType type) {
  switch (type) {
    case ReportType::sessions:
      return QStringLiteral("الجلسات");
    case ReportType::sales:
      return QStringLiteral("المبيعات");
    case ReportType::profitLoss:
      return QStringLiteral("الأرباح والخسائر");
    case ReportType::cashRegister:
      return QStringLiteral("الصندوق");
    case ReportType::inventory:
      return QStringLiteral("المخزون");
    case ReportType::employeePerformance:
      return QStringLiteral("أداء الموظفين");
    case ReportType::accounting:
      return QStringLiteral("المحاسبة");
  }
  return QStringLiteral("الجلسات");
}

QString mapText(const OrderedJson& value) {
  if (value.is_null()) return QStringLiteral("null");
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  // The JSON writer's numbers: integers in decimal, reals in their shortest form (2.0, 45.5).
  if (value.is_number()) return QString::fromStdString(value.dump());
  QStringList parts;
  if (value.is_array()) {
    for (const OrderedJson& item : value) parts << mapText(item);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
  }
  for (auto it = value.begin(); it != value.end(); ++it) {
    parts << QString::fromStdString(it.key()) + QStringLiteral(": ") + mapText(it.value());
  }
  return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString reportsFolder(const QString& documents) {
  const QString folder = windowsEditionDirectory(documents) + QStringLiteral("/reports");
  if (!QDir().mkpath(folder)) {
    throw std::runtime_error((QStringLiteral("تعذّر إنشاء مجلد التقارير: ") + folder).toStdString());
  }
  return folder;
}

QString reportFilePath(const QString& folder, ReportType type, const DateTime& now, const QString& extension) {
  const QString stamp = now.toLocal().toQDateTime().toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"));
  return folder + QStringLiteral("/report_") + reportTypeName(type) + QLatin1Char('_') + stamp + QLatin1Char('_') +
         newUuidV4() + QLatin1Char('.') + extension;
}

QString writeReportFile(const QString& path, const QByteArray& bytes) {
  NoReplaceFileWriter writer(path);
  writer.append(bytes);
  return writer.commit();
}

QFuture<QString> exportReportFile(const Report& report, const QString& format, const QString& extension,
                                  const QString& documents, const std::shared_ptr<const Clock>& clock,
                                  const std::function<std::function<QByteArray()>()>& prepare) {
  Logger::info(QStringLiteral("Starting ") + format + QStringLiteral(" export for report ") + report.id);
  const QString errorLine = QStringLiteral("Error exporting ") + format;
  try {
    std::function<QByteArray()> encode = prepare();
    const QString folder = reportsFolder(documents);
    const DateTime now = (clock ? DateTime::fromQDateTime(clock->now()) : DateTime::now()).toLocal();
    const QString path = reportFilePath(folder, report.type, now, extension);
    return QtConcurrent::run([encode = std::move(encode), path, format, errorLine]() {
      try {
        const QString written = writeReportFile(path, encode());
        Logger::info(format + QStringLiteral(" export completed: ") + written);
        return written;
      } catch (...) {
        Logger::error(errorLine, errorText(std::current_exception()));
        throw;
      }
    });
  } catch (...) {
    Logger::error(errorLine, errorText(std::current_exception()));
    return QtFuture::makeExceptionalFuture<QString>(std::current_exception());
  }
}

QString documentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

}  // namespace orvanta::report_export
