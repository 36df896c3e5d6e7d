#pragma once

#include "core/widgets/app_dialog.h"
#include "features/resources/domain/entities/activity.h"
#include "features/resources/domain/entities/pricing_plan.h"
#include "features/resources/domain/entities/resource.h"
#include "features/resources/presentation/cubit/resources_cubit.h"

#include <QFuture>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

class QCheckBox;
class QComboBox;
class QVBoxLayout;

namespace orvanta {

class AppButton;
class AppText;
class AppTextField;
class ProductImagePickerPreview;

// What the resource form is opened with: the active pricing options and the activities to offer
// (in the order to show), the ids of the options linked to the resource, and the resource being
// edited (none for a new one).
struct ResourceFormInputs {
  std::vector<PricingPlan> plans;
  std::vector<Activity> activities;
  std::vector<QString> linkedPlanIds;
  std::optional<Resource> resource;
};

// The resource form's choices and checks, without widgets. Only active options of the chosen
// activity can be ticked; the default is always one of the ticked options or none. The image
// path it returns is none while the picture is unchanged, empty when it was removed, and the
// picked file otherwise.
class ResourceFormModel {
 public:
  explicit ResourceFormModel(ResourceFormInputs inputs);

  void chooseCategory(ResourceCategory category);
  void chooseType(ResourceType type) { type_ = type; }
  void chooseActivity(const QString& activityId);
  void setOptionTicked(const QString& planId, bool ticked);
  // The empty text clears the default.
  void chooseDefault(const QString& planId);
  void chooseStatus(ResourceStatus status) { status_ = status; }
  void imagePicked(const QString& path);
  void removeImage() { imagePath_.reset(); }
  void pickerFailed();

  // The value to save, or the first check's message (kept as the error text).
  std::variant<ResourceFormValue, QString> submit(const QString& name, const QString& zone);
  // The store refused the submitted value: its message becomes the error text.
  void saveRefused(const QString& message) { error_ = message; }

  [[nodiscard]] const ResourceFormInputs& inputs() const { return inputs_; }
  [[nodiscard]] bool isEditing() const { return inputs_.resource.has_value(); }
  [[nodiscard]] ResourceCategory category() const { return category_; }
  [[nodiscard]] ResourceType type() const { return type_; }
  // The type the type control shows: the chosen one when it belongs to the category, else the
  // category's first type (the chosen one is left as it is).
  [[nodiscard]] ResourceType shownType() const;
  [[nodiscard]] ResourceStatus status() const { return status_; }
  [[nodiscard]] const std::optional<QString>& activityId() const { return activityId_; }
  [[nodiscard]] const std::vector<QString>& chosenPlanIds() const { return chosen_; }
  [[nodiscard]] bool isTicked(const QString& planId) const;
  [[nodiscard]] const std::optional<QString>& defaultPlanId() const { return defaultId_; }
  [[nodiscard]] const std::optional<QString>& imagePath() const { return imagePath_; }
  [[nodiscard]] const std::optional<QString>& errorText() const { return error_; }

  // The active options of the chosen activity, in the given order.
  [[nodiscard]] std::vector<const PricingPlan*> listedOptions() const;
  // The ticked ones among them, in the list's order.
  [[nodiscard]] std::vector<const PricingPlan*> defaultChoices() const;
  // Available, reserved, maintenance, disabled; busy after available while editing a busy resource.
  [[nodiscard]] std::vector<ResourceStatus> statusChoices() const;
  // "resource-default-" + activity + "-" + the ticked ids joined by "," + "-" + the default.
  [[nodiscard]] QString defaultControlKey() const;

 private:
  [[nodiscard]] bool isListed(const QString& planId) const;

  ResourceFormInputs inputs_;
  ResourceCategory category_ = ResourceCategory::Gaming;
  ResourceType type_ = ResourceType::Ps5;
  ResourceStatus status_ = ResourceStatus::Available;
  std::optional<QString> activityId_;
  std::vector<QString> chosen_;
  std::optional<QString> defaultId_;
  std::optional<QString> imagePath_;
  std::optional<QString> error_;
};

// The types a resource of `category` may have, in the enum order.
[[nodiscard]] std::vector<ResourceType> resourceTypesOf(ResourceCategory category);

// The dialog that collects one resource's fields for adding or editing. It writes nothing
// itself: it closes with true and formValue() set after a successful submit, or with no result.
// With a saver, a submitted value is handed to it first and the dialog closes only once the
// saver answers none; a refusal's message shows in the form, which keeps what was typed, and the
// form scrolls to it. The activity list shows "اختر النشاط" until one is chosen.
class ResourceFormDialog : public AppDialog {
  Q_OBJECT

 public:
  using ImagePicker = std::function<QFuture<std::optional<QString>>()>;
  using Saver = std::function<QFuture<std::optional<QString>>(const ResourceFormValue&)>;

  ResourceFormDialog(ResourceFormInputs inputs, ImagePicker picker, QWidget* parent = nullptr);

  void setSaver(Saver saver) { saver_ = std::move(saver); }
  // Where pricing options are made: with it, a form whose activity has no active option offers
  // "فتح الأنشطة والتسعير", which closes the form and runs it.
  void setOnOpenPricing(std::function<void()> openPricing);
  [[nodiscard]] bool isSaving() const { return saving_; }

  [[nodiscard]] const std::optional<ResourceFormValue>& formValue() const { return value_; }
  [[nodiscard]] const ResourceFormModel& model() const { return model_; }

 private:
  void pickImage();
  void submit();
  void refreshImage();
  void refreshTypes();
  void rebuildOptions();
  void refreshDefault();
  void refreshError();
  void setSaving(bool saving);

  ResourceFormModel model_;
  ImagePicker pickImage_;
  Saver saver_;
  std::function<void()> openPricing_;
  bool saving_ = false;
  AppButton* save_;
  std::optional<ResourceFormValue> value_;
  AppTextField* name_;
  AppTextField* zone_;
  ProductImagePickerPreview* preview_;
  AppText* imageHint_;
  AppButton* removeImage_;
  QComboBox* category_;
  QComboBox* type_;
  QComboBox* activity_;
  QWidget* options_;
  QVBoxLayout* optionsLayout_;
  QComboBox* default_;
  QComboBox* status_;
  AppText* error_;
};

}  // namespace orvanta
