#pragma once

#include "features/settings/presentation/widgets/settings_rows_section.h"

namespace orvanta {

// The pricing section of the settings page: the tax rate ("settings-tax-rate"), a whole percent
// in Arabic digits, edited in a dialog that reads any of the three digit sets and accepts 0 to 100.
class PricingSection : public SettingsRowsSection {
  Q_OBJECT

 public:
  explicit PricingSection(std::shared_ptr<SettingsCubit> cubit, QWidget* parent = nullptr);

 private:
  [[nodiscard]] QWidget* buildPanel() override;
  void editTaxRate();
};

}  // namespace orvanta
