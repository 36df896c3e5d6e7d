/*
 * Carries the shared parts of the import's data: cell lookup, the status tally, the preview's
 * immutable body and the printed forms. A preview tallies its rows once while it is built, and its
 * count methods then read that tally.
 */
#include "features/data_import/domain/entities/import_models.h"

namespace orvanta {

QString importEntityName(ImportEntity entity) {
  switch (entity) {
    case ImportEntity::products: return QStringLiteral("products");
    case ImportEntity::customers: return QStringLiteral("customers");
    case ImportEntity::resources: return QStringLiteral("resources");
  }
  // Reached only by a value outside the enumeration; the switch covers the three kinds.
  return QStringLiteral("products");
}

// A linear search that stops at the first match. An absent key and an empty cell give the same
// answer.
QString cellText(const ImportCells& cells, const QString& key) {
  for (const ImportCell& cell : cells) {
    if (cell.key == key) return cell.text;
  }
  return {};
}

ImportStatusCounts::ImportStatusCounts(const std::vector<ImportRow>& rows) {
  // The status value is the array index, so the statuses must stay numbered from 0 and
  // kImportRowStatusCount must grow with them.
  for (const ImportRow& row : rows) ++counts_[static_cast<size_t>(row.status)];
}

ImportPreview::ImportPreview(ImportEntity entity, QStringList headers, std::map<QString, int> mapping,
                             QStringList missingRequired, std::vector<ImportRow> rows) {
  // Counted before the rows are moved into the body; afterwards the parameter can no longer be
  // relied on to hold them.
  ImportStatusCounts counts(rows);
  data_ = std::make_shared<const Data>(
      Data{entity, std::move(headers), std::move(mapping), std::move(missingRequired), std::move(rows), counts});
}

bool operator==(const ImportPreview& a, const ImportPreview& b) {
  // Copies share one body, so this spares comparing every row. The counts are left out below
  // because they follow from the rows.
  if (a.data_ == b.data_) return true;
  const auto& x = *a.data_;
  const auto& y = *b.data_;
  return x.entity == y.entity && x.headers == y.headers && x.mapping == y.mapping &&
         x.missingRequired == y.missingRequired && x.rows == y.rows;
}

// PrintTo is the name GoogleTest looks up to print a value in a failed assertion.
void PrintTo(ImportRowStatus status, std::ostream* os) {
  switch (status) {
    case ImportRowStatus::valid: *os << "valid"; return;
    case ImportRowStatus::invalid: *os << "invalid"; return;
    case ImportRowStatus::duplicateExisting: *os << "duplicateExisting"; return;
    case ImportRowStatus::duplicateInFile: *os << "duplicateInFile"; return;
    case ImportRowStatus::requiresZeroCostConfirmation: *os << "requiresZeroCostConfirmation"; return;
  }
}

void PrintTo(const ImportRow& row, std::ostream* os) {
  *os << "row " << row.number << " ";
  PrintTo(row.status, os);
  *os << " {";
  for (const ImportCell& cell : row.cells) *os << " " << cell.key.toStdString() << "=\"" << cell.text.toStdString() << "\"";
  *os << " }";
  if (row.zeroCostKey) *os << " zeroCostKey=" << row.zeroCostKey->toStdString();
  if (!row.problems.isEmpty()) *os << " problems: " << row.problems.join(QStringLiteral(", ")).toStdString();
}

void PrintTo(const ImportResult& r, std::ostream* os) {
  *os << importEntityName(r.entity).toStdString() << " request " << r.requestId.toStdString() << ": file "
      << r.fileRowCount << ", inserted " << r.insertedCount << ", skipped " << r.skippedCount << ", invalid "
      << r.invalidCount << ", pending " << r.pendingZeroCostCount << (r.isReplay ? ", replay" : "") << ", "
      << r.rows.size() << " rows";
}

}  // namespace orvanta
