/*
 * Exports audit entries to a new CSV or JSON file. exportAuditLogs opens the file, then runs the
 * entries page by page through an AuditExportEncoder, whose begin(), page() and end() pieces are
 * appended in that order. The encoder remembers between pages whether an entry has been written,
 * which decides the JSON separators. CSV carries Arabic labels and flattened details, JSON the
 * stored names and both full values. The file is committed only after the read has succeeded and
 * the closing bytes are in.
 */
#include "features/audit/domain/services/audit_log_export.h"

#include "core/edition/app_edition.h"
#include "core/utils/atomic_file.h"
#include "core/utils/ordered_json.h"
#include "features/audit/domain/services/audit_log_text.h"
#include "features/audit/domain/usecases/audit_usecases.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace orvanta {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Pads with a zero and never cuts: 7 gives "07", 12 stays "12".
QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

QString csvTime(const DateTime& timestamp) {
  const DateTime::Fields f = timestamp.fields();
  return QStringLiteral("%1-%2-%3 %4:%5:%6")
      .arg(f.year, 4, 10, QLatin1Char('0'))
      .arg(twoDigits(f.month), twoDigits(f.day), twoDigits(f.hour), twoDigits(f.minute), twoDigits(f.second));
}

QString csvRow(const AuditLog& entry) {
  QString details;
  // The new value wins, so an entry with both shows only the new one; the old one appears when
  // there is no new value, as after a deletion that records just what was there. With neither, the
  // field is empty but keeps its column.
  if (entry.newValue) {
    details = auditMapText(*entry.newValue);
  } else if (entry.oldValue) {
    details = auditMapText(*entry.oldValue);
  }
  // The order must match the header that AuditExportEncoder::begin() writes.
  const QStringList fields = {csvTime(entry.timestamp),
                              entry.userId,
                              auditActionExportLabel(entry.action),
                              auditEntityTypeDisplayName(entry.entityType),
                              entry.entityId.value_or(QString()),
                              details};
  QString row;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (i > 0) row += QLatin1Char(',');
    row += csvField(fields[i]);
  }
  return row;
}

// Missing values are written as null, not left out, so every item has the same seven keys.
OrderedJson jsonEntry(const AuditLog& entry) {
  OrderedJson object = OrderedJson::object();
  object["timestamp"] = toStd(entry.timestamp.toIso8601());
  object["userId"] = toStd(entry.userId);
  object["action"] = toStd(auditActionName(entry.action));
  object["entityType"] = toStd(entry.entityType);
  object["entityId"] = entry.entityId ? OrderedJson(toStd(*entry.entityId)) : OrderedJson(nullptr);
  object["oldValue"] = entry.oldValue ? *entry.oldValue : OrderedJson(nullptr);
  object["newValue"] = entry.newValue ? *entry.newValue : OrderedJson(nullptr);
  return object;
}

// One array item: the object at two blanks per level, one level in.
QByteArray jsonItem(const AuditLog& entry) {
  // With `replace`, invalid UTF-8 becomes the replacement character; the default handler would
  // throw and end the export over one bad string.
  const std::string text = jsonEntry(entry).dump(2, ' ', false, OrderedJson::error_handler_t::replace);
  QByteArray out("  ");
  // An eighth more leaves room for the added indentation (800 bytes reserve 900); a low guess only
  // costs a reallocation.
  out.reserve(static_cast<qsizetype>(text.size() + text.size() / 8));
  for (char c : text) {
    out += c;
    // Line breaks inside strings are escaped by dump, so a raw '\n' here is always layout and the
    // added blanks cannot alter a value.
    if (c == '\n') out += "  ";
  }
  return out;
}

}  // namespace

QString auditExportFormatName(AuditExportFormat format) {
  return format == AuditExportFormat::csv ? QStringLiteral("csv") : QStringLiteral("json");
}

QString auditExportFileName(const DateTime& localTime, AuditExportFormat format) {
  const DateTime::Fields f = localTime.toLocal().fields();
  return QStringLiteral("audit_logs_%1%2%3_%4%5%6.")
             .arg(f.year, 4, 10, QLatin1Char('0'))
             .arg(twoDigits(f.month), twoDigits(f.day), twoDigits(f.hour), twoDigits(f.minute), twoDigits(f.second)) +
         auditExportFormatName(format);
}

// Resets the state, so an encoder can start another file after end().
QByteArray AuditExportEncoder::begin() {
  empty_ = true;
  if (format_ == AuditExportFormat::json) return QByteArrayLiteral("[");
  const QStringList header = {QStringLiteral("الوقت"),      QStringLiteral("المستخدم"),   QStringLiteral("الإجراء"),
                              QStringLiteral("نوع الكيان"), QStringLiteral("معرف الكيان"), QStringLiteral("التفاصيل")};
  return header.join(QLatin1Char(',')).toUtf8();
}

// The separator goes before each entry, since the encoder cannot know whether another page
// follows. Two JSON entries, on one page or two, give "[", then "\n" and the first item, then
// ",\n" and the second, then "\n]".
QByteArray AuditExportEncoder::page(const std::vector<AuditLog>& entries) {
  QByteArray out;
  if (format_ == AuditExportFormat::csv) {
    QString text;
    for (const AuditLog& entry : entries) text += kCrLf + csvRow(entry);
    out = text.toUtf8();
  } else {
    for (const AuditLog& entry : entries) {
      out += empty_ ? "\n" : ",\n";
      out += jsonItem(entry);
      empty_ = false;
    }
  }
  if (!entries.empty()) empty_ = false;
  return out;
}

QByteArray AuditExportEncoder::end() {
  if (format_ == AuditExportFormat::csv) return {};
  // Without entries the result is "[]" on one line.
  return empty_ ? QByteArrayLiteral("]") : QByteArrayLiteral("\n]");
}

QByteArray encodeAuditExport(AuditExportFormat format, const std::vector<AuditLog>& entries) {
  AuditExportEncoder encoder(format);
  QByteArray out = encoder.begin();
  out += encoder.page(entries);
  out += encoder.end();
  return out;
}

// Folder and opening problems return EXPORT_FOLDER_ERROR, later write problems EXPORT_WRITE_ERROR,
// and a failed read its own failure.
Result<AuditExportOutcome> exportAuditLogs(GetAuditLogs& getAuditLogs, const GetAuditLogsParams& params,
                                           AuditExportFormat format, const QString& targetFolder,
                                           const DateTime& localTime) {
  const QString folder = windowsEditionDirectory(targetFolder);
  if (folder.isEmpty() || !QDir().mkpath(folder)) {
    return ValidationFailure(QStringLiteral("تعذر إنشاء مجلد المستندات"), QStringLiteral("EXPORT_FOLDER_ERROR"));
  }
  // Owned here, so a refused or failed read removes the temporary before this returns; the page
  // handler only borrows them while the read runs.
  std::unique_ptr<NoReplaceFileWriter> file;
  try {
    file = std::make_unique<NoReplaceFileWriter>(QDir(folder).filePath(auditExportFileName(localTime, format)));
  } catch (const FileWriteError&) {
    return ValidationFailure(QStringLiteral("لا يمكن الكتابة في مجلد المستندات"), QStringLiteral("EXPORT_FOLDER_ERROR"));
  }
  const QString writeFailed = QStringLiteral("تعذر كتابة ملف التصدير");
  try {
    AuditExportEncoder encoder(format);
    file->append(encoder.begin());
    GetAuditLogsParams all = params;
    // The caller's page position is dropped, so the export starts at the first match however far a
    // list has been scrolled.
    all.after.reset();
    // The pages arrive on the database worker, one after another; nothing else touches the file
    // until the read has finished.
    auto writeError = std::make_shared<bool>(false);
    // result() waits for the read to end, which keeps the borrowed file and encoder pointers valid
    // while the handler runs.
    const Result<int64_t> read =
        getAuditLogs
            .forEachPage(all,
                         [file = file.get(), encoder = &encoder, writeError](const std::vector<AuditLog>& entries) {
                           try {
                             file->append(encoder->page(entries));
                           } catch (const FileWriteError&) {
                             *writeError = true;
                             throw;  // ends the read
                           }
                         })
            .result();
    // Tested before the read's failure: a write error also ends the read, and would otherwise be
    // reported as a failed read.
    if (*writeError) return ValidationFailure(writeFailed, QStringLiteral("EXPORT_WRITE_ERROR"));
    if (read.isFailure()) return read.failure();
    file->append(encoder.end());
    return AuditExportOutcome{file->commit(), read.value()};
  } catch (const FileWriteError&) {
    return ValidationFailure(writeFailed, QStringLiteral("EXPORT_WRITE_ERROR"));
  }
}

}  // namespace orvanta
