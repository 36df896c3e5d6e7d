#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace orvanta {

// The kinds of record a CSV file can bring in, in their fixed order. The name goes into the
// import's audit row.
enum class ImportEntity { products, customers, resources };

inline constexpr std::array<ImportEntity, 3> kImportEntities = {ImportEntity::products, ImportEntity::customers,
                                                                ImportEntity::resources};

// "products", "customers" or "resources".
[[nodiscard]] QString importEntityName(ImportEntity entity);

// One importable column of a kind: the cell key every later step uses, whether a row needs it,
// and the header texts that name it (folded by normalizeImportHeader before comparison).
struct ImportField {
  QString key;
  bool required = false;
  QStringList aliases;
};

// How the screen and the report name a field: the same keys, in the same order, as the
// handlers' field lists.
struct ImportFieldInfo {
  QString key;
  QString label;
  bool required = false;
};

// The cells of one row: every field key of the kind, in field order, with its text (empty when
// the field is unmapped or the row is short).
struct ImportCell {
  QString key;
  QString text;
  friend bool operator==(const ImportCell&, const ImportCell&) = default;
};
using ImportCells = std::vector<ImportCell>;

// The text of `key` in `cells`; empty when absent.
[[nodiscard]] QString cellText(const ImportCells& cells, const QString& key);

// What is already in the database, as row keys ("n:", "b:" or "p:" followed by the normalised
// name, barcode or mobile number). Read afresh for every preview and again inside the commit.
struct ImportSnapshot {
  QSet<QString> existingKeys;
  virtual ~ImportSnapshot() = default;
};

struct ProductImportSnapshot : ImportSnapshot {
  QHash<QString, QString> categoryIdsByName;  // normalised category name to id
};

struct ImportPlanRow {
  QString id;
  QString activityId;
};

struct ResourceImportSnapshot : ImportSnapshot {
  QHash<QString, QString> activityIdsByName;                // normalised activity name to id
  QHash<QString, std::vector<ImportPlanRow>> plansByName;  // normalised plan name, in read order
};

enum class ImportRowStatus { valid, invalid, duplicateExisting, duplicateInFile, requiresZeroCostConfirmation };

inline constexpr int kImportRowStatusCount = 5;

// One data row of a file as the preview or the commit judged it. `number` counts the rows left
// after blank rows were dropped, the header being 1; `zeroCostKey` is present only for a row that
// waits for the operator's zero-cost confirmation.
struct ImportRow {
  int number = 0;
  ImportCells cells;
  ImportRowStatus status = ImportRowStatus::valid;
  std::optional<QString> zeroCostKey;
  QStringList problems;
  friend bool operator==(const ImportRow&, const ImportRow&) = default;
};

// Rows of each status, counted once.
class ImportStatusCounts {
 public:
  ImportStatusCounts() = default;
  explicit ImportStatusCounts(const std::vector<ImportRow>& rows);
  [[nodiscard]] int of(ImportRowStatus status) const { return counts_[static_cast<size_t>(status)]; }
  friend bool operator==(const ImportStatusCounts&, const ImportStatusCounts&) = default;

 private:
  std::array<int, kImportRowStatusCount> counts_{};
};

// A checked file before anything is written: the header row, the column of each mapped field,
// the required fields no column names, and every data row classified. Immutable; copies share
// one body, so handing a 10,000-row preview between the worker, the state holder and the screen
// copies nothing.
class ImportPreview {
 public:
  ImportPreview(ImportEntity entity, QStringList headers, std::map<QString, int> mapping, QStringList missingRequired,
                std::vector<ImportRow> rows);

  [[nodiscard]] ImportEntity entity() const { return data_->entity; }
  [[nodiscard]] const QStringList& headers() const { return data_->headers; }
  [[nodiscard]] const std::map<QString, int>& mapping() const { return data_->mapping; }
  [[nodiscard]] const QStringList& missingRequired() const { return data_->missingRequired; }
  [[nodiscard]] const std::vector<ImportRow>& rows() const { return data_->rows; }

  [[nodiscard]] int countOf(ImportRowStatus status) const { return data_->counts.of(status); }
  [[nodiscard]] int validCount() const { return countOf(ImportRowStatus::valid); }
  [[nodiscard]] int invalidCount() const { return countOf(ImportRowStatus::invalid); }
  [[nodiscard]] int duplicateExistingCount() const { return countOf(ImportRowStatus::duplicateExisting); }
  [[nodiscard]] int duplicateInFileCount() const { return countOf(ImportRowStatus::duplicateInFile); }
  [[nodiscard]] int requiresZeroCostConfirmationCount() const {
    return countOf(ImportRowStatus::requiresZeroCostConfirmation);
  }
  [[nodiscard]] int skippedCount() const { return duplicateExistingCount() + duplicateInFileCount(); }

  friend bool operator==(const ImportPreview& a, const ImportPreview& b);

 private:
  struct Data {
    ImportEntity entity;
    QStringList headers;
    std::map<QString, int> mapping;
    QStringList missingRequired;
    std::vector<ImportRow> rows;
    ImportStatusCounts counts;
  };
  std::shared_ptr<const Data> data_;
};

// The outcome of one commit. `rows` are the rows that were not stored, by number (none for a
// replay, which reads the counts back from the first commit of the same request).
struct ImportResult {
  ImportEntity entity = ImportEntity::products;
  QString requestId;
  int fileRowCount = 0;
  int insertedCount = 0;
  int skippedCount = 0;
  int invalidCount = 0;
  int pendingZeroCostCount = 0;
  std::vector<ImportRow> rows;
  bool isReplay = false;
  friend bool operator==(const ImportResult&, const ImportResult&) = default;
};

void PrintTo(ImportRowStatus status, std::ostream* os);
void PrintTo(const ImportRow& row, std::ostream* os);
void PrintTo(const ImportResult& result, std::ostream* os);

}  // namespace orvanta
