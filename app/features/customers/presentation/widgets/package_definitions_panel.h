#pragma once

#include "core/widgets/app_dialog.h"
#include "features/customers/domain/entities/customer_package.h"
#include "features/resources/domain/entities/activity.h"
#include "features/resources/domain/entities/pricing_plan.h"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;

namespace orvanta {

class AppButton;
class AppText;
class AppTextField;
class PackageDefinitionsCubit;

// The active plans as the definition dialog offers them: activity and plan names joined by " · ".
[[nodiscard]] std::vector<PackageOptionChoice> packageOptionChoices(const std::vector<PricingPlan>& plans,
                                                                    const std::vector<Activity>& activities);

// Adds or edits one definition. Input errors show after a save attempt; while the save runs
// everything is held. Closes with true once saved.
class PackageDefinitionDialog : public AppDialog {
  Q_OBJECT

 public:
  using OnSave = std::function<QFuture<std::optional<QString>>(const PackageDefinitionInput&)>;

  PackageDefinitionDialog(std::vector<PackageOptionChoice> options, std::optional<PackageDefinition> definition,
                          OnSave onSave, QWidget* parent = nullptr);

  void save();
  // The input the fields read as, or none with the error now shown.
  [[nodiscard]] std::optional<PackageDefinitionInput> readInput();
  [[nodiscard]] QString errorText() const;

 private:
  void setSaving(bool saving);

  std::vector<PackageOptionChoice> options_;
  OnSave onSave_;
  bool saving_ = false;
  AppTextField* name_;
  QComboBox* option_;
  AppTextField* hours_;
  AppTextField* minutes_;
  AppTextField* price_;
  AppTextField* validity_;
  AppText* error_;
  AppButton* saveButton_;
  AppButton* cancelButton_;
};

// The pricing screen's packages tab: every definition, archived ones included, with add, edit,
// archive and restore through the definitions holder.
class PackageDefinitionsPanel : public QWidget {
  Q_OBJECT

 public:
  PackageDefinitionsPanel(QString actorId, std::shared_ptr<PackageDefinitionsCubit> cubit,
                          std::vector<PricingPlan> plans, std::vector<Activity> activities, QWidget* parent = nullptr);

  void setPlans(std::vector<PricingPlan> plans, std::vector<Activity> activities);
  // Opens the dialog for a new definition (none) or the given one.
  PackageDefinitionDialog* openDialog(const std::optional<PackageDefinition>& definition);

 private:
  void render();

  QString actorId_;
  std::shared_ptr<PackageDefinitionsCubit> cubit_;
  std::vector<PricingPlan> plans_;
  std::vector<Activity> activities_;
};

}  // namespace orvanta
