#pragma once

#include "core/edition/edition_kinds.h"
#include "features/reports/domain/entities/report.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>
#include <memory>

namespace orvanta {

class Clock;
struct ReportDocument;

// Turns one report into an A4 PDF file (2 cm margins, right to left, the Cairo faces embedded,
// text selectable) in the "reports" folder of the documents folder, and answers the file's path.
// It prints the report's document (reportDocumentOf), the same one the spreadsheet export writes.
// Content that does not fit a page continues on the next one inside the same frame; nothing is
// cut. The file is written under a temporary name and moved into place, so a failed export leaves
// no report file. Failures (a data map without a key its kind needs, a folder that cannot be
// made, fonts that cannot be loaded, a failed write) are logged and fail the returned future with
// the error itself, whose text says why.
class PdfExportService {
 public:
  // `documentsFolder` is asked at each export; `fontsFolder` holds the Cairo TTFs (empty: the
  // build's folder, or $ORVANTA_FONTS_DIR).
  // `kinds` words the documents for the edition.
  explicit PdfExportService(std::function<QString()> documentsFolder = {}, std::shared_ptr<const Clock> clock = {},
                            QString fontsFolder = {}, EditionKinds kinds = {});

  [[nodiscard]] QFuture<QString> exportToPdf(std::shared_ptr<const Report> report) const;

  // The PDF bytes of a document. Loads the fonts first (once per process); throws
  // std::runtime_error when no Arabic face can be loaded.
  [[nodiscard]] QByteArray render(const ReportDocument& document) const;

 private:
  std::function<QString()> documentsFolder_;
  std::shared_ptr<const Clock> clock_;
  QString fontsDirectory_;
  EditionKinds kinds_;
};

}  // namespace orvanta
