/*
 * Formats the values both exporters print and carries one export from report to file.
 * exportReportFile prepares the encoder, folder and path on the calling thread; a worker then
 * encodes the report and writeReportFile puts the bytes on disk. Failures from preparing onwards
 * are logged and end in the answered future, so a caller handles them in one place. When a folder
 * or file cannot be made, helpers examine the disk afterwards to find a reason the user can read.
 */
#include "features/reports/data/services/report_export_texts.h"

#include "core/edition/app_edition.h"
#include "core/error/exceptions.h"
#include "core/utils/atomic_file.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "core/utils/money.h"
#include "core/utils/id_generator.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QtConcurrentRun>

#include <stdexcept>

namespace orvanta::report_export {

QString unknownAmountText() { return QStringLiteral("غير متاح — تكلفة تاريخية غير موثقة"); }

QString moneyText(std::optional<int64_t> piastres) {
  if (!piastres) return unknownAmountText();
  const Money amount = Money::fromPiastres(*piastres);
  // The magnitude is formatted alone and the sign put in front by hand, which gives -1250 its
  // space after the minus.
  const QString digits = amount.abs().format();
  return (amount.isNegative() ? QStringLiteral("- ") : QString()) + digits + QStringLiteral(" ج.م");
}

QString deductionText(std::optional<int64_t> piastres) {
  if (!piastres) return unknownAmountText();
  // moneyText adds no sign above zero, so the minus is put on here: 1250 gives "- 12.50 ج.م".
  if (*piastres > 0) return QStringLiteral("- ") + moneyText(piastres);
  // Negating turns -1250 into "12.50 ج.م", while 0 stays "0.00 ج.م" without a minus.
  return moneyText((-Money::fromPiastres(*piastres)).piastres());
}

QString durationText(std::chrono::milliseconds duration) {
  // The cast cuts toward zero, so 59 seconds print as 0 minutes. Hours are not folded into days:
  // 1500 minutes read as 25 hours and 0 minutes.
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
  // A value outside the enumerators gets the sessions word here, where reportDocumentOf throws.
  return QStringLiteral("الجلسات");
}

namespace {

// Why nothing can be written in `folder`, in the words the user reads; empty when the folder
// looks writable and has room (the system's own text then says what went wrong).
QString unwritableReason(const QString& folder, qint64 bytes) {
  // The first match wins, so a plain file at this path is reported as such before rights or space
  // are looked at. A missing folder skips the first two checks.
  const QFileInfo info(folder);
  if (info.exists() && !info.isDir()) return QStringLiteral("المسار ليس مجلداً");
  if (info.exists() && !info.isWritable()) return QStringLiteral("لا يُسمح بالكتابة في هذا المجلد");
  // A missing folder has no storage of its own to query, hence its parent.
  const QStorageInfo storage(info.exists() ? folder : info.absolutePath());
  if (storage.isValid() && storage.isReadOnly()) return QStringLiteral("المجلد على وسيط للقراءة فقط");
  // A negative count means the free space is unknown, not that the disk is full. With 1000 bytes
  // free, 4096 needed gives this reason; 0 needed never does.
  if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < bytes)
    return QStringLiteral("لا توجد مساحة كافية على القرص");
  return {};
}

// The nearest folder of `path` that exists, where a missing one would have to be made.
QString nearestExistingFolder(QString path) {
  while (!path.isEmpty() && !QFileInfo::exists(path)) {
    const QString parent = QFileInfo(path).absolutePath();
    // A root is its own parent; without this test a missing root, such as an absent drive, would
    // loop forever. That root is then returned although it does not exist.
    if (parent == path) break;
    path = parent;
  }
  return path;
}

// The noreturn mark lets callers end on this call without returning a value. An empty reason or
// detail drops out together with its punctuation.
[[noreturn]] void throwUnwritable(const QString& what, const QString& folder, const QString& reason,
                                  const QString& detail) {
  QString text = what + QStringLiteral(" ") + folder;
  if (!reason.isEmpty()) text += QStringLiteral(": ") + reason;
  if (!detail.isEmpty()) text += QStringLiteral(" (") + detail + QStringLiteral(")");
  throw std::runtime_error(text.toStdString());
}

}  // namespace

QString reportsFolder(const QString& documents) {
  const QString folder = windowsEditionDirectory(documents) + QStringLiteral("/reports");
  if (!QDir().mkpath(folder)) {
    const QString existing = nearestExistingFolder(folder);
    // Nothing is being written yet, so 0 bytes switches the space check off. If the path itself
    // exists, as a plain file there would, the nearest existing path is not repeated.
    throwUnwritable(QStringLiteral("تعذّر إنشاء مجلد التقارير"), folder, unwritableReason(existing, 0),
                    existing == folder ? QString() : QStringLiteral("أقرب مسار موجود: ") + existing);
  }
  return folder;
}

QString reportFilePath(const QString& folder, ReportType type, const DateTime& now, const QString& extension) {
  // The milliseconds order names by time, and the UUID keeps two exports in the same millisecond
  // apart.
  const QString stamp = now.toLocal().toQDateTime().toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"));
  return folder + QStringLiteral("/report_") + reportTypeName(type) + QLatin1Char('_') + stamp + QLatin1Char('_') +
         newUuidV4() + QLatin1Char('.') + extension;
}

QString writeReportFile(const QString& path, const QByteArray& bytes) {
  try {
    NoReplaceFileWriter writer(path);
    writer.append(bytes);
    return writer.commit();
  } catch (const FileWriteError& e) {
    // The folder is examined after the failure, so the reason may be empty; the writer's own text
    // is passed along either way. Exceptions of other types leave this function unchanged.
    const QString folder = QFileInfo(path).absolutePath();
    throwUnwritable(QStringLiteral("تعذّر حفظ ملف التقرير في"), folder, unwritableReason(folder, bytes.size()),
                    QString::fromLocal8Bit(e.what()));
  }
}

QFuture<QString> exportReportFile(std::shared_ptr<const Report> report, const QString& format, const QString& extension,
                                  const std::function<QString()>& documentsFolder,
                                  const std::shared_ptr<const Clock>& clock,
                                  const std::function<ReportEncoder()>& prepare) {
  // The qualified name is needed because the parameter hides the function of the same name.
  const QString documents = documentsFolder ? documentsFolder() : report_export::documentsFolder();
  Logger::info(QStringLiteral("Starting ") + format + QStringLiteral(" export for report ") + report->id);
  const QString errorLine = QStringLiteral("Error exporting ") + format;
  try {
    // This runs before the folder is made, so a throw here creates nothing on disk.
    ReportEncoder encode = prepare();
    const QString folder = reportsFolder(documents);
    const DateTime now = (clock ? DateTime::fromQDateTime(clock->now()) : DateTime::now()).toLocal();
    // report->type has to be read before the shared pointer moves into the worker's lambda below.
    const QString path = reportFilePath(folder, report->type, now, extension);
    // The failure is handed to the future as it was thrown: a plain run would wrap it in an
    // exception whose only text is "std::exception".
    return QtConcurrent::run([report = std::move(report), encode = std::move(encode), path, format,
                              errorLine](QPromise<QString>& promise) {
      try {
        // Encoding finishes before the writer opens anything, so a report that cannot be laid out
        // leaves no file.
        const QString written = writeReportFile(path, encode(*report));
        Logger::info(format + QStringLiteral(" export completed: ") + written);
        promise.addResult(written);
      } catch (...) {
        Logger::error(errorLine, errorText(std::current_exception()));
        promise.setException(std::current_exception());
      }
    });
  } catch (...) {
    // A failure before the worker starts becomes an already failed future, so the caller sees it
    // the same way as a worker's failure.
    Logger::error(errorLine, errorText(std::current_exception()));
    return QtFuture::makeExceptionalFuture<QString>(std::current_exception());
  }
}

QString documentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

}  // namespace orvanta::report_export
