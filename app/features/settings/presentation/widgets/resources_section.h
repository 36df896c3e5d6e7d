#pragma once

#include "features/settings/presentation/widgets/settings_rows_section.h"

namespace orvanta {

class AppRouter;

// The resources section of the settings page (the lounge edition only): entries that push the
// resource management and pricing plans screens, and the data import screen for a user who may
// open it.
class ResourcesSection : public SettingsRowsSection {
  Q_OBJECT

 public:
  ResourcesSection(AppRouter& router, std::shared_ptr<SettingsCubit> cubit, QWidget* parent = nullptr);

 private:
  [[nodiscard]] QWidget* buildPanel() override;
  void push(const QString& route);

  AppRouter& router_;
};

}  // namespace orvanta
