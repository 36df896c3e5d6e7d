/*
 * Edits one resource through a model without widgets and a dialog that mirrors it. The model holds
 * the choices and the rules between them: the type belongs to the category, the ticked options
 * belong to the activity, and the default is one of the ticked options. A signal from a control
 * first changes the model, and the dialog then refills the dependent controls from it with their
 * signals blocked. On save the model checks everything and gives either a value or an error text.
 * The dialog closes with the value at once, or only after the saver has accepted it if one is set.
 */
#include "features/resources/presentation/widgets/resource_form_dialog.h"

#include "core/database/tables/resources_table.h"
#include "core/utils/continuation_context.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_choice.h"
#include "core/widgets/product_image_picker.h"
#include "features/resources/presentation/screens/resource_labels.h"
#include "features/resources/presentation/widgets/resource_screen_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

// The order matters: it is the order in the type list, and the first match is the type taken when
// a category is chosen that the present type does not fit. A type missing here is not offered.
constexpr ResourceType kAllTypes[] = {
    ResourceType::Ps4,     ResourceType::Ps5,      ResourceType::Xbox,   ResourceType::PcGaming, ResourceType::Vr,
    ResourceType::VipRoom, ResourceType::PrivateRoom, ResourceType::Billiard, ResourceType::PingPong,
    ResourceType::Chess,   ResourceType::Domino,   ResourceType::Backgammon, ResourceType::Custom,
};
constexpr ResourceCategory kCategories[] = {ResourceCategory::Gaming, ResourceCategory::Rooms,
                                            ResourceCategory::Tables, ResourceCategory::Custom};

bool contains(const std::vector<QString>& ids, const QString& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// The callers take front() of the result without a test, so each category must keep at least one
// type in kAllTypes.
std::vector<ResourceType> resourceTypesOf(ResourceCategory category) {
  std::vector<ResourceType> types;
  for (ResourceType type : kAllTypes) {
    if (resourceTypeBelongsTo(type, category)) types.push_back(type);
  }
  return types;
}

// Without a resource the members keep their defaults. Otherwise the order below is needed: the
// linked options are checked against the activity, and the default is checked against the options
// already taken over.
ResourceFormModel::ResourceFormModel(ResourceFormInputs inputs) : inputs_(std::move(inputs)) {
  if (!inputs_.resource) return;
  const Resource& resource = *inputs_.resource;
  category_ = resource.category;
  type_ = resourceTypeFromStored(resource.type);
  status_ = resource.status;
  imagePath_ = resource.imagePath;
  // An activity that is not among those offered is dropped, so the user has to choose one. No
  // option counts as listed then, and the linked options and the default fall away too.
  if (resource.activityId) {
    const bool offered = std::any_of(inputs_.activities.begin(), inputs_.activities.end(),
                                     [&](const Activity& a) { return a.id == *resource.activityId; });
    if (offered) activityId_ = resource.activityId;
  }
  // Takes over only options that can still be chosen, each of them once. With linked ids a, a, b
  // and b inactive, chosen_ becomes just a.
  for (const QString& id : inputs_.linkedPlanIds) {
    if (isListed(id) && !contains(chosen_, id)) chosen_.push_back(id);
  }
  if (resource.pricingPlanId && contains(chosen_, *resource.pricingPlanId)) defaultId_ = resource.pricingPlanId;
}

// The early return is needed because both sides of the last comparison are optional: without an
// activity, a plan that has none either would count as equal and be listed.
bool ResourceFormModel::isListed(const QString& planId) const {
  if (!activityId_) return false;
  return std::any_of(inputs_.plans.begin(), inputs_.plans.end(), [&](const PricingPlan& plan) {
    return plan.id == planId && plan.isActive && plan.activityId == activityId_;
  });
}

void ResourceFormModel::chooseCategory(ResourceCategory category) {
  category_ = category;
  // A type that also fits the new category is kept; otherwise the first type of that category
  // replaces it.
  if (!resourceTypeBelongsTo(type_, category)) type_ = resourceTypesOf(category).front();
}

void ResourceFormModel::chooseActivity(const QString& activityId) {
  // Choosing the same activity again must not lose the ticks. A different one clears them together
  // with the default, since options belong to a single activity.
  if (activityId_ == activityId) return;
  activityId_ = activityId;
  chosen_.clear();
  defaultId_.reset();
}

// Ticking an option that is not listed, or is ticked already, changes nothing, so chosen_ holds no
// duplicates. Unticking the default option also clears the default, which keeps it within the
// ticked ones.
void ResourceFormModel::setOptionTicked(const QString& planId, bool ticked) {
  if (ticked) {
    if (isListed(planId) && !contains(chosen_, planId)) chosen_.push_back(planId);
    return;
  }
  chosen_.erase(std::remove(chosen_.begin(), chosen_.end(), planId), chosen_.end());
  if (defaultId_ == planId) defaultId_.reset();
}

// The empty id is the data of the "no default" entry in the list. Whether the option is ticked is
// not checked here but in submit().
void ResourceFormModel::chooseDefault(const QString& planId) {
  if (planId.isEmpty()) {
    defaultId_.reset();
  } else {
    defaultId_ = planId;
  }
}

void ResourceFormModel::imagePicked(const QString& path) {
  imagePath_ = path;
  // A message left from an earlier attempt is cleared once an image has been picked.
  error_.reset();
}

void ResourceFormModel::pickerFailed() { error_ = QStringLiteral("تعذر فتح اختيار الصور"); }

bool ResourceFormModel::isTicked(const QString& planId) const { return contains(chosen_, planId); }

// A loaded resource can hold a type outside its category. The list then shows the first type of
// the category, but type_ stays as loaded, and submit() still tests the stored pair.
ResourceType ResourceFormModel::shownType() const {
  return resourceTypeBelongsTo(type_, category_) ? type_ : resourceTypesOf(category_).front();
}

// The pointers lead into the plans held by the model's inputs, so they may be used only as long as
// that list is not changed.
std::vector<const PricingPlan*> ResourceFormModel::listedOptions() const {
  std::vector<const PricingPlan*> listed;
  for (const PricingPlan& plan : inputs_.plans) {
    if (activityId_ && plan.isActive && plan.activityId == activityId_) listed.push_back(&plan);
  }
  return listed;
}

// Follows the order of the plans, not that of the ticks: with plans A, B, C and C ticked before A,
// the choices are A, C while chosen_ holds C, A.
std::vector<const PricingPlan*> ResourceFormModel::defaultChoices() const {
  std::vector<const PricingPlan*> choices;
  for (const PricingPlan* plan : listedOptions()) {
    if (isTicked(plan->id)) choices.push_back(plan);
  }
  return choices;
}

// Busy is offered only if the resource was busy when the form opened, so that its present state
// can be shown.
std::vector<ResourceStatus> ResourceFormModel::statusChoices() const {
  std::vector<ResourceStatus> choices{ResourceStatus::Available};
  if (inputs_.resource && inputs_.resource->status == ResourceStatus::Busy) choices.push_back(ResourceStatus::Busy);
  choices.insert(choices.end(), {ResourceStatus::Reserved, ResourceStatus::Maintenance, ResourceStatus::Disabled});
  return choices;
}

// The key changes with the activity, the ticks in their order, and the default. Activity a1 with
// p1 and p2 ticked and p2 as default gives "resource-default-a1-p1,p2-p2"; with nothing chosen it
// is "resource-default---".
QString ResourceFormModel::defaultControlKey() const {
  QStringList ids(chosen_.begin(), chosen_.end());
  return QStringLiteral("resource-default-") + activityId_.value_or(QString()) + QLatin1Char('-') +
         ids.join(QLatin1Char(',')) + QLatin1Char('-') + defaultId_.value_or(QString());
}

// The first failed check decides the message, so only one is reported at a time. The message is
// also stored in error_, from where the dialog reads it, and the last return is reached only after
// a branch has set it.
std::variant<ResourceFormValue, QString> ResourceFormModel::submit(const QString& name, const QString& zone) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) {
    error_ = QStringLiteral("اسم المورد مطلوب");
  } else if (!resourceTypeBelongsTo(type_, category_)) {
    error_ = QStringLiteral("نوع المورد لا ينتمي إلى الفئة المحددة");
  } else if (!activityId_) {
    error_ = QStringLiteral("اختر النشاط");
  } else if (chosen_.empty()) {
    error_ = QStringLiteral("حدد خيار تسعير نشطًا واحدًا على الأقل");
  } else if (defaultId_ && !isTicked(*defaultId_)) {
    error_ = QStringLiteral("الخيار الافتراضي يجب أن يكون ضمن الخيارات المحددة");
  } else {
    ResourceFormValue value{.name = trimmed,
                            .category = category_,
                            .type = type_,
                            .zone = zone.trimmed(),
                            .activityId = activityId_,
                            .pricingPlanIds = chosen_,
                            .pricingPlanId = defaultId_,
                            .status = status_,
                            .imagePath = std::nullopt};
    // In the value, no image path means unchanged, an empty text means removed, and anything else
    // is the new path. If the resource had "a.png" and the user removed it, the path is empty; if
    // it is still "a.png", it is none. A missing and a blank path count as the same, so a resource
    // without an image does not report a removal.
    const std::optional<QString> original = inputs_.resource ? inputs_.resource->imagePath : std::nullopt;
    const auto blank = [](const std::optional<QString>& path) { return !path || path->trimmed().isEmpty(); };
    const bool unchanged = (blank(imagePath_) && blank(original)) || imagePath_ == original;
    if (!unchanged) value.imagePath = blank(imagePath_) ? QString() : *imagePath_;
    return value;
  }
  return *error_;
}

// The title is chosen from `inputs` before it is moved into model_. From then on the constructor
// reads the data through the model.
ResourceFormDialog::ResourceFormDialog(ResourceFormInputs inputs, ImagePicker picker, QWidget* parent)
    : AppDialog(inputs.resource ? QStringLiteral("تعديل المورد") : QStringLiteral("إضافة مورد"), new QWidget,
                AppDialogSize::md, parent),
      model_(std::move(inputs)),
      pickImage_(std::move(picker)) {
  setObjectName(QStringLiteral("resource-form-dialog"));
  auto* body = new QVBoxLayout(content());
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(12);

  name_ = new AppTextField(QStringLiteral("resource-name"), QStringLiteral("اسم المورد"), content());
  limitToStoredLength(name_, Resources::definition(), u"name");
  if (model_.inputs().resource) name_->setText(model_.inputs().resource->name);
  body->addWidget(name_);

  auto* imageBlock = new QWidget(content());
  auto* imageRow = new QHBoxLayout(imageBlock);
  imageRow->setContentsMargins(0, 0, 0, 0);
  imageRow->setSpacing(12);
  preview_ = new ProductImagePickerPreview(model_.imagePath().value_or(QString()), [this] { pickImage(); }, true,
                                           imageBlock);
  preview_->setObjectName(QStringLiteral("resource-image-preview"));
  imageRow->addWidget(preview_, 0, Qt::AlignTop);
  auto* imageTexts = new QWidget(imageBlock);
  auto* imageColumn = new QVBoxLayout(imageTexts);
  imageColumn->setContentsMargins(0, 4, 0, 0);
  imageColumn->setSpacing(2);
  imageColumn->addWidget(new AppText(QStringLiteral("صورة الجهاز"), AppTextStyles::bodyStrong(), imageTexts));
  imageHint_ = new AppText(QString(), AppTextStyles::captionMuted(), imageTexts);
  imageHint_->setObjectName(QStringLiteral("resource-image-hint"));
  imageColumn->addWidget(imageHint_);
  removeImage_ = new AppButton(QStringLiteral("إزالة الصورة"), ButtonKind::text, imageTexts);
  removeImage_->setObjectName(QStringLiteral("resource-image-remove"));
  removeImage_->setAppIcon(AppIcon{0xe872} /* delete */);
  removeImage_->setOnPressed([this] {
    model_.removeImage();
    refreshImage();
  });
  imageColumn->addWidget(removeImage_, 0, Qt::AlignLeading);
  imageColumn->addStretch(1);
  imageRow->addWidget(imageTexts, 1);
  body->addWidget(imageBlock);

  auto* kindRow = new QWidget(content());
  auto* kindLayout = new QHBoxLayout(kindRow);
  kindLayout->setContentsMargins(0, 0, 0, 0);
  kindLayout->setSpacing(12);
  category_ = labelledCombo(QStringLiteral("resource-category"), QStringLiteral("الفئة"), kindRow, kindLayout);
  for (ResourceCategory category : kCategories) {
    category_->addItem(resourceCategoryLabel(category), static_cast<int>(category));
  }
  // The lists of categories, activities and states are filled and set before their signals are
  // connected, so building the form does not change the model.
  category_->setCurrentIndex(category_->findData(static_cast<int>(model_.category())));
  type_ = labelledCombo(QStringLiteral("resource-type"), QStringLiteral("النوع"), kindRow, kindLayout);
  body->addWidget(kindRow);
  // The type list depends on the category. The model settles the type first, and refreshTypes()
  // then shows what it settled on.
  connect(category_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0) return;
    model_.chooseCategory(static_cast<ResourceCategory>(category_->itemData(index).toInt()));
    refreshTypes();
  });
  connect(type_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) model_.chooseType(static_cast<ResourceType>(type_->itemData(index).toInt()));
  });

  zone_ = new AppTextField(QStringLiteral("resource-zone"), QStringLiteral("المنطقة"), content());
  limitToStoredLength(zone_, Resources::definition(), u"zone");
  if (model_.inputs().resource) zone_->setText(model_.inputs().resource->zone.value_or(QString()));
  body->addWidget(zone_);

  activity_ = labelledCombo(QStringLiteral("resource-activity"), QStringLiteral("النشاط"), content(), body);
  // Without a choice the list would show an empty box, as if there were no activities to pick.
  activity_->setPlaceholderText(model_.inputs().activities.empty() ? QStringLiteral("لا توجد أنشطة")
                                                                   : QStringLiteral("اختر النشاط"));
  for (const Activity& activity : model_.inputs().activities) activity_->addItem(activity.name, activity.id);
  // The index -1 leaves the list without a choice, which makes the placeholder visible. It has to
  // be set explicitly, because the model drops an activity that is no longer offered.
  activity_->setCurrentIndex(model_.activityId() ? activity_->findData(*model_.activityId()) : -1);
  // The model clears the ticks and the default when the activity changes, so the option rows and
  // the list of defaults must both be built again afterwards.
  connect(activity_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0) return;
    model_.chooseActivity(activity_->itemData(index).toString());
    rebuildOptions();
    refreshDefault();
  });

  body->addWidget(new AppText(QStringLiteral("خيارات التسعير المتاحة"), AppTextStyles::sectionTitle(), content()));
  options_ = new QWidget(content());
  options_->setObjectName(QStringLiteral("resource-options"));
  optionsLayout_ = new QVBoxLayout(options_);
  optionsLayout_->setContentsMargins(0, 0, 0, 0);
  optionsLayout_->setSpacing(4);
  body->addWidget(options_);

  // Created without an object name; refreshDefault() gives it one that follows the choices.
  default_ = labelledCombo(QString(), QStringLiteral("الخيار الافتراضي (اختياري)"), content(), body);
  connect(default_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0) return;
    model_.chooseDefault(default_->itemData(index).toString());
    refreshDefault();
  });

  status_ = labelledCombo(QStringLiteral("resource-status"), QStringLiteral("الحالة"), content(), body);
  // The list's own model is needed because single entries can be disabled only through its items,
  // not through the combo box.
  auto* statusItems = qobject_cast<QStandardItemModel*>(status_->model());
  for (ResourceStatus status : model_.statusChoices()) {
    status_->addItem(resourceStatusLabel(status), static_cast<int>(status));
    // Busy follows the sessions: it is shown as the present state but cannot be chosen.
    if (status == ResourceStatus::Busy && statusItems) statusItems->item(status_->count() - 1)->setEnabled(false);
  }
  status_->setCurrentIndex(status_->findData(static_cast<int>(model_.status())));
  connect(status_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) model_.chooseStatus(static_cast<ResourceStatus>(status_->itemData(index).toInt()));
  });

  error_ = new AppText(QString(), AppTextStyles::body().withColor(AppColors::danger), content());
  error_->setObjectName(QStringLiteral("resource-form-error"));
  error_->setMaxLines(0);
  body->addWidget(error_);

  save_ = new AppButton(QStringLiteral("حفظ"), ButtonKind::filled);
  save_->setObjectName(QStringLiteral("resource-form-save"));
  save_->setOnPressed([this] { submit(); });
  auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel->setObjectName(QStringLiteral("resource-form-cancel"));
  // setSaving() does not disable this button, so the flag is tested here as well as in the close
  // handler below.
  cancel->setOnPressed([this] {
    if (!saving_) dismiss();
  });
  setOnClose([this] {
    if (!saving_) dismiss();
  });
  setActions({save_, cancel});

  // The first fill from the model. Until these calls run, the type list, the option rows and the
  // list of defaults are empty.
  refreshImage();
  refreshTypes();
  rebuildOptions();
  refreshDefault();
  refreshError();
}

// Opens the picker and hands the chosen path to the model. Nothing happens if the dialog was given
// no picker.
void ResourceFormDialog::pickImage() {
  if (!pickImage_) return;
  QPointer<ResourceFormDialog> self(this);
  // The continuation takes the future itself, not its value. An exception in the picker is then
  // thrown by result() and caught below; a continuation on the value would be skipped and the
  // failure would go unnoticed.
  pickImage_().then(continuationContext(this), [self](QFuture<std::optional<QString>> picked) {
    if (!self) return;
    try {
      const std::optional<QString> path = picked.result();
      // No path means nothing was picked: the image and any message already shown stay as they
      // are.
      if (!path) return;
      self->model_.imagePicked(*path);
      self->refreshImage();
    } catch (...) {
      self->model_.pickerFailed();
    }
    self->refreshError();
  });
}

// The model's checks run first, and a failed one leaves the dialog open with its message.
void ResourceFormDialog::submit() {
  if (saving_) return;
  auto outcome = model_.submit(name_->text(), zone_->text());
  auto* value = std::get_if<ResourceFormValue>(&outcome);
  if (!value) {
    refreshError();
    return;
  }
  // Without a saver the dialog only hands over the value. It is stored before closing, so it can
  // be read as soon as the dialog has closed.
  if (!saver_) {
    value_ = std::move(*value);
    closeWith(true);
    return;
  }
  setSaving(true);
  QPointer<ResourceFormDialog> self(this);
  // The value is copied into the continuation because `outcome` is a local that is gone when the
  // answer arrives.
  saver_(*value).then(continuationContext(this), [self, saved = *value](const std::optional<QString>& refusal) {
    if (!self) return;
    self->setSaving(false);
    if (refusal) {
      self->model_.saveRefused(*refusal);
      self->refreshError();
      return;
    }
    // value_ is set only after the saver has accepted it, so a refused attempt leaves no result
    // behind.
    self->value_ = saved;
    self->closeWith(true);
  });
}

// Disabling the content holds all the fields in it at once. The save button is one of the dialog's
// actions and is disabled separately.
void ResourceFormDialog::setSaving(bool saving) {
  saving_ = saving;
  save_->setEnabled(!saving);
  content()->setEnabled(!saving);
}

void ResourceFormDialog::refreshImage() {
  const QString path = model_.imagePath().value_or(QString());
  // A path of blanks counts as no image, as it does in submit(), so the remove button appears only
  // when there is something to remove.
  const bool hasImage = !path.trimmed().isEmpty();
  preview_->setImageReference(path);
  imageHint_->setText(hasImage ? QStringLiteral("اضغط على الصورة لتغييرها") : QStringLiteral("اختيارية"));
  removeImage_->setVisible(hasImage);
}

void ResourceFormDialog::refreshTypes() {
  // Clearing and filling the list moves its current index. Without the blocker each move would
  // reach chooseType() and overwrite the model's type with whichever entry came first.
  const QSignalBlocker blocker(type_);
  type_->clear();
  for (ResourceType type : resourceTypesOf(model_.category())) {
    type_->addItem(resourceTypeLabel(type), static_cast<int>(type));
  }
  type_->setCurrentIndex(type_->findData(static_cast<int>(model_.shownType())));
}

// Builds the option rows anew from the model, which brings the ticks back. It does not touch the
// list of defaults, so a caller that has changed the activity must also call refreshDefault().
void ResourceFormDialog::rebuildOptions() {
  while (QLayoutItem* item = optionsLayout_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // takeAt() frees neither the widget nor the layout item. The widget is hidden and detached
      // at once, so that it is no longer found among the new rows, while its deletion waits until
      // any handler running in it has returned. The item is deleted directly.
      widget->hide();
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    delete item;
  }
  const auto listed = model_.listedOptions();
  if (listed.empty()) {
    auto* none = new AppText(QStringLiteral("لا توجد خيارات نشطة. أضف خيارات من الأنشطة والتسعير."),
                             AppTextStyles::body().withColor(AppColors::textMuted), options_);
    none->setObjectName(QStringLiteral("resource-options-empty"));
    none->setMaxLines(0);
    optionsLayout_->addWidget(none);
    // A resource needs an active option of its activity; say where one is made.
    if (openPricing_ && model_.activityId()) {
      auto* open = new AppButton(QStringLiteral("فتح الأنشطة والتسعير"), ButtonKind::text, options_);
      open->setObjectName(QStringLiteral("resource-form-open-pricing"));
      open->setAppIcon(AppIcon{0xf05b} /* sell */);
      open->setOnPressed([this] {
        if (saving_) return;
        // Copied before dismiss(), so that the call after it does not read a member of a dialog
        // that is already closing.
        const std::function<void()> openPricing = openPricing_;
        dismiss();
        openPricing();
      });
      optionsLayout_->addWidget(open, 0, Qt::AlignLeading);
    }
    return;
  }
  for (const PricingPlan* plan : listed) {
    auto* row = new QWidget(options_);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* tick = new ElidedCheckBox(plan->name, row);
    tick->setObjectName(QStringLiteral("resource-option-") + plan->id);
    // Set before the signal is connected: restoring a tick must not count as the user's choice.
    tick->setChecked(model_.isTicked(plan->id));
    // The id is copied for the handler, which outlives the local list of plan pointers.
    const QString id = plan->id;
    connect(tick, &QCheckBox::toggled, this, [this, id](bool ticked) {
      model_.setOptionTicked(id, ticked);
      refreshDefault();
    });
    column->addWidget(tick);
    auto* subtitle = new AppText(pricingPlanPriceText(*plan), AppTextStyles::captionMuted(), row);
    // With its width ignored, a long price text does not force the form to become wider.
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    subtitle->setContentsMargins(26, 0, 26, 0);
    column->addWidget(subtitle);
    optionsLayout_->addWidget(row);
  }
}

// Called after each change of activity, tick or default. The signals are blocked because refilling
// the list would otherwise call chooseDefault() with passing entries and lose the model's default.
void ResourceFormDialog::refreshDefault() {
  const QSignalBlocker blocker(default_);
  default_->clear();
  default_->addItem(QStringLiteral("بدون افتراضي"), QString());
  for (const PricingPlan* plan : model_.defaultChoices()) default_->addItem(plan->name, plan->id);
  // Entry 0 is "no default", so the options start at 1: with p1 and p2 ticked and p2 as default,
  // the index is 2. A default that is not among the entries gives -1 and is shown as entry 0.
  const int shown = model_.defaultPlanId() ? default_->findData(*model_.defaultPlanId()) : 0;
  default_->setCurrentIndex(std::max(shown, 0));
  default_->setObjectName(model_.defaultControlKey());
}

void ResourceFormDialog::setOnOpenPricing(std::function<void()> openPricing) {
  openPricing_ = std::move(openPricing);
  // The button that leads to pricing exists only if this callback is set. The constructor has
  // already built the rows without it, so they are built again.
  rebuildOptions();
}

void ResourceFormDialog::refreshError() {
  error_->setText(model_.errorText().value_or(QString()));
  error_->setVisible(model_.errorText().has_value());
  if (!model_.errorText()) return;
  // The message stands under the last field; bring it into view once the form is laid out.
  QPointer<ResourceFormDialog> self(this);
  // The zero timer waits for the event loop, because the message has only just been made visible
  // and its final position is not known yet. Nothing is scrolled if the dialog is gone or the
  // message is not on screen by then.
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->error_->isVisible()) return;
    // The scroll area is not a member of the dialog, so it is looked for among the parents; the
    // nearest one is used, and without one nothing happens.
    for (QWidget* w = self->error_->parentWidget(); w; w = w->parentWidget()) {
      if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
        scroll->ensureWidgetVisible(self->error_, 0, 12);
        return;
      }
    }
  });
}

}  // namespace orvanta
