#pragma once

#include "core/theme/app_icons.h"
#include "features/settings/presentation/widgets/settings_rows_section.h"

namespace orvanta {

// The printing section of the settings page: automatic receipts, the paper width, the connection,
// the printer's name or address, a test print and a retry of the stuck receipts with the count
// of them, and the last print's outcome. `retail` words the automatic receipts for a shop (no
// sessions end there).
class PrintingSection : public SettingsRowsSection {
  Q_OBJECT

 public:
  static constexpr AppIcon kPrintIcon{0xe8ad};

  PrintingSection(std::shared_ptr<SettingsCubit> cubit, bool retail, QWidget* parent = nullptr);

 private:
  [[nodiscard]] QWidget* buildPanel() override;
  [[nodiscard]] QWidget* printButtons();
  // Shows `succeeded` or `failed` once the print `operation` answers.
  void tell(QFuture<bool> operation, const QString& succeeded, const QString& failed);
  void editPrinterName();

  bool retail_;
};

}  // namespace orvanta
