#pragma once

#include "core/widgets/app_screen.h"

#include <QFuture>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;

namespace orvanta {

class AppConfirmDialog;
class AppDialog;
class AppRouter;
class DataImportCubit;
struct DataImportState;

// The desktop's file dialog for one CSV file ("csv"); the chosen path, or none when cancelled.
[[nodiscard]] QFuture<std::optional<QString>> pickCsvFile();
// The desktop's folder dialog for where a report is saved, starting in the documents folder.
[[nodiscard]] QFuture<std::optional<QString>> pickImportReportFolder();

// The page "/data-import": one import from a CSV file, top to bottom in a scrolling column at
// most 1,100 wide: the kind of record and the file, an error line, the column mapping, the
// preview with its problem rows, the zero-cost confirmation and the commit button; once
// committed, only the result with its report (copied, shown or saved as a CSV file) and
// "استيراد ملف آخر". The state holder is this screen's own and is closed with it, so leaving the
// page forgets the file, the preview and the result.
//
// Keys: "data-import-screen", "import-entity-<kind>", "import-columns-hint", "import-pick-file",
// "import-file-name", "import-error", "import-loading", "import-zero-cost-confirm",
// "import-commit", the mapping panel's, the preview panel's and the result view's.
class DataImportScreen : public AppScreen {
  Q_OBJECT

 public:
  using PathPicker = std::function<QFuture<std::optional<QString>>()>;
  struct Pickers {
    PathPicker csvFile;       // pickCsvFile when empty
    PathPicker reportFolder;  // pickImportReportFolder when empty
  };

  static constexpr int kMaxContentWidth = 1100;

  // `leading` is the page's back control, or none.
  explicit DataImportScreen(std::shared_ptr<DataImportCubit> cubit, Pickers pickers = {}, QWidget* leading = nullptr,
                            QWidget* parent = nullptr);
  ~DataImportScreen() override;

  [[nodiscard]] DataImportCubit& cubit() const { return *cubit_; }

  // "اختيار ملف": the file dialog, then the file read and checked. A failed dialog shows
  // "تعذر فتح الملف. حاول مرة أخرى"; a cancelled one does nothing.
  void chooseFile();
  // The confirmation before a commit (none when nothing can be committed); only its confirm
  // button commits.
  AppConfirmDialog* confirmAndCommit();
  // The result's report on the clipboard, and "تم نسخ التقرير".
  void copyReport();
  // The result's whole report in a dialog, to read and copy.
  AppDialog* showReport();
  // The folder dialog, then the report written there as a CSV file; the message names the file.
  void saveReport();

  // The confirmation's text for the preview in `state`.
  [[nodiscard]] static QString confirmationMessage(const DataImportState& state);

 private:
  void render() override;
  [[nodiscard]] QWidget* buildSteps(QWidget* parent);
  [[nodiscard]] QWidget* buildSourcePanel(QWidget* parent);
  [[nodiscard]] QWidget* buildResult(QWidget* parent);

  std::shared_ptr<DataImportCubit> cubit_;
  Pickers pickers_;
  QScrollArea* scroll_;
  QPointer<AppConfirmDialog> confirm_;
  QPointer<AppDialog> report_;
  bool picking_ = false;
  bool saving_ = false;
};

// The page of "/data-import" in `router`: the screen over `cubit`, with a back button ("رجوع")
// when the router can go back, in the page frame.
[[nodiscard]] QWidget* buildDataImportPage(AppRouter& router, std::shared_ptr<DataImportCubit> cubit);

}  // namespace orvanta
