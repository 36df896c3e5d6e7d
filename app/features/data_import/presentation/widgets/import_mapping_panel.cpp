/*
 * Turns the preview's fields into rows, each with a combo box of the file's header columns, and
 * adds an error line when required fields are still unmapped. The constructor reads the preview
 * once and builds everything from it through columnPicker and columnLabel. A user's choice leaves
 * through the callback as a field key and a column; the panel does not alter the mapping itself.
 * The dots and the error line therefore stay as built until a new panel is made from a changed
 * preview.
 */
#include "features/data_import/presentation/widgets/import_mapping_panel.h"

#include "core/theme/app_colors.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/status_badge.h"
#include "features/data_import/domain/services/import_entity_info.h"
#include "features/data_import/presentation/widgets/import_rows_panel.h"

#include <QComboBox>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr int kMappingLabelWidth = 200;

// The name is set when the picker is built and does not follow a later choice: a "phone" field on
// column 2 gives "map-phone-2", and stays so until the panel is rebuilt.
QString pickerKey(const QString& fieldKey, std::optional<int> column) {
  return QStringLiteral("map-") + fieldKey + QLatin1Char('-') +
         (column ? QString::number(*column) : QStringLiteral("null"));
}

// `_ColumnDropdown`: "غير مستخدم", then every header column, long texts cut with an ellipsis.
QComboBox* columnPicker(const ImportPreview& preview, const QString& fieldKey, bool enabled,
                        const ImportMappingPanel::OnColumn& onColumn) {
  // An absent entry means unmapped and stays nullopt, so it cannot be mistaken for column 0, which
  // is a real column.
  const auto mapped = preview.mapping().find(fieldKey);
  const std::optional<int> selected =
      mapped == preview.mapping().end() ? std::nullopt : std::optional<int>(mapped->second);
  auto* picker = new QComboBox;
  picker->setObjectName(pickerKey(fieldKey, selected));
  picker->setFixedWidth(ImportMappingPanel::kPickerWidth);
  picker->setMinimumHeight(34);
  // The invalid QVariant is what tells this entry from column 0. As it takes index 0, header
  // column i lands at index i + 1.
  picker->addItem(QStringLiteral("غير مستخدم"), QVariant());
  const QFontMetrics metrics(picker->font());
  const QStringList& headers = preview.headers();
  for (int i = 0; i < headers.size(); ++i) {
    const QString label = ImportMappingPanel::columnLabel(headers, i);
    // The shown text is cut to 240 - 48 = 192 pixels, so the tooltip below carries the whole
    // label.
    picker->addItem(metrics.elidedText(label, Qt::ElideRight, ImportMappingPanel::kPickerWidth - 48), i);
    picker->setItemData(picker->count() - 1, label, Qt::ToolTipRole);
  }
  // Looked up by the stored column, not by position. A mapped column beyond the headers gives -1,
  // which leaves the box without a selection.
  picker->setCurrentIndex(selected ? picker->findData(*selected) : 0);
  picker->setEnabled(enabled);
  // QComboBox emits activated for user choices only, so setting the index above runs no callback.
  // It also fires when the same entry is picked again, so onColumn must accept an unchanged
  // column. The key and callback are captured by value because they outlive this function's
  // references.
  QObject::connect(picker, &QComboBox::activated, picker, [picker, fieldKey, onColumn](int index) {
    const QVariant column = picker->itemData(index);
    onColumn(fieldKey, column.isValid() ? std::optional<int>(column.toInt()) : std::nullopt);
  });
  return picker;
}

}  // namespace

// An index outside the headers is treated like a blank header: column 3 of a three-column file
// gives "عمود 4".
QString ImportMappingPanel::columnLabel(const QStringList& headers, int column) {
  const QString text = column >= 0 && column < headers.size() ? headers[column].trimmed() : QString();
  return text.isEmpty() ? QStringLiteral("عمود ") + QString::number(column + 1) : text;
}

ImportMappingPanel::ImportMappingPanel(const ImportPreview& preview, bool enabled, OnColumn onColumn, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("import-mapping-panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  const ImportEntity entity = preview.entity();
  auto* list = new DenseListPanel(QStringLiteral("ربط الأعمدة"), nullptr, DenseListPanel::Sizing::shrinkWrap, this);
  QList<QWidget*> rows;
  for (const ImportFieldInfo& field : ImportEntityInfo::fields(entity)) {
    const bool missing = field.required && preview.missingRequired().contains(field.key);
    DenseRowOptions options;
    options.title = field.required ? field.label + QStringLiteral(" *") : field.label;
    options.subtitle = field.required ? QStringLiteral("مطلوب") : QStringLiteral("اختياري");
    options.titleWidth = kMappingLabelWidth;
    // Every row keeps the dot's place, so the labels line up whether a dot shows or not.
    options.statusColor = missing ? colorsOf(StatusTone::error).dot : QColor(Qt::transparent);
    options.action = columnPicker(preview, field.key, enabled, onColumn);
    auto* row = new DenseRow(options);
    row->setObjectName(QStringLiteral("import-field-") + field.key);
    rows << row;
  }
  list->setRows(rows);
  column->addWidget(list);

  if (!preview.missingRequired().isEmpty()) {
    QStringList labels;
    for (const QString& key : preview.missingRequired()) labels << ImportEntityInfo::labelOfField(entity, key);
    column->addWidget(importErrorLine(QStringLiteral("import-missing-fields"),
                                      QStringLiteral("اربط الأعمدة المطلوبة قبل الاستيراد: ") +
                                          labels.join(QStringLiteral("، ")),
                                      this));
  }
}

}  // namespace orvanta
