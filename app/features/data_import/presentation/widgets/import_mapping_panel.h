#pragma once

#include "features/data_import/domain/entities/import_models.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;

namespace orvanta {

// The column mapping of a preview: the panel "ربط الأعمدة" with one row per field of the kind
// (its label, " *" and a red dot when it is required and missing, "مطلوب" or "اختياري", and a
// 240-wide column picker keyed "map-<field>-<column>" or "map-<field>-null"), then, while required
// fields are missing, the line naming them (key "import-missing-fields"). A choice runs
// `onColumn` with the field's key and the column, none for "غير مستخدم".
class ImportMappingPanel : public QWidget {
  Q_OBJECT

 public:
  using OnColumn = std::function<void(const QString& fieldKey, std::optional<int> column)>;

  static constexpr int kPickerWidth = 240;

  ImportMappingPanel(const ImportPreview& preview, bool enabled, OnColumn onColumn, QWidget* parent = nullptr);

  // The text a header column is offered as: its own, or "عمود N" (1-based) when it is blank.
  [[nodiscard]] static QString columnLabel(const QStringList& headers, int column);
};

}  // namespace orvanta
