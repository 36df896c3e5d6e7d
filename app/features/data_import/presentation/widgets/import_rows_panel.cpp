/*
 * Turns import rows into the lines of a dense list and builds the panel that holds them.
 * ImportRowsPanel passes each row to importProblemRow, which draws its title, subtitle and tone
 * from the helpers above it. The title and subtitle both rely on importRowKey, so a change to its
 * order shows in both. The panel needs the rows only while it is being constructed, as its model
 * is filled with finished lines. The error line here is a separate helper, used by the mapping
 * panel too.
 */
#include "features/data_import/presentation/widgets/import_rows_panel.h"

#include "core/theme/app_colors.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "features/data_import/domain/services/import_entity_info.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

QWidget* importErrorLine(const QString& key, const QString& text, QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setObjectName(key);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* dot = new StatusDot(StatusTone::error, 8, line);
  // Level with the first line of the text.
  auto* dotBox = new QVBoxLayout;
  dotBox->setContentsMargins(0, 7, 0, 0);
  dotBox->addWidget(dot);
  // The stretch takes the spare height when the message wraps over several lines, which holds the
  // dot at the top instead of letting it drift to the middle.
  dotBox->addStretch(1);
  row->addLayout(dotBox);
  auto* message = new AppText(text, AppTextStyles::body().withColor(AppColors::danger), line);
  message->setObjectName(key + QStringLiteral("-text"));
  message->setMaxLines(0);
  row->addWidget(message, 1);
  return line;
}

// The switch has no default, so a compiler can warn when a new status is left out. The neutral
// tone after it answers only for a value outside the listed ones.
StatusTone toneOfStatus(ImportRowStatus status) {
  switch (status) {
    case ImportRowStatus::valid: return StatusTone::success;
    case ImportRowStatus::invalid: return StatusTone::error;
    case ImportRowStatus::duplicateExisting:
    case ImportRowStatus::duplicateInFile:
    case ImportRowStatus::requiresZeroCostConfirmation: return StatusTone::warning;
  }
  return StatusTone::neutral;
}

// The order of the keys decides which cell wins. A phone of spaces and a barcode " 123 " give
// "123"; with a real phone as well, the barcode is not used.
QString importRowKey(const ImportRow& row) {
  for (const char* key : {"phone", "barcode", "activity"}) {
    const QString text = cellText(row.cells, QString::fromLatin1(key)).trimmed();
    if (!text.isEmpty()) return text;
  }
  return {};
}

// A row with a blank name borrows its key as the title, and the subtitle then shows that same key
// again.
QString importRowTitle(const ImportRow& row) {
  const QString name = cellText(row.cells, QStringLiteral("name")).trimmed();
  if (!name.isEmpty()) return name;
  const QString key = importRowKey(row);
  return key.isEmpty() ? QStringLiteral("—") : key;
}

// Parts are added only when they hold text, so no separator is left hanging: row 7 with key "123"
// and two problems gives "صف 7 · 123 · " and the problems, without a key or problems just "صف 7".
QString importRowSubtitle(const ImportRow& row) {
  QStringList parts{QStringLiteral("صف ") + QString::number(row.number)};
  // The key is a phone number, a barcode or a name: an isolate keeps its own order inside the
  // Arabic line whichever it is.
  if (const QString key = importRowKey(row); !key.isEmpty()) parts << ownDirectionIsolate(key);
  if (!row.problems.isEmpty()) parts << row.problems.join(QStringLiteral("، "));
  return parts.join(QStringLiteral(" · "));
}

// The row's number in the file is the id, so it does not depend on the line's place in the
// filtered list. The dot and the badge both take their tone from toneOfStatus and so agree.
DenseListRow importProblemRow(const ImportRow& row) {
  DenseListRow shown;
  shown.id = QString::number(row.number);
  shown.key = QStringLiteral("import-row-");
  // A name as the file holds it: "=1+1" or "@ali" would otherwise take the line's direction.
  shown.title = ownDirectionIsolate(importRowTitle(row));
  shown.titleKey = QStringLiteral("import-row-title-");
  shown.subtitle = importRowSubtitle(row);
  shown.subtitleKey = QStringLiteral("import-row-subtitle-");
  shown.subtitleMaxLines = 2;
  shown.titleWidth = 200;
  shown.statusColor = colorsOf(toneOfStatus(row.status)).dot;
  shown.trailing.push_back(ListPart::badge(QStringLiteral("import-row-status-"), ImportEntityInfo::statusLabel(row.status),
                                           toneOfStatus(row.status), true));
  return shown;
}

// The pointers must be non-null and their rows must live until the constructor returns; they are
// not kept afterwards.
ImportRowsPanel::ImportRowsPanel(const QString& title, const std::vector<const ImportRow*>& rows,
                                 const QString& emptyText, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  const int total = static_cast<int>(rows.size());
  list_ = new DenseListPanel(title + QStringLiteral(" (") + QString::number(total) + QLatin1Char(')'), nullptr,
                             DenseListPanel::Sizing::shrinkWrap, this);
  list_->setObjectName(QStringLiteral("import-rows-panel"));
  auto* empty = new AppText(emptyText, AppTextStyles::body().withColor(AppColors::textMuted));
  empty->setObjectName(QStringLiteral("import-rows-empty"));
  empty->setAlignment(Qt::AlignCenter);
  list_->setEmptyState(empty);
  std::vector<DenseListRow> shown;
  // Only the lines shown are built, while the title counts them all: 450 rows give "(450)", 200
  // lines and the note below. Exactly 200 rows give no note.
  for (int i = 0; i < total && i < kShownRows; ++i) shown.push_back(importProblemRow(*rows[static_cast<size_t>(i)]));
  // The model is a child of the panel, so it lives as long as the list that displays it.
  auto* model = new DenseListModel(this);
  model->setRows(std::move(shown));
  list_->setModel(model)->setObjectName(QStringLiteral("import-rows"));
  column->addWidget(list_);
  if (total > kShownRows) {
    auto* capped = new AppText(QStringLiteral("يُعرض أول ") + QString::number(kShownRows) + QStringLiteral(" صف من ") +
                                   QString::number(total) +
                                   QStringLiteral(". التقرير الكامل متاح عبر \"نسخ التقرير\"."),
                               AppTextStyles::captionMuted(), this);
    capped->setObjectName(QStringLiteral("import-rows-capped"));
    capped->setMaxLines(2);
    column->addWidget(capped);
  }
}

}  // namespace orvanta
