#pragma once

#include "core/error/result.h"
#include "core/security/audit_log.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace orvanta {

class GetAuditLogs;
struct GetAuditLogsParams;

enum class AuditExportFormat { csv, json };

// "csv" or "json".
[[nodiscard]] QString auditExportFormatName(AuditExportFormat format);

// "audit_logs_yyyyMMdd_HHmmss.csv" (or ".json") for a local time.
[[nodiscard]] QString auditExportFileName(const DateTime& localTime, AuditExportFormat format);

// One CSV field: quoted (inner quotation marks doubled) when it holds a comma, a line break or a
// quotation mark, or begins or ends with a blank. A field a spreadsheet would run as a formula
// (beginning with "=", "+", "-" or "@") first gets a leading apostrophe.
[[nodiscard]] QString csvField(const QString& text);

// The export's file content, built piece by piece: begin(), then page() for each page of
// entries in order, then end(). UTF-8 without a byte-order mark. CSV rows are separated by CR LF
// with no line break after the last; JSON is one array indented by two blanks, non-ASCII text
// written as it is.
class AuditExportEncoder {
 public:
  explicit AuditExportEncoder(AuditExportFormat format) : format_(format) {}

  [[nodiscard]] QByteArray begin();
  [[nodiscard]] QByteArray page(const std::vector<AuditLog>& entries);
  [[nodiscard]] QByteArray end();

 private:
  AuditExportFormat format_;
  bool empty_ = true;
};

// The whole file for a list of entries (begin, one page, end).
[[nodiscard]] QByteArray encodeAuditExport(AuditExportFormat format, const std::vector<AuditLog>& entries);

struct AuditExportOutcome {
  QString path;
  int64_t count = 0;
};

// Writes every entry that `params` match (its page position aside), newest first, to a new file
// in `folder` (created with its parents when missing) named for `localTime`; a name already
// taken gets "_2", "_3", ... before the extension. The entries are read page by page and
// written to a temporary file that is flushed and then moved into place, so a failure leaves
// no file behind. Failures: the read's own, or one with an Arabic reason for the folder or the
// file. Blocks until done: call it off the user-interface thread and off the database worker.
[[nodiscard]] Result<AuditExportOutcome> exportAuditLogs(GetAuditLogs& getAuditLogs, const GetAuditLogsParams& params,
                                                         AuditExportFormat format, const QString& folder,
                                                         const DateTime& localTime);

}  // namespace orvanta
