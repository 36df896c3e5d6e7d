#pragma once

#include "core/widgets/app_screen.h"

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class AppRouter;
class GetActivities;
class GetPricingPlans;
class GetResourcePricingOptions;
class ResourcesCubit;
struct Resource;
struct ResourceFormInputs;
struct ResourceFormValue;

// What the resource form is prepared from: the active options, the activities, an edited
// resource's linked options, and the picture picker.
struct ResourceFormSources {
  std::shared_ptr<GetPricingPlans> plans;
  std::shared_ptr<GetActivities> activities;
  std::shared_ptr<GetResourcePricingOptions> linkedOptions;
  std::function<QFuture<std::optional<QString>>()> pickImage;
};

// The administrator's list of the venue's resources, grouped by category, with status changes
// and deletion from each row's menu. The table is wide from 760 logical pixels on.
class ResourceManagementScreen : public AppScreen {
  Q_OBJECT

 public:
  static constexpr int kWideWidth = 760;

  ResourceManagementScreen(AppRouter* router, std::shared_ptr<ResourcesCubit> cubit, ResourceFormSources form,
                           QWidget* parent = nullptr);

  [[nodiscard]] ResourcesCubit& cubit() const { return *cubit_; }
  [[nodiscard]] bool isWide() const { return widthStep() != 0; }
  // Runs a row menu entry: "delete" or "status:" and a status name.
  void handleAction(const Resource& resource, const QString& actionKey);
  // Prepares the form's choices, opens it for a new resource (none) or the given one, and saves
  // what it returns.
  void showForm(const std::optional<Resource>& resource);

 private:
  void render() override;
  QWidget* buildTable();
  QWidget* buildRow(const Resource& resource);
  [[nodiscard]] std::optional<QString> actorId() const;
  void openForm(ResourceFormInputs inputs);
  // Saves the form's value; answers none, or the refusal's message.
  QFuture<std::optional<QString>> saveForm(const std::optional<Resource>& original, const ResourceFormValue& value);

  AppRouter* router_;
  std::shared_ptr<ResourcesCubit> cubit_;
  ResourceFormSources form_;
};

}  // namespace orvanta
