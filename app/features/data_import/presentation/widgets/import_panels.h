#pragma once

#include "features/data_import/domain/entities/import_models.h"

#include <QWidget>

#include <functional>

namespace orvanta {

class ImportRowsPanel;

// The checked file: the figures "إجمالي الصفوف", "صالح", "مكرر" and "غير صالح" (key
// "import-preview-stats"), then every row that is not valid under "الصفوف التي لن تُستورد",
// zero-cost rows included whether confirmed or not.
class ImportPreviewPanel : public QWidget {
  Q_OBJECT

 public:
  explicit ImportPreviewPanel(const ImportPreview& preview, QWidget* parent = nullptr);

  [[nodiscard]] ImportRowsPanel* rowsPanel() const { return rows_; }

 private:
  ImportRowsPanel* rows_;
};

// The outcome of a commit: its title (key "import-result-title"), the figures "تم استيراده",
// "تم تخطيه (مكرر)" and "غير صالح" (key "import-result-stats"), the rows that were not stored,
// and the report's actions: "نسخ التقرير" (key "import-copy-report"), "عرض التقرير" (key
// "import-show-report"), "حفظ التقرير" (key "import-save-report"), and "استيراد ملف آخر" (key
// "import-another").
class ImportResultView : public QWidget {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void()> copyReport;
    std::function<void()> showReport;
    std::function<void()> saveReport;
    std::function<void()> importAnother;
  };

  ImportResultView(const ImportResult& result, Actions actions, bool saving = false, QWidget* parent = nullptr);

  // "تم استيراد هذا الملف سابقاً، ولم تُكتب أي بيانات جديدة." for a replay, else "اكتمل استيراد "
  // and the kind.
  [[nodiscard]] static QString titleOf(const ImportResult& result);
};

}  // namespace orvanta
