#pragma once

#include "core/edition/edition_kinds.h"
#include "features/reports/domain/entities/report.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

// One report as both exporters print it, before either writer lays it out: its title, its period
// line, its sections in reading order and its footer line. Every value is already the text that
// is printed (ASCII digits, amounts as "- 12.50 ج.م"), so the PDF and the spreadsheet of one
// report carry the same texts by construction.
//
// A writer owns only the looks: the PDF boxes the net profit and spaces the blocks in points,
// the sheet puts one empty row between sections; neither adds, drops or rewrites a value.

// How a row stands out: a total (bold; the sheet's highlighted value), or a figure that is not
// complete (the caution colour).
enum class ReportRowTone { plain, total, caution };

// The colour both writers draw a row's texts in (0xRRGGBB): the caution colour, or black.
[[nodiscard]] constexpr uint32_t reportToneRgb(ReportRowTone tone) {
  return tone == ReportRowTone::caution ? 0x8F5500 : 0x000000;
}

// What the net profit's amount is, for its colour when the figures are complete.
enum class ReportProfitSign { positive, negative, unknown };

struct ReportRow {
  QStringList cells;  // a key-value row: label, value; a table row: one per column, from the start (right) edge
  ReportRowTone tone = ReportRowTone::plain;
  // Set on the net profit's headline row (the PDF draws it in its own box).
  std::optional<ReportProfitSign> profit;

  friend bool operator==(const ReportRow&, const ReportRow&) = default;
};

struct ReportSection {
  enum class Kind { keyValues, table };
  // A summary heading stands over key-value rows and plain tables; a statement section is a
  // titled table of the accounting statement (a lighter grid, a filled header row).
  enum class Style { summary, statement };

  Kind kind = Kind::keyValues;
  Style style = Style::summary;
  QString title;                      // empty: the section has no heading
  QStringList columns;                // a table's headings
  std::vector<double> columnWeights;  // a table's relative column widths, one per heading
  std::vector<ReportRow> rows;

  friend bool operator==(const ReportSection&, const ReportSection&) = default;
};

struct ReportDocument {
  QString title;       // "تقرير المبيعات"; also the sheet's name
  QString periodLine;  // "الفترة: 2024-05-01 - 2024-05-31"
  std::vector<ReportSection> sections;
  QString footerLine;  // "تم التوليد في: 2024-06-02 09:15"
  // The footer follows the content (the accounting statement); otherwise it stands at the foot of
  // the last page.
  bool footerFollowsContent = false;

  // Every text of the document in reading order: title, period, then each section's heading,
  // table headings and cells, then the footer.
  [[nodiscard]] QStringList texts() const;

  friend bool operator==(const ReportDocument&, const ReportDocument&) = default;
};

// The document of a report's kind, in the words of the edition's kinds. Throws ReportFormatError
// for a data map its kind cannot read (a required key missing, a value of the wrong kind).
[[nodiscard]] ReportDocument reportDocumentOf(const Report& report, const EditionKinds& kinds = {});

}  // namespace orvanta
