#pragma once

#include "core/widgets/status_badge.h"
#include "features/data_import/domain/entities/import_models.h"

#include <QWidget>

#include <vector>

namespace orvanta {

class DenseListPanel;
struct DenseListRow;

// A line in the error colour led by a red dot, keyed `key` (its text keyed `key` + "-text").
[[nodiscard]] QWidget* importErrorLine(const QString& key, const QString& text, QWidget* parent = nullptr);

// The tone a row's status is shown in: success for a valid row, error for an invalid one,
// warning for duplicates and rows waiting for their zero cost.
[[nodiscard]] StatusTone toneOfStatus(ImportRowStatus status);

// What names a row besides its name: the first of its "phone", "barcode" and "activity" cells
// that is not blank, trimmed; empty otherwise.
[[nodiscard]] QString importRowKey(const ImportRow& row);

// The title of a row: its name, else its key text, else "—".
[[nodiscard]] QString importRowTitle(const ImportRow& row);

// The subtitle of a row: "صف N", the key text isolated left to right, the problems; joined by
// " · ".
[[nodiscard]] QString importRowSubtitle(const ImportRow& row);

// One row of a rows panel: a dot in its status's tone, the title, the subtitle on up to two
// lines, and the status badge at the end.
[[nodiscard]] DenseListRow importProblemRow(const ImportRow& row);

// A titled list of rows that were or will not be stored: title + " (N)", the first 200 rows,
// the empty text centred without rows, and after more than 200 the note that the full list is in
// the report (key "import-rows-capped"). Grows with its rows (it stands in a scrolling page).
class ImportRowsPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kShownRows = 200;

  ImportRowsPanel(const QString& title, const std::vector<const ImportRow*>& rows, const QString& emptyText,
                  QWidget* parent = nullptr);

  [[nodiscard]] DenseListPanel* list() const { return list_; }

 private:
  DenseListPanel* list_;
};

}  // namespace orvanta
