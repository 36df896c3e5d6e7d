#pragma once

#include "features/settings/presentation/widgets/settings_rows_section.h"

#include <functional>

namespace orvanta {

// The general section of the settings page: whether an employee may make returns and, in the
// retail edition (which has no setup wizard to name the venue), the shop's name printed at the
// head of its receipts. `onNameSaved` runs after a name is stored.
class GeneralSection : public SettingsRowsSection {
  Q_OBJECT

 public:
  GeneralSection(std::shared_ptr<SettingsCubit> cubit, bool retail, std::function<void()> onNameSaved,
                 QWidget* parent = nullptr);

 private:
  [[nodiscard]] QWidget* buildPanel() override;
  void editBusinessName();

  bool retail_;
  std::function<void()> onNameSaved_;
};

}  // namespace orvanta
