/*
 * Builds the About block of the settings page: fixed panels for versions and news, then a setup
 * checklist that is rebuilt from the cubit's state. The constructor lays out the fixed part once
 * and leaves an empty container for the checklist. Reads are started by refreshProgress, and their
 * answers come back through stateChanged, which makes renderProgress clear the container and fill
 * it again. A change reported while a read is running sets readAgain_, and the render that sees
 * the cubit idle starts the extra read.
 */
#include "features/settings/presentation/widgets/about_section.h"

#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/app_version.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "features/settings/presentation/cubit/setup_progress_cubit.h"
#include "features/settings/presentation/widgets/settings_rows.h"
#include "features/settings/presentation/widgets/setup_step_row.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

AboutSection::AboutSection(AppRouter& router, std::shared_ptr<SetupProgressCubit> progress, Inputs inputs,
                           QWidget* parent)
    : QWidget(parent), router_(router), progress_(std::move(progress)), inputs_(std::move(inputs)) {
  setObjectName(QStringLiteral("about-section"));
  setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  version_ = new LtrText(QStringLiteral("جاري قراءة الإصدار..."));
  version_->setObjectName(QStringLiteral("about-version"));
  auto* schema = new LtrText(QString::number(inputs_.databaseVersion));
  schema->setObjectName(QStringLiteral("about-database-version"));
  column->addWidget(settingsListPanel({}, {settingsValueRow(QStringLiteral("الإصدار والبناء"), version_),
                                    settingsValueRow(QStringLiteral("إصدار قاعدة البيانات"), schema)},
                               this));
  // Read once, after the section is shown, so the reading text is seen while the platform answers.
  QTimer::singleShot(0, this, [this] {
    // The version is read in a zero timer bound to the section, so it does not run if the section
    // is destroyed first. A failed read only replaces the text of this row.
    try {
      const PackageInfo package = readPackageInfo();
      version_->setText(versionAndBuildText(package.version, package.buildNumber));
    } catch (const std::exception&) {
      version_->setText(QStringLiteral("تعذر قراءة الإصدار"));
    }
  });

  QList<QWidget*> news;
  // The order matters: the retail list below picks entries 0, 1 and 4 by position, which are
  // customers, sales record and keyboard shortcuts. Inserting or moving a title changes what a
  // shop sees.
  QStringList newTitles{QStringLiteral("العملاء والنقاط والآجل"), QStringLiteral("سجل المبيعات"),
                        QStringLiteral("الباقات المدفوعة مسبقاً وإيصال شرائها"),
                        QStringLiteral("أنواع الأنشطة وخيارات التسعير"), QStringLiteral("اختصارات لوحة المفاتيح")};
  // Play packages and activities belong to the venue screens a shop does not have.
  if (inputs_.retail) newTitles = {newTitles[0], newTitles[1], newTitles[4]};
  for (const QString& title : newTitles) {
    DenseRowOptions options;
    options.title = title;
    options.titleWidth = 320;
    news.append(new DenseRow(options));
  }
  column->addWidget(settingsListPanel(QStringLiteral("ما الجديد"), news, this));

  auto* heading = new AppText(inputs_.retail ? QStringLiteral("قائمة تجهيز المتجر") : QStringLiteral("قائمة تجهيز الصالة"),
                              AppTextStyles::sectionTitle(), this);
  heading->setObjectName(QStringLiteral("about-setup-heading"));
  heading->setHeading(true);
  column->addWidget(heading);
  auto* note = new AppText(inputs_.retail
                               ? QStringLiteral("حالة التجهيز من بيانات المتجر. اضغط على الخطوة لفتح إعداداتها.")
                               : QStringLiteral("حالة التجهيز من بيانات الصالة. اضغط على الخطوة لفتح إعداداتها."),
                           AppTextStyles::captionMuted(), this);
  note->setMaxLines(2);
  column->addWidget(note);
  if (inputs_.canOpenWizard) {
    auto* open = new AppButton(QStringLiteral("فتح الإعداد الموجّه"), ButtonKind::text, this);
    open->setObjectName(QStringLiteral("about-setup-open"));
    open->setOnPressed([this] { openWizard(); });
    column->addWidget(open, 0, Qt::AlignLeading);
  }
  // The checklist has a container and layout of its own, so renderProgress can empty it without
  // touching the panels above.
  progressPart_ = new QWidget(this);
  progressLayout_ = new QVBoxLayout(progressPart_);
  progressLayout_->setContentsMargins(0, 0, 0, 0);
  progressLayout_->setSpacing(8);
  column->addWidget(progressPart_);

  // Connected before the first refresh below, so that no state change of that read is missed.
  connect(progress_.get(), &CubitSignals::stateChanged, this, &AboutSection::renderProgress);
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) refreshProgress();
  });
  // Draws the checklist from the state the cubit holds now, so the rows are there while the read
  // that follows is still running.
  renderProgress();
  refreshProgress();
}

// The section closes the cubit it was given, so the cubit must not be shared with another screen
// that is still using it.
AboutSection::~AboutSection() { progress_->close(); }

void AboutSection::refreshProgress() { (void)progress_->refresh(); }

// A refresh during a running read would be dropped, and that read may hold data from before the
// change. One flag is enough: three changes during one read lead to a single further read.
void AboutSection::refreshAfterChange() {
  if (progress_->state().isBusy) {
    readAgain_ = true;
    return;
  }
  refreshProgress();
}

void AboutSection::go(const QString& route) { router_.go(route); }

// The continuation runs when the pushed wizard page is done. The section may have been destroyed
// by then, so self is tested before its members are used.
void AboutSection::openWizard() {
  QPointer<AboutSection> self(this);
  router_.push(AppRoutes::setupWizard).then(continuationContext(this), [self] {
    if (!self) return;
    if (self->inputs_.onSettingsChanged) self->inputs_.onSettingsChanged();
    self->refreshProgress();
  });
}

void AboutSection::renderProgress() {
  // The flag is cleared before the read is scheduled, so one request gives one read. The zero
  // timer starts it after this render has ended; a direct call could change the state and re-enter
  // this function halfway through the rebuild.
  if (readAgain_ && !progress_->state().isBusy) {
    readAgain_ = false;
    QTimer::singleShot(0, this, [this] { refreshProgress(); });
  }
  // Taking an item out of the layout does not delete its widget. The widget is hidden at once and
  // deleted later, because this rebuild can start from a press on the retry button, whose handler
  // is then still on the stack.
  while (QLayoutItem* item = progressLayout_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  const auto& state = progress_->state();
  // The error line is added above the rows and does not replace them; the steps are still drawn
  // from the snapshot in the state.
  if (state.errorMessage) {
    auto* line = new QWidget(progressPart_);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new AppText(*state.errorMessage, AppTextStyles::captionMuted(), line), 1);
    auto* retry = new AppButton(QStringLiteral("إعادة المحاولة"), ButtonKind::text, line);
    retry->setObjectName(QStringLiteral("about-setup-retry"));
    retry->setOnPressed([this] { refreshProgress(); });
    row->addWidget(retry);
    progressLayout_->addWidget(line);
  }
  QList<QWidget*> rows;
  for (SetupStep step : kSetupSteps) {
    if (inputs_.retail && (step == SetupStep::resources || step == SetupStep::pricing)) continue;
    std::function<void()> open;
    // Printer and backup open through callbacks given by the section's owner, as does the retail
    // name row; the other steps go to a route or the wizard. A step without a case here would get
    // an empty function.
    switch (step) {
      case SetupStep::name:
        if (inputs_.retail) {
          open = inputs_.onOpenGeneral;
        } else {
          open = [this] { openWizard(); };
        }
        break;
      case SetupStep::resources: open = [this] { go(AppRoutes::resourceManagement); }; break;
      case SetupStep::pricing: open = [this] { go(AppRoutes::pricingPlans); }; break;
      case SetupStep::products: open = [this] { go(AppRoutes::inventory); }; break;
      case SetupStep::printer: open = inputs_.onOpenPrinting; break;
      case SetupStep::staff: open = [this] { go(AppRoutes::users); }; break;
      case SetupStep::backup: open = inputs_.onOpenBackup; break;
    }
    const QString title = inputs_.retail && step == SetupStep::name ? QStringLiteral("اسم المتجر") : QString();
    rows.append(setupStepRow(QStringLiteral("about-setup"), open, state.snapshot, false, step, title));
  }
  std::vector<std::pair<QString, QString>> practice{{QStringLiteral("تجربة عملية بيع"), AppRoutes::pos},
                                                    {QStringLiteral("تجربة جلسة"), AppRoutes::sessions},
                                                    {QStringLiteral("إغلاق الوردية"), AppRoutes::cashRegister}};
  // Removes entry 1, the session practice, leaving the trial sale and the shift closing. It
  // depends on the order of the list above.
  if (inputs_.retail) practice.erase(practice.begin() + 1);
  for (const auto& [title, route] : practice) {
    DenseRowOptions options;
    options.title = title;
    options.trailing = new AppText(QStringLiteral("إرشاد"), AppTextStyles::captionMuted());
    // The init-capture copies the route, since the loop's reference is gone by the time the row is
    // tapped.
    options.onTap = [this, route = route] { go(route); };
    rows.append(new DenseRow(options));
  }
  progressLayout_->addWidget(settingsListPanel({}, rows, progressPart_));
}

}  // namespace orvanta
