/*
 * Shows the resources held by the cubit as a table grouped by category, and sends row actions and
 * form saves back to it. render picks a loading, error, empty or table body from the cubit's
 * state; buildTable and buildRow make the widgets anew each time. Adding or editing runs showForm,
 * which gathers the choices one request after another, then openForm, whose dialog calls saveForm
 * while it is still open. The asynchronous steps hold the screen through a QPointer, since it may
 * be destroyed before an answer arrives.
 */
#include "features/resources/presentation/screens/resource_management_screen.h"

#include "core/utils/continuation_context.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/app_text.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_header.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/tappable_row.h"
#include "features/resources/presentation/widgets/resource_screen_support.h"
#include "features/resources/domain/usecases/manage_activities.h"
#include "features/resources/domain/usecases/pricing_plan_usecases.h"
#include "features/resources/presentation/cubit/resources_cubit.h"
#include "features/resources/presentation/screens/resource_labels.h"
#include "features/resources/presentation/widgets/resource_form_dialog.h"
#include "features/resources/presentation/widgets/resource_type_glyph.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Heading and rows use the same widths, which keeps the columns aligned without a grid. Change
// them here rather than in one of the two builders.
constexpr int kRateColumn = 130;
constexpr int kResourceTypeColumn = 120;
constexpr int kStatusColumn = 96;
constexpr int kActionsColumn = 76;

// Sets both the order of the groups and which ones exist: buildTable visits only these categories,
// so resources of a category missing here would not be listed.
const ResourceCategory kCategoryOrder[] = {ResourceCategory::Gaming, ResourceCategory::Rooms,
                                           ResourceCategory::Tables, ResourceCategory::Custom};
// The statuses a row's menu can offer. Busy is not among them, so it can be shown on a badge but
// not chosen from the menu.
const ResourceStatus kManualStatuses[] = {ResourceStatus::Available, ResourceStatus::Reserved,
                                          ResourceStatus::Maintenance, ResourceStatus::Disabled};

const QString kSignInFirst = QStringLiteral("يجب تسجيل الدخول أولاً");

}  // namespace

// The router may be null. The pricing button then does nothing, and no back button is made.
// Whether going back is possible is checked once, here, so the back button does not appear or
// vanish later.
ResourceManagementScreen::ResourceManagementScreen(AppRouter* router, std::shared_ptr<ResourcesCubit> cubit,
                                                   ResourceFormSources form, QWidget* parent)
    : AppScreen(QStringLiteral("resource-management-screen"), parent),
      router_(router),
      cubit_(std::move(cubit)),
      form_(std::move(form)) {
  auto* pricing = new ActionPill(
      QStringLiteral("الأنشطة والتسعير"),
      [this] {
        if (router_) router_->push(AppRoutes::pricingPlans);
      },
      AppIcon{0xf05b} /* sell */, ActionPillVariant::secondary);
  pricing->setObjectName(QStringLiteral("resources-open-pricing"));
  auto* add = new ActionPill(QStringLiteral("إضافة مورد"), [this] { showForm(std::nullopt); }, AppIcons::add);
  add->setObjectName(QStringLiteral("resources-add"));
  PageHeaderOptions options;
  options.title = QStringLiteral("إدارة الموارد");
  options.actions = {refreshAction(QStringLiteral("resources-refresh"), [this] { cubit_->load(); }), pricing, add};
  if (router_ && router_->canPop()) {
    auto* back = new AppIconButton(AppIcons::chevronRight, QStringLiteral("رجوع"));
    back->setObjectName(QStringLiteral("resources-back"));
    // Needs no null check of its own, because the button exists only when router_ was set.
    connect(back, &QAbstractButton::clicked, this, [this] { router_->pop(); });
    options.leading = back;
  }
  setHeader(options);

  follow(cubit_);
  // One threshold gives two layouts: isWide treats step 0 as narrow and anything else as wide.
  switchByWidth({kWideWidth});
  start([this] { cubit_->load(); });
}

// Asked again for every action instead of being stored, so handleAction and saveForm each use the
// answer of that moment.
std::optional<QString> ResourceManagementScreen::actorId() const {
  return signedInUserId(router_);
}

// Resources take precedence over the load status. While the state holds some, the table stays up
// even if a reload is running or has failed; the loading and error bodies appear only for an empty
// list.
void ResourceManagementScreen::render() {
  const ResourcesState& state = cubit_->state();
  header()->setSubtitle(state.resources.empty()
                            ? QString()
                            : formatNumber(static_cast<double>(state.resources.size())) + QStringLiteral(" مورد"));
  if (state.resources.empty() && state.status == ResourcesLoadStatus::loading) {
    setBody(new LoadingIndicator(QStringLiteral("جاري تحميل الموارد...")));
  } else if (state.resources.empty() && state.status == ResourcesLoadStatus::failure) {
    setBody(new CompactErrorMessage(state.errorMessage.value_or(QStringLiteral("تعذر التحميل")),
                                    [this] { cubit_->load(); }));
  } else if (state.resources.empty()) {
    setBody(new EmptyState(AppIcons::sportsEsports, QStringLiteral("لا توجد موارد بعد")));
  } else {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(buildTable());
    setBody(scroll);
  }
}

// The name column has no fixed width and takes the stretch, so it absorbs whatever the fixed
// columns leave.
QWidget* ResourceManagementScreen::buildTable() {
  auto* table = new QWidget;
  table->setObjectName(QStringLiteral("resources-table"));
  auto* rows = new QVBoxLayout(table);
  rows->setContentsMargins(16, 8, 16, 16);
  rows->setSpacing(2);

  auto* head = new QWidget(table);
  auto* headLayout = new QHBoxLayout(head);
  headLayout->setContentsMargins(8, 4, 8, 4);
  headLayout->addWidget(tableCell(QStringLiteral("المورد"), AppTextStyles::captionMuted(), 0, head), 1);
  if (isWide())
    headLayout->addWidget(tableCell(QStringLiteral("النوع"), AppTextStyles::captionMuted(), kResourceTypeColumn, head));
  headLayout->addWidget(tableCell(QStringLiteral("سعر الساعة"), AppTextStyles::captionMuted(), kRateColumn, head));
  headLayout->addWidget(tableCell(QStringLiteral("الحالة"), AppTextStyles::captionMuted(), kStatusColumn, head));
  // The buttons have no heading, so blank space stands in for their column and keeps the other
  // headings over their cells.
  headLayout->addSpacing(kActionsColumn);
  rows->addWidget(head);

  const auto& resources = cubit_->state().resources;
  for (ResourceCategory category : kCategoryOrder) {
    // These pointers lead into the cubit's own list and are good only during this call. buildRow
    // copies what its callbacks need later.
    std::vector<const Resource*> members;
    for (const Resource& resource : resources) {
      if (resource.category == category) members.push_back(&resource);
    }
    // A category without resources gets no heading at all.
    if (members.empty()) continue;
    auto* heading = new AppText(resourceCategoryLabel(category) + QStringLiteral(" (") +
                                    formatNumber(static_cast<double>(members.size())) + QStringLiteral(")"),
                                AppTextStyles::sectionTitle(), table);
    heading->setObjectName(QStringLiteral("resource-group-") + resourceCategoryName(category));
    heading->setContentsMargins(8, 12, 8, 4);
    rows->addWidget(heading);
    for (const Resource* resource : members) rows->addWidget(buildRow(*resource));
  }
  // Takes up the spare height, so a short list stays at the top instead of spreading out.
  rows->addStretch(1);
  return table;
}

QWidget* ResourceManagementScreen::buildRow(const Resource& resource) {
  // The click handlers run long after this call, when the cubit's list may have been replaced, so
  // they capture a copy and not the reference.
  const Resource copy = resource;
  auto* row = new TappableRow([this, copy] { showForm(copy); }, nullptr);
  row->setObjectName(QStringLiteral("resource-row-") + resource.id);
  // The selector names this row's object, which keeps the background off its child widgets. It
  // therefore has to come after setObjectName.
  row->setStyleSheet(QStringLiteral("#%1 { background: white; border-radius: 6px; }").arg(row->objectName()));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(10);

  layout->addWidget(new ResourceTypeGlyph(resourceTypeFromStored(resource.type), false, resource.imagePath, row));
  auto* names = new QWidget(row);
  auto* nameLayout = new QVBoxLayout(names);
  nameLayout->setContentsMargins(0, 0, 0, 0);
  nameLayout->setSpacing(0);
  nameLayout->addWidget(tableCell(resource.name, AppTextStyles::bodyStrong(), 0, names));
  // The narrow layout has no type column, so the type moves under the name. With type "PS5" and
  // zone "A" the line reads "PS5 • A" when narrow and "A" when wide. A blank zone is skipped, and
  // with nothing to show no line is added.
  QStringList second;
  if (!isWide()) second << resourceTypeLabel(resource.type);
  if (resource.zone && !resource.zone->trimmed().isEmpty()) second << *resource.zone;
  if (!second.isEmpty()) {
    auto* line = tableCell(second.join(QStringLiteral(" • ")), AppTextStyles::captionMuted(), 0, names);
    line->setObjectName(QStringLiteral("resource-second-line"));
    nameLayout->addWidget(line);
  }
  layout->addWidget(names, 1);
  if (isWide()) {
    auto* type = tableCell(resourceTypeLabel(resource.type), AppTextStyles::body(), kResourceTypeColumn, row);
    type->setObjectName(QStringLiteral("resource-type-column"));
    layout->addWidget(type);
  }
  auto* rate = tableCell(formatMoney(Money::fromPiastres(resource.hourlyRate)) + QStringLiteral(" ج.م/س"),
                    AppTextStyles::body().withTabularFigures(), kRateColumn, row);
  rate->setObjectName(QStringLiteral("resource-rate"));
  layout->addWidget(rate);
  // The box holds the column width while the stretch lets the badge keep its natural size inside
  // it.
  auto* badgeBox = new QWidget(row);
  badgeBox->setFixedWidth(kStatusColumn);
  auto* badgeLayout = new QHBoxLayout(badgeBox);
  badgeLayout->setContentsMargins(0, 0, 0, 0);
  badgeLayout->addWidget(
      new StatusBadge(resourceStatusLabel(resource.status), resourceStatusTone(resource.status), true, badgeBox));
  badgeLayout->addStretch(1);
  layout->addWidget(badgeBox);

  auto* edit = new AppIconButton(AppIcon{0xe3c9} /* edit */, QStringLiteral("تعديل"), row);
  edit->setObjectName(QStringLiteral("resource-edit-") + resource.id);
  connect(edit, &QAbstractButton::clicked, this, [this, copy] { showForm(copy); });
  layout->addWidget(edit);
  auto* more = new AppIconButton(AppIcon{0xe5d4} /* more_vert */, QStringLiteral("المزيد"), row);
  more->setObjectName(QStringLiteral("resource-more-") + resource.id);
  connect(more, &QAbstractButton::clicked, this, [this, more, copy] {
    AppMenu menu(more);
    menu.setObjectName(QStringLiteral("resource-menu"));
    for (ResourceStatus status : kManualStatuses) {
      if (status == copy.status) continue;
      QAction* action = menu.addAction(resourceStatusLabel(status));
      // The key carries the status name behind a prefix; handleAction splits it again, so both
      // ends must agree on the format.
      action->setData(QStringLiteral("status:") + resourceStatusName(status));
    }
    menu.addSeparator();
    menu.addDangerAction(QStringLiteral("حذف"))->setData(QStringLiteral("delete"));
    // exec waits until the menu closes and gives null when it is dismissed. The chosen action
    // belongs to the menu, so its key is read while the menu still exists.
    if (QAction* chosen = menu.exec(more->mapToGlobal(QPoint(0, more->height())))) {
      handleAction(copy, chosen->data().toString());
    }
  });
  layout->addWidget(more);
  return row;
}

// The user is checked before the key, so without a signed-in user every entry ends in the same
// message and the cubit is not called.
void ResourceManagementScreen::handleAction(const Resource& resource, const QString& actionKey) {
  const std::optional<QString> actor = actorId();
  if (!actor) {
    showFailureMessage(this, kSignInFirst);
    return;
  }
  QFuture<std::optional<QString>> outcome;
  if (actionKey == QLatin1String("delete")) {
    outcome = cubit_->remove(resource.id, *actor);
  } else if (actionKey.startsWith(QLatin1String("status:"))) {
    // "status:" is 7 characters long, so mid(7) leaves just the status name.
    outcome = cubit_->changeStatus(resource.id, resourceStatusFromStored(actionKey.mid(7)), *actor);
  } else {
    // An unknown key must leave here, because outcome is still a default-constructed future with
    // no answer to report.
    return;
  }
  reportRowActionOutcome(this, outcome);
}

// Requests run in sequence: options, then activities, then, for an existing resource only, its
// linked options. The shared inputs object collects the results between the callbacks. The first
// failure shows its message and ends the chain, so the form opens only with complete choices.
void ResourceManagementScreen::showForm(const std::optional<Resource>& resource) {
  QPointer<ResourceManagementScreen> self(this);
  auto inputs = std::make_shared<ResourceFormInputs>();
  inputs->resource = resource;
  form_.plans->call().then(continuationContext(this), [self, inputs](const Result<std::vector<PricingPlan>>& plans) {
    if (!self) return;
    if (plans.isFailure()) {
      showFailureMessage(self, plans.failure().message());
      return;
    }
    inputs->plans = plans.value();
    self->form_.activities->call().then(continuationContext(self), [self, inputs](const Result<std::vector<Activity>>& activities) {
      if (!self) return;
      if (activities.isFailure()) {
        showFailureMessage(self, activities.failure().message());
        return;
      }
      inputs->activities = activities.value();
      // A new resource has no id to look up links for, so its form opens with linkedPlanIds left
      // as it was created.
      if (!inputs->resource) {
        // Moving the contents out is fine at this point, as nothing reads inputs afterwards.
        self->openForm(std::move(*inputs));
        return;
      }
      self->form_.linkedOptions->call(inputs->resource->id)
          .then(continuationContext(self), [self, inputs](const Result<std::vector<PricingPlan>>& linked) {
            if (!self) return;
            if (linked.isFailure()) {
              showFailureMessage(self, linked.failure().message());
              return;
            }
            for (const PricingPlan& plan : linked.value()) inputs->linkedPlanIds.push_back(plan.id);
            self->openForm(std::move(*inputs));
          });
    });
  });
}

void ResourceManagementScreen::openForm(ResourceFormInputs inputs) {
  // Copied before inputs is moved into the dialog; saveForm needs it later to tell an edit from a
  // new resource and to compare the status.
  const std::optional<Resource> original = inputs.resource;
  QPointer<ResourceFormDialog> dialog = new ResourceFormDialog(std::move(inputs), form_.pickImage, this);
  QPointer<ResourceManagementScreen> self(this);
  // The form stays open while the save runs, so a refusal shows in it over what was typed.
  dialog->setSaver([self, original](const ResourceFormValue& value) {
    // With the screen gone nothing can be saved, so the answer has to be a message: none would
    // count as success.
    if (!self) return QtFuture::makeReadyFuture(std::optional<QString>(kSignInFirst));
    return self->saveForm(original, value);
  });
  if (router_) {
    dialog->setOnOpenPricing([self] {
      if (self && self->router_) (void)self->router_->push(AppRoutes::pricingPlans);
    });
  }
  // Runs when the dialog closes. A form value being present is taken as saved, so closing without
  // one shows no success message. The dialog is released in both cases.
  dialog->openModal(true, [self, dialog](const std::optional<QVariant>&) {
    if (!dialog) return;
    const bool saved = dialog->formValue().has_value();
    dialog->deleteLater();
    if (self && saved) showSuccessMessage(self, QStringLiteral("تم الحفظ بنجاح"));
  });
}

// A new resource takes a single create call. An edit takes update, followed by changeStatus only
// if the status was altered: from Available to Reserved makes two calls, Available left as it is
// makes one.
QFuture<std::optional<QString>> ResourceManagementScreen::saveForm(const std::optional<Resource>& original,
                                                                   const ResourceFormValue& value) {
  const std::optional<QString> actor = actorId();
  if (!actor) return QtFuture::makeReadyFuture(std::optional<QString>(kSignInFirst));
  QFuture<std::optional<QString>> outcome;
  if (!original) {
    outcome = cubit_->create(value, *actor);
  } else {
    const QString id = original->id;
    const ResourceStatus status = value.status;
    // Compares with the status the resource had when the form was opened, not with the cubit's
    // present one.
    const bool statusChanged = status != original->status;
    QPointer<ResourceManagementScreen> self(this);
    // The continuation itself returns a future, and unwrap flattens the two into one, so the
    // caller waits for the status change as well.
    outcome = cubit_->update(id, value, *actor)
                  .then(continuationContext(this),
                        [self, id, status, statusChanged,
                         actor = *actor](const std::optional<QString>& message) -> QFuture<std::optional<QString>> {
                          // A message means update was refused, and it is passed on without trying
                          // the status. If changeStatus is the one refused, the caller gets its
                          // message although the other fields have already been updated.
                          if (message || !statusChanged || !self) return QtFuture::makeReadyFuture(message);
                          return self->cubit_->changeStatus(id, status, actor);
                        })
                  .unwrap();
  }
  return outcome;
}

}  // namespace orvanta
