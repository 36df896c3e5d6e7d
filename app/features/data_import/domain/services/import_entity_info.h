#pragma once

#include "features/data_import/domain/entities/import_models.h"

#include <QString>

#include <vector>

namespace orvanta {

// The Arabic names of what an import shows: the kinds, their fields and the row statuses.
struct ImportEntityInfo {
  // "المنتجات", "العملاء" or "الأجهزة".
  [[nodiscard]] static QString label(ImportEntity entity);
  [[nodiscard]] static const std::vector<ImportFieldInfo>& fields(ImportEntity entity);
  // "الأعمدة المطلوبة: " and the required labels, then ". اختيارية: " and the optional ones.
  [[nodiscard]] static QString columnsHint(ImportEntity entity);
  // The label of the field with that key, or the key itself.
  [[nodiscard]] static QString labelOfField(ImportEntity entity, const QString& key);
  // "صالح", "غير صالح", "موجود مسبقاً", "مكرر في الملف" or "يحتاج تأكيد تكلفة صفر".
  [[nodiscard]] static QString statusLabel(ImportRowStatus status);
};

}  // namespace orvanta
