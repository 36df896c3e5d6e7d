/*
 * Shows the venue setup as a progress strip, required and optional step rows, a name form and the
 * finish and skip buttons. The constructor builds the fixed parts once and starts the first check;
 * render then redraws the strip and the rows from each state of the progress cubit and sets which
 * buttons work. User actions call the cubit or open another screen, and their results come back
 * through render. Only a true answer from finish or skip leaves the page, for the dashboard.
 */
#include "features/settings/presentation/screens/setup_wizard_screen.h"

#include "core/edition/app_edition.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/stat_strip.h"
#include "features/settings/presentation/cubit/setup_progress_cubit.h"
#include "features/settings/presentation/widgets/setup_step_row.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

// Returns the error to show, or an empty string for an acceptable name; saveName treats empty as
// permission to go on.
QString wizardNameCheck(const QString& text) {
  return isPlaceholderLoungeName(text) ? QStringLiteral("أدخل اسم الصالة") : QString();
}

// A step row is as tall with its "فتح" button as without it, so rows keep their height when a
// step is done.
int stepRowHeight() {
  // Measured on the first call and then reused. It can't be a plain global constant, because a
  // widget may be created only after the application object exists.
  static const int height = [] {
    AppButton probe(QStringLiteral("فتح"), ButtonKind::text);
    // The 16 is added to the button's own height, so a button 32 high gives rows of at least 48.
    return probe.sizeHint().height() + 16;
  }();
  return height;
}

// The name step has no route, as it is edited on this page; openStep handles it before asking
// here, so the empty result is not pushed.
QString wizardStepRoute(SetupStep step) {
  switch (step) {
    case SetupStep::resources: return AppRoutes::resourceManagement;
    case SetupStep::pricing: return AppRoutes::pricingPlans;
    case SetupStep::products: return AppRoutes::inventory;
    // The query makes the settings screen open the matching section once its settings are loaded.
    case SetupStep::printer: return AppRoutes::settings + QStringLiteral("?section=printing");
    case SetupStep::staff: return AppRoutes::users;
    case SetupStep::backup: return AppRoutes::settings + QStringLiteral("?section=backup");
    case SetupStep::name: break;
  }
  return {};
}

}  // namespace

SetupWizardScreen::SetupWizardScreen(AppRouter& router, std::shared_ptr<SetupProgressCubit> progress, QWidget* parent)
    : AppScreen(QStringLiteral("setup-wizard-screen"), parent), router_(router), progress_(std::move(progress)) {
  fillWithCanvas();
  PageHeaderOptions header;
  header.title = QStringLiteral("إعداد الصالة");
  if (router_.canPop()) {
    auto* back = new AppIconButton(AppIcons::chevronRight, QStringLiteral("رجوع"));
    back->setObjectName(QStringLiteral("setup-back"));
    connect(back, &QAbstractButton::clicked, this, [this] { router_.pop(); });
    header.leading = back;
  }
  setHeader(header);

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 16, 24, 24);
  column->setSpacing(14);
  auto* hint = new AppText(QStringLiteral("جهّز صالتك قبل التشغيل. الخطوات الثلاث الأولى مطلوبة، والباقي اختياري يمكنك "
                                          "إكماله لاحقًا."),
                           AppTextStyles::captionMuted(), content);
  hint->setMaxLines(3);
  column->addWidget(hint);

  stats_ = new QWidget(content);
  statsHost_ = new QVBoxLayout(stats_);
  statsHost_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(stats_);

  errorLine_ = new QWidget(content);
  auto* errorRow = new QHBoxLayout(errorLine_);
  errorRow->setContentsMargins(0, 0, 0, 0);
  errorText_ = new AppText({}, AppTextStyles::captionMuted(), errorLine_);
  errorText_->setObjectName(QStringLiteral("setup-error"));
  errorText_->setMaxLines(2);
  errorRow->addWidget(errorText_, 1);
  retry_ = new AppButton(QStringLiteral("إعادة المحاولة"), ButtonKind::text, errorLine_);
  retry_->setObjectName(QStringLiteral("setup-retry"));
  // Retrying always means a new read, whichever operation failed; a failed save or dismissal is
  // not repeated.
  retry_->setOnPressed([this] { (void)progress_->refresh(); });
  errorRow->addWidget(retry_);
  errorLine_->hide();
  column->addWidget(errorLine_);

  required_ = new DenseListPanel(QStringLiteral("الخطوات المطلوبة"), nullptr, DenseListPanel::Sizing::shrinkWrap, content);
  column->addWidget(required_);

  auto* nameForm = new QWidget(content);
  auto* nameColumn = new QVBoxLayout(nameForm);
  nameColumn->setContentsMargins(0, 0, 0, 0);
  nameColumn->setSpacing(6);
  nameField_ = new AppTextField(QStringLiteral("setup-name-field"), QStringLiteral("اسم الصالة"), nameForm);
  nameField_->setMaximumWidth(480);
  // The error goes away at the first edit and comes back only if the next save is refused again.
  connect(nameField_, &AppTextField::textEdited, this, [this] { nameField_->setErrorText({}); });
  connect(nameField_, &AppTextField::submitted, this, [this] { saveName(); });
  nameColumn->addWidget(nameField_);
  saveName_ = new AppButton(QStringLiteral("حفظ الاسم"), ButtonKind::text, nameForm);
  saveName_->setObjectName(QStringLiteral("setup-name-save"));
  saveName_->setOnPressed([this] { saveName(); });
  nameColumn->addWidget(saveName_, 0, Qt::AlignLeading);
  column->addWidget(nameForm);

  optional_ = new DenseListPanel(QStringLiteral("خطوات اختيارية"), nullptr, DenseListPanel::Sizing::shrinkWrap, content);
  column->addWidget(optional_);

  auto* actions = new QWidget(content);
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(0, 4, 0, 0);
  actionRow->setSpacing(8);
  finish_ = new AppButton(QStringLiteral("إنهاء الإعداد"), ButtonKind::filled, actions);
  finish_->setObjectName(QStringLiteral("setup-finish"));
  // The page stays when the answer is false, which covers missing required steps, a failed run and
  // a cubit that was already busy.
  finish_->setOnPressed([this] { leaveWhenDismissed(progress_->finish()); });
  actionRow->addWidget(finish_);
  skip_ = new AppButton(QStringLiteral("تخطي الآن"), ButtonKind::outlined, actions);
  skip_->setObjectName(QStringLiteral("setup-skip"));
  skip_->setOnPressed([this] { leaveWhenDismissed(progress_->skip()); });
  actionRow->addWidget(skip_);
  actionRow->addStretch(1);
  column->addWidget(actions);
  column->addStretch(1);

  scroll_ = new QScrollArea;
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setWidget(content);
  setBody(scroll_);
  // The page keeps the place the owner scrolled to while its rows are rebuilt: a check in progress
  // lays them out shorter for a moment, which would pull the page up and leave it there.
  QScrollBar* bar = scroll_->verticalScrollBar();
  // Remembers scrolling done by the user, but not the moves the range handler below makes itself.
  connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
    if (!keepingPlace_) place_ = value;
  });
  // With place_ at 400, a rebuild that shrinks the maximum to 250 moves the bar to 250 without
  // recording it; when the maximum grows to 600, min(400, 600) brings the page back to 400.
  connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
    // The flag must be up around setValue, since valueChanged fires inside that call and would
    // overwrite place_ with the shortened position.
    keepingPlace_ = true;
    bar->setValue(std::min(place_, maximum));
    keepingPlace_ = false;
  });

  // Steps are checked again whenever the application becomes active. The refresh is dropped if
  // another operation is running.
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) (void)progress_->refresh();
  });
  follow(progress_);
  start([this] { (void)progress_->refresh(); });
}

// Runs for each state, busy ones included, so what it builds must be replaceable at any time; the
// text field is left alone apart from its first filling.
void SetupWizardScreen::render() {
  const SetupProgressState& state = progress_->state();
  const std::optional<SetupProgressSnapshot>& snapshot = state.snapshot;
  // The stored name is filled in once, from the first snapshot. Later snapshots must not overwrite
  // what the user is typing.
  if (snapshot && !nameFilled_) {
    nameFilled_ = true;
    nameField_->setText(snapshot->businessName());
  }

  // A disabled button hands its focus on; the name field beside it takes it, not the first row.
  if (state.isBusy && saveName_->hasFocus()) nameField_->lineEdit()->setFocus(Qt::OtherFocusReason);

  // takeAt hands over the layout item, which is deleted here, but not its widget. The widget is
  // hidden at once, because deleteLater removes it only when control returns to the event loop.
  while (QLayoutItem* item = statsHost_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  // Before the first read the strip counts zero steps as done.
  const int done = snapshot ? snapshot->completed() : 0;
  StatStripItem item;
  item.label = QStringLiteral("تقدم الإعداد");
  item.value = toArabicDigits(QString::number(done) + QLatin1Char('/') + QString::number(int(kSetupSteps.size())));
  item.caption = state.isBusy ? QStringLiteral("جارٍ التحقق") : QStringLiteral("خطوات مكتملة");
  auto* strip = new StatStrip(QList<StatStripItem>{item});
  strip->setObjectName(QStringLiteral("setup-progress"));
  statsHost_->addWidget(strip);

  errorLine_->setVisible(state.errorMessage.has_value());
  errorText_->setText(state.errorMessage.value_or(QString()));

  QList<QWidget*> required;
  QList<QWidget*> optionalRows;
  for (int i = 0; i < int(kSetupSteps.size()); ++i) {
    const SetupStep step = kSetupSteps[size_t(i)];
    // Until a snapshot exists, the steps count as not done and keep their open button.
    const bool showOpen = !snapshot || !snapshot->isDone(step);
    // The handler captures the index rather than the row, since the rows are replaced on the next
    // render.
    QWidget* row = setupStepRow(QStringLiteral("setup"), [this, i] { openStep(i); }, snapshot, showOpen, step);
    row->setMinimumHeight(stepRowHeight());
    (isSetupStepRequired(step) ? required : optionalRows).append(row);
  }
  required_->setRows(required);
  optional_->setRows(optionalRows);

  retry_->setEnabled(!state.isBusy);
  saveName_->setEnabled(!state.isBusy);
  // Finish needs a snapshot with the required steps done and no error on show, so after a failure
  // it stays off until a later operation clears the message. Skip asks only that nothing is
  // running.
  finish_->setEnabled(!state.isBusy && !state.errorMessage && snapshot && snapshot->requiredComplete());
  skip_->setEnabled(!state.isBusy);
}

// The index refers to kSetupSteps, the same list render walks, so it holds for both panels.
void SetupWizardScreen::openStep(int index) {
  const SetupStep step = kSetupSteps[size_t(index)];
  if (step == SetupStep::name) {
    nameField_->lineEdit()->setFocus(Qt::OtherFocusReason);
    return;
  }
  QPointer<SetupWizardScreen> self(this);
  // The work done on the opened screen may have completed the step, so progress is read again when
  // the push's future completes, provided this page still exists.
  router_.push(wizardStepRoute(step)).then(continuationContext(this), [self] {
    if (self) (void)self->progress_->refresh();
  });
}

void SetupWizardScreen::saveName() {
  // The field's submit signal leads here too and isn't covered by the disabled button, so the busy
  // state is checked again before any error text is touched.
  if (progress_->state().isBusy) return;
  const QString message = wizardNameCheck(nameField_->text());
  // Set in both cases: an empty message clears an earlier error.
  nameField_->setErrorText(message);
  if (!message.isEmpty()) return;
  (void)progress_->saveName(nameField_->text());
}

// Shared by finish and skip. The guarded pointer matters because the page may be closed before the
// answer arrives.
void SetupWizardScreen::leaveWhenDismissed(QFuture<bool> answer) {
  QPointer<SetupWizardScreen> self(this);
  answer.then(continuationContext(this), [self](bool dismissed) {
    if (self && dismissed) self->router_.go(AppRoutes::dashboard);
  });
}

}  // namespace orvanta
