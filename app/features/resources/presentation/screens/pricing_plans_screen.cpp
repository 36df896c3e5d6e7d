/*
 * Shows pricing options grouped by activity, with tabs for activities and, for permitted users,
 * packages. The constructor works out the user's rights, builds the fixed frame of header and
 * tabs, follows both cubits and starts their loads. After that render() rebuilds the options tab
 * from the two current states, using buildTable() and buildRow(). Row actions and the form dialog
 * go back through the plans cubit, whose reload leads to the next render, so no widget is patched
 * in place.
 */
#include "features/resources/presentation/screens/pricing_plans_screen.h"

#include "core/navigation/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/app_text.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_header.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/tappable_row.h"
#include "features/resources/presentation/widgets/resource_screen_support.h"
#include "features/resources/presentation/cubit/pricing_plans_cubit.h"
#include "features/resources/presentation/screens/resource_labels.h"
#include "features/resources/presentation/widgets/activities_panel.h"
#include "features/resources/presentation/widgets/packages_tab.h"
#include "features/resources/presentation/widgets/pricing_plan_form_dialog.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <set>

namespace orvanta {

namespace {

// Pixel widths shared by the table head and the rows, so a change here moves both. The name column
// has no width of its own and takes the space left over.
constexpr int kMinimumColumn = 110;
constexpr int kRoundingColumn = 70;
constexpr int kPriceColumn = 170;
constexpr int kPlansStatusColumn = 90;
constexpr int kPlansActionsColumn = 76;

const QString kPlansSignInFirst = QStringLiteral("يجب تسجيل الدخول أولاً");

// Takes whole piastres, a hundred to the pound, so 2000 stands for 20 pounds. The currency sign is
// not added here; buildRow() appends it.
QString priceText(int64_t piastres) { return formatMoney(Money::fromPiastres(piastres)); }

// Shared by the plans and the activities error, each with its own load as retry. The message has
// stretch 1, which pushes the button to the far end of the line.
QWidget* plansErrorLine(const QString& message, std::function<void()> retry, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(new AppText(message, AppTextStyles::body().withColor(AppColors::danger), row), 1);
  auto* button = new AppButton(QStringLiteral("إعادة المحاولة"), ButtonKind::text, row);
  button->setOnPressed(std::move(retry));
  line->addWidget(button);
  return row;
}

}  // namespace

// The rights are computed once here and render() does not refresh them, so a change of user or
// role takes effect with a newly built screen. The actor id, by contrast, is asked for again at
// each action.
PricingPlansScreen::PricingPlansScreen(AppRouter* router, std::shared_ptr<PricingPlansCubit> plans,
                                       std::shared_ptr<ActivitiesCubit> activities,
                                       std::shared_ptr<PackagesTabSource> packages, QWidget* parent)
    : AppScreen(QStringLiteral("pricing-plans-screen"), parent),
      router_(router),
      plans_(std::move(plans)),
      activities_(std::move(activities)) {
  // The next line dereferences the optional user, so this test must come first: an id from
  // actorId() stands for a signed-in user. Without one the permission members keep their initial
  // values.
  if (const auto user = actorId(); user && router_) {
    const User signedIn = *router_->signIn().signInState().user;
    const PermissionChecker checker;
    canManagePricing_ = checker.hasPermission(signedIn.role, Permission::managePricing, {.userId = signedIn.id});
    // Activities need both rights. A role with manageResources but without managePricing gets
    // false here.
    canManageActivities_ =
        canManagePricing_ && checker.hasPermission(signedIn.role, Permission::manageResources, {.userId = signedIn.id});
    if (checker.hasPermission(signedIn.role, Permission::managePackages, {.userId = signedIn.id})) {
      // Serves as permission flag and actor id in one: empty means no packages tab.
      packageActor_ = signedIn.id;
    }
  }

  auto* add = new ActionPill(QStringLiteral("إضافة تعرفة"), [this] { showPlanDialog(std::nullopt); }, AppIcons::add);
  add->setObjectName(QStringLiteral("pricing-add"));
  // Without the right the button stays visible but disabled, as do the edit and menu buttons in
  // the rows.
  add->setEnabled(canManagePricing_);
  PageHeaderOptions options;
  options.title = QStringLiteral("الأنشطة والتسعير");
  options.actions = {add};
  // Back is offered when there is a page to return to. The test also covers a null router, so the
  // click handler can use router_ unchecked.
  if (router_ && router_->canPop()) {
    auto* back = new AppIconButton(AppIcons::chevronRight, QStringLiteral("رجوع"));
    back->setObjectName(QStringLiteral("pricing-back"));
    connect(back, &QAbstractButton::clicked, this, [this] { router_->pop(); });
    options.leading = back;
  }
  // Must come before the first render(), which writes the subtitle into this header.
  setHeader(options);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("pricing-tabs"));
  tabs_->setDocumentMode(true);
  auto* optionsTab = new QWidget;
  optionsTab->setObjectName(QStringLiteral("pricing-tab-options"));
  // The tab starts empty. render() puts its one child, optionsBody_, into this layout and
  // exchanges it each time.
  optionsLayout_ = new QVBoxLayout(optionsTab);
  optionsLayout_->setContentsMargins(0, 0, 0, 0);
  tabs_->addTab(optionsTab, QStringLiteral("خيارات التسعير"));
  auto* activitiesScroll = new QScrollArea;
  activitiesScroll->setObjectName(QStringLiteral("pricing-tab-activities"));
  activitiesScroll->setFrameShape(QFrame::NoFrame);
  activitiesScroll->setWidgetResizable(true);
  // Without the right to manage activities the panel gets no actor id, while the list of
  // activities is still shown through the same cubit.
  activitiesScroll->setWidget(
      new ActivitiesPanel(activities_, canManageActivities_ ? actorId() : std::optional<QString>()));
  tabs_->addTab(activitiesScroll, QStringLiteral("الأنشطة"));
  // Needs both the permission and a source. Otherwise packagesTab_ stays unset, which render()
  // checks before using it.
  if (packageActor_ && packages) {
    auto* packagesScroll = new QScrollArea;
    packagesScroll->setObjectName(QStringLiteral("pricing-tab-packages"));
    packagesScroll->setFrameShape(QFrame::NoFrame);
    packagesScroll->setWidgetResizable(true);
    packagesTab_ = packages->create(*packageActor_);
    packagesScroll->setWidget(packagesTab_);
    tabs_->addTab(packagesScroll, QStringLiteral("الباقات"));
  }
  setBody(tabs_);

  // render() combines both states, so a change in either cubit has to reach this screen.
  follow(plans_);
  follow(activities_);
  switchByWidth({kWideWidth});
  // The loads run side by side and may finish in either order; render() copes with plans that
  // arrive before their activities and the reverse.
  start([this] {
    plans_->load();
    activities_->load();
  });
}

// Asks the router at each call instead of keeping the id, so an action notices that the user has
// signed out since the screen was built.
std::optional<QString> PricingPlansScreen::actorId() const {
  return signedInUserId(router_);
}

// Replaces the whole options body from the current states. Its order is error lines, empty hint, a
// table per activity with plans, then the plans without a listed activity.
void PricingPlansScreen::render() {
  const PricingPlansState& state = plans_->state();
  const ActivitiesState& activities = activities_->state();
  // Comes before the early return below, so the packages tab gets the current lists even while the
  // spinner is shown.
  if (packagesTab_) packagesTab_->setPlans(state.plans, activities.activities);
  // With no plans the subtitle is blank rather than a count of zero, which would read as a fact
  // while the first load is still running.
  header()->setSubtitle(state.plans.empty()
                            ? QString()
                            : formatNumber(static_cast<double>(state.plans.size())) + QStringLiteral(" خطة"));
  // Deletion is deferred because render() can be reached from a widget inside this body: the retry
  // button calls load(), which emits a state before it returns, and the button's handler may still
  // be running.
  if (optionsBody_) {
    optionsLayout_->removeWidget(optionsBody_);
    optionsBody_->deleteLater();
  }
  // The spinner is for a load with nothing to show. In a reload with five known plans the cubit
  // keeps those five in its loading state, so the tables stay in place.
  if (state.status == PricingPlansLoadStatus::loading && state.plans.empty()) {
    optionsBody_ = new LoadingIndicator(QStringLiteral("جاري تحميل خطط التعرفة..."));
    optionsLayout_->addWidget(optionsBody_);
    return;
  }
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 12, 16, 16);
  column->setSpacing(6);
  // Shown above the tables instead of replacing them, as a failed load leaves the earlier plans in
  // the state.
  if (state.errorMessage) column->addWidget(plansErrorLine(*state.errorMessage, [this] { plans_->load(); }, content));
  if (activities.loading && activities.activities.empty()) {
    column->addWidget(new LoadingIndicator(QStringLiteral("جارٍ تحميل الأنشطة...")));
  }
  if (activities.errorMessage) {
    column->addWidget(plansErrorLine(*activities.errorMessage, [this] { activities_->load(); }, content));
  }
  // Requires success, so a failed or unfinished load is not presented as an empty price list.
  if (state.status == PricingPlansLoadStatus::success && state.plans.empty()) {
    // With activities at hand only the options are missing: asking for an activity would send the
    // owner to the wrong tab.
    auto* empty = new EmptyState(
        AppIcons::category, activities.activities.empty()
                                ? QStringLiteral("أضف نشاطًا من تبويب الأنشطة ثم أضف خيارات تسعيره")
                                : QStringLiteral("لا توجد خيارات تسعير بعد. اضغط «إضافة تعرفة» واختر النشاط لإضافة أول خيار."));
    empty->setObjectName(QStringLiteral("pricing-empty"));
    column->addWidget(empty);
  }
  // Collects the listed activity ids for the second grouping. With activities A and B and plans
  // for A, for none and for an unlisted X, A gets a table, B is skipped, and the other two plans
  // fall into the last group.
  std::set<QString> listed;
  for (const Activity& activity : activities.activities) {
    listed.insert(activity.id);
    // The pointers refer to elements of the cubit's current state and serve for building the table
    // within this call; they must not be stored.
    std::vector<const PricingPlan*> members;
    for (const PricingPlan& plan : state.plans) {
      if (plan.activityId == activity.id) members.push_back(&plan);
    }
    if (members.empty()) continue;
    auto* heading = new AppText(activity.name, AppTextStyles::sectionTitle(), content);
    heading->setObjectName(QStringLiteral("pricing-activity-") + activity.id);
    column->addWidget(heading);
    column->addWidget(buildTable(members));
  }
  // Waits for a settled activity list. If plans arrive first, listed is still empty and each plan
  // would appear under the archived heading. After a failed activities load the group is left out
  // for the same reason.
  if (!activities.loading && !activities.errorMessage) {
    std::vector<const PricingPlan*> orphans;
    for (const PricingPlan& plan : state.plans) {
      if (!plan.activityId || !listed.count(*plan.activityId)) orphans.push_back(&plan);
    }
    if (!orphans.empty()) {
      auto* heading = new AppText(QStringLiteral("أنشطة مؤرشفة / تعرفات سابقة"), AppTextStyles::sectionTitle(), content);
      heading->setObjectName(QStringLiteral("pricing-archived-heading"));
      column->addWidget(heading);
      column->addWidget(buildTable(orphans));
    }
  }
  // Takes up the spare height, so short lists stay at the top instead of spreading over the page.
  column->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  // Remembered so that the next render() can remove it; the content is owned by the scroll area
  // and goes with it.
  optionsBody_ = scroll;
  optionsLayout_->addWidget(optionsBody_);
}

// Builds a head line and one row per plan. The pointers must not be null, and the plans appear in
// the order given.
QWidget* PricingPlansScreen::buildTable(const std::vector<const PricingPlan*>& plans) {
  auto* table = new QWidget;
  auto* rows = new QVBoxLayout(table);
  rows->setContentsMargins(0, 0, 0, 8);
  rows->setSpacing(2);
  auto* head = new QWidget(table);
  auto* headLayout = new QHBoxLayout(head);
  headLayout->setContentsMargins(8, 2, 8, 2);
  headLayout->addWidget(tableCell(QStringLiteral("التعرفة"), AppTextStyles::captionMuted(), 0, head), 1);
  // A narrow screen drops these two columns, and buildRow() moves their values to a second line
  // under the name. Both methods have to use the same isWide() test, or head and rows would show
  // different columns.
  if (isWide()) {
    headLayout->addWidget(tableCell(QStringLiteral("الحد الأدنى"), AppTextStyles::captionMuted(), kMinimumColumn, head));
    headLayout->addWidget(tableCell(QStringLiteral("التقريب"), AppTextStyles::captionMuted(), kRoundingColumn, head));
  }
  headLayout->addWidget(tableCell(QStringLiteral("السعر"), AppTextStyles::captionMuted(), kPriceColumn, head));
  headLayout->addWidget(tableCell(QStringLiteral("الحالة"), AppTextStyles::captionMuted(), kPlansStatusColumn, head));
  // Holds the place of the edit and menu buttons, which have no heading.
  headLayout->addSpacing(kPlansActionsColumn);
  rows->addWidget(head);
  for (const PricingPlan* plan : plans) rows->addWidget(buildRow(*plan));
  return table;
}

QWidget* PricingPlansScreen::buildRow(const PricingPlan& plan) {
  // The handlers below run long after this call, when a reload may have replaced the state's plan
  // list. They capture this copy, since the reference could be dangling by then.
  const PricingPlan copy = plan;
  // An empty function instead of a handler leaves the row without a tap action when pricing may
  // not be managed.
  auto* row = new TappableRow(canManagePricing_ ? std::function<void()>([this, copy] { showPlanDialog(copy); })
                                                : std::function<void()>());
  row->setObjectName(QStringLiteral("pricing-row-") + plan.id);
  // The selector names this one row, so the white background and rounding do not spread to the
  // labels and buttons inside it.
  row->setStyleSheet(QStringLiteral("#%1 { background: white; border-radius: 6px; }").arg(row->objectName()));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(10);
  auto* names = new QWidget(row);
  auto* nameLayout = new QVBoxLayout(names);
  nameLayout->setContentsMargins(0, 0, 0, 0);
  nameLayout->setSpacing(0);
  nameLayout->addWidget(tableCell(plan.name, AppTextStyles::bodyStrong(), 0, names));
  // Folds minimum charge and rounding step into one muted line; the wide layout shows the same
  // values in their own columns.
  if (!isWide()) {
    auto* line =
        tableCell(QStringLiteral("حد أدنى ") + priceText(plan.minimumCharge) + QStringLiteral(" ج.م • تقريب ") +
                      formatNumber(static_cast<double>(plan.roundingIncrementMinutes)) + QStringLiteral(" د"),
                  AppTextStyles::captionMuted(), 0, names);
    line->setObjectName(QStringLiteral("pricing-second-line"));
    nameLayout->addWidget(line);
  }
  layout->addWidget(names, 1);
  if (isWide()) {
    auto* minimum = tableCell(priceText(plan.minimumCharge) + QStringLiteral(" ج.م"),
                              AppTextStyles::body().withTabularFigures(), kMinimumColumn, row);
    minimum->setObjectName(QStringLiteral("pricing-minimum"));
    layout->addWidget(minimum);
    layout->addWidget(tableCell(formatNumber(static_cast<double>(plan.roundingIncrementMinutes)) + QStringLiteral(" د"),
                           AppTextStyles::body().withTabularFigures(), kRoundingColumn, row));
  }
  auto* price = tableCell(pricingPlanPriceText(plan), AppTextStyles::body().withTabularFigures(), kPriceColumn, row);
  price->setObjectName(QStringLiteral("pricing-price"));
  layout->addWidget(price);
  // The box has the fixed column width and the stretch after the badge fills it up, so the badge
  // keeps its natural size whatever its text.
  auto* badgeBox = new QWidget(row);
  badgeBox->setFixedWidth(kPlansStatusColumn);
  auto* badgeLayout = new QHBoxLayout(badgeBox);
  badgeLayout->setContentsMargins(0, 0, 0, 0);
  auto* badge = new StatusBadge(plan.isActive ? QStringLiteral("مفعلة") : QStringLiteral("معطلة"),
                                plan.isActive ? StatusTone::success : StatusTone::neutral, true, badgeBox);
  badge->setObjectName(QStringLiteral("pricing-status"));
  badgeLayout->addWidget(badge);
  badgeLayout->addStretch(1);
  layout->addWidget(badgeBox);

  auto* edit = new AppIconButton(AppIcon{0xe3c9} /* edit */, QStringLiteral("تعديل"), row);
  edit->setObjectName(QStringLiteral("pricing-edit-") + plan.id);
  edit->setEnabled(canManagePricing_);
  // Opens the same dialog as a tap on the row.
  connect(edit, &QAbstractButton::clicked, this, [this, copy] { showPlanDialog(copy); });
  layout->addWidget(edit);
  auto* more = new AppIconButton(AppIcon{0xe5d4} /* more_vert */, QStringLiteral("المزيد"), row);
  more->setObjectName(QStringLiteral("pricing-more-") + plan.id);
  more->setEnabled(canManagePricing_);
  // The menu is built at each click and lives for that click alone. Its first entry offers the
  // opposite of the plan's state as this row shows it.
  connect(more, &QAbstractButton::clicked, this, [this, more, copy] {
    AppMenu menu(more);
    menu.setObjectName(QStringLiteral("pricing-menu"));
    // The choice travels as a data key, not as the label, so the wording can change freely while
    // the keys must match those in handleAction().
    menu.addAction(copy.isActive ? QStringLiteral("تعطيل") : QStringLiteral("تفعيل"))->setData(QStringLiteral("toggle"));
    menu.addSeparator();
    menu.addDangerAction(QStringLiteral("أرشفة"))->setData(QStringLiteral("delete"));
    // Opens at the button's lower left corner. Closing the menu without a choice gives null, and
    // nothing is done.
    if (QAction* chosen = menu.exec(more->mapToGlobal(QPoint(0, more->height())))) {
      handleAction(copy, chosen->data().toString());
    }
  });
  layout->addWidget(more);
  return row;
}

// Runs a menu choice for a row. The actor is looked up again because the session may have ended
// since the row was built.
void PricingPlansScreen::handleAction(const PricingPlan& plan, const QString& actionKey) {
  const std::optional<QString> actor = actorId();
  if (!actor) {
    showFailureMessage(this, kPlansSignInFirst);
    return;
  }
  QFuture<std::optional<QString>> outcome;
  if (actionKey == QLatin1String("delete")) {
    outcome = plans_->remove(plan.id, *actor);
  } else if (actionKey == QLatin1String("toggle")) {
    // Names the id, the actor and the flag alone; the other update fields stay at their defaults.
    // An active plan sends false, an inactive one true, based on the copy the row was built from.
    outcome = plans_->update({.id = plan.id, .actorUserId = *actor, .isActive = !plan.isActive});
  } else {
    // An unknown key leaves before the report below, since outcome would then be a default future
    // with no operation behind it.
    return;
  }
  reportRowActionOutcome(this, outcome);
}

// Without a plan the dialog serves to add one, with a plan to edit it. The dialog shares plans_
// with this screen, so it works on the cubit whose state is rendered here.
void PricingPlansScreen::showPlanDialog(const std::optional<PricingPlan>& plan) {
  const std::optional<QString> actor = actorId();
  if (!actor) {
    showFailureMessage(this, kPlansSignInFirst);
    return;
  }
  QPointer<PricingPlanFormDialog> dialog =
      new PricingPlanFormDialog(activities_->state().activities, plans_, *actor, plan, this);
  // The callback runs when the dialog closes, and by then the screen may be gone. Both widgets are
  // therefore held by QPointer, which turns null on deletion.
  QPointer<PricingPlansScreen> self(this);
  dialog->openModal(false, [self, dialog](const std::optional<QVariant>& saved) {
    // Deferred, because the callback may be running inside the dialog's own closing code.
    if (dialog) dialog->deleteLater();
    // Cancelling, which gives no value, or an answer of false closes the dialog without the saved
    // message.
    if (self && saved && saved->toBool()) showSuccessMessage(self, QStringLiteral("تم الحفظ"));
  });
}

}  // namespace orvanta
