/*
 * Shows the activities held by the cubit and redraws them from scratch whenever the cubit signals
 * a state change, so the widgets keep no data of their own. User actions go to the cubit: adding
 * and renaming run through a dialog that saves by itself, archiving runs from the panel after a
 * confirmation. Each of these calls answers later with an optional message, where no message means
 * success. A refused save is shown in the dialog, a refused archive in the message bar, and a
 * failed load in the panel itself beside a retry button.
 */
#include "features/resources/presentation/widgets/activities_panel.h"

#include "core/database/tables/activities_table.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "features/resources/presentation/cubit/pricing_plans_cubit.h"
#include "features/resources/presentation/widgets/resource_screen_support.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The add or rename dialog: it saves by itself and closes after the list has reloaded; a
// refusal stays in the dialog under the field.
class ActivityDialog : public AppDialog {
 public:
  // The base class is initialised before the members, so the title still sees `activity` as passed
  // in; it is moved into activity_ only afterwards.
  ActivityDialog(std::shared_ptr<ActivitiesCubit> cubit, QString actorUserId, std::optional<Activity> activity,
                 QWidget* parent)
      : AppDialog(activity ? QStringLiteral("تعديل النشاط") : QStringLiteral("إضافة نشاط"), new QWidget,
                  AppDialogSize::sm, parent),
        cubit_(std::move(cubit)),
        actorUserId_(std::move(actorUserId)),
        activity_(std::move(activity)) {
    auto* body = new QVBoxLayout(content());
    body->setContentsMargins(0, 0, 0, 0);
    name_ = new AppTextField(QStringLiteral("activity-name"), QStringLiteral("اسم النشاط"), content());
    limitToStoredLength(name_, Activities::definition(), u"name");
    if (activity_) name_->setText(activity_->name);
    body->addWidget(name_);
    save_ = new AppButton(QStringLiteral("حفظ"), ButtonKind::filled);
    save_->setObjectName(QStringLiteral("activity-save"));
    save_->setOnPressed([this] { save(); });
    cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
    cancel_->setOnPressed([this] { dismiss(); });
    setActions({save_, cancel_});
    // A close request is ignored while a save runs, so the dialog is still there to show a
    // refusal. The cancel button needs no such check because save() disables it.
    setOnClose([this] {
      if (!saving_) dismiss();
    });
    name_->lineEdit()->setFocus();
  }

 private:
  // Sends the typed text as it stands; no check of the name is made here, so any refusal comes
  // back as the message of the future. saving_ is set before anything else so that a second press
  // cannot start a second save.
  void save() {
    if (saving_) return;
    saving_ = true;
    name_->setErrorText({});
    save_->setText(QStringLiteral("جارٍ الحفظ..."));
    for (QWidget* w : {static_cast<QWidget*>(name_), static_cast<QWidget*>(save_), static_cast<QWidget*>(cancel_)}) {
      w->setEnabled(false);
    }
    // The dialog can be destroyed before the save finishes. The continuation therefore holds a
    // guarded pointer and does nothing once it is null.
    QPointer<ActivityDialog> self(this);
    // The id decides the operation: an existing activity passes its id to be renamed, while a new
    // one passes none.
    cubit_->save(actorUserId_, activity_ ? std::optional<QString>(activity_->id) : std::nullopt, name_->text())
        .then(continuationContext(this), [self](const std::optional<QString>& message) {
          if (!self) return;
          if (!message) {
            self->closeWith(true);
            return;
          }
          // After a refusal the flag, the button text and the controls all go back to their state
          // before the press, so the user can correct the name and save again.
          self->saving_ = false;
          self->save_->setText(QStringLiteral("حفظ"));
          for (QWidget* w : {static_cast<QWidget*>(self->name_), static_cast<QWidget*>(self->save_),
                             static_cast<QWidget*>(self->cancel_)}) {
            w->setEnabled(true);
          }
          self->name_->setErrorText(*message);
        });
  }

  std::shared_ptr<ActivitiesCubit> cubit_;
  QString actorUserId_;
  std::optional<Activity> activity_;
  AppTextField* name_;
  AppButton* save_;
  AppButton* cancel_;
  bool saving_ = false;
};

}  // namespace

ActivitiesPanel::ActivitiesPanel(std::shared_ptr<ActivitiesCubit> cubit, std::optional<QString> actorUserId,
                                 QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), actorUserId_(std::move(actorUserId)) {
  setObjectName(QStringLiteral("activities-panel"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(16, 12, 16, 16);
  // The cubit is shared and may outlive the panel; with `this` as the receiver, Qt drops the
  // connection when the panel is destroyed. The call to render() below is needed because the
  // signal reports only later changes, not the present state.
  connect(cubit_.get(), &CubitSignals::stateChanged, this, &ActivitiesPanel::render);
  render();
}

// Replaces the whole content instead of updating rows. The loading bar, the error row and the list
// do not exclude each other: during a reload the activities still in the state stay visible under
// the bar.
void ActivitiesPanel::render() {
  if (content_) {
    layout_->removeWidget(content_);
    // Deletion is deferred because a redraw can be set off by a button inside this content, such
    // as retry; deleting it at once would destroy the button while its handler is still running.
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  const ActivitiesState& state = cubit_->state();
  if (state.loading) {
    auto* bar = new QProgressBar(content_);
    // An empty range makes Qt draw a busy indicator without a percentage.
    bar->setRange(0, 0);
    bar->setFixedHeight(3);
    bar->setTextVisible(false);
    column->addWidget(bar);
  }
  if (state.errorMessage) {
    auto* row = new QWidget(content_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* text = new AppText(*state.errorMessage, AppTextStyles::body().withColor(AppColors::danger), row);
    line->addWidget(text, 1);
    auto* retry = new AppButton(QStringLiteral("إعادة المحاولة"), ButtonKind::text, row);
    retry->setOnPressed([this] { cubit_->load(); });
    line->addWidget(retry);
    column->addWidget(row);
  }
  // Without an acting user the pill gets an empty function, and the rows below get no rename or
  // archive buttons.
  auto* add = new ActionPill(QStringLiteral("إضافة نشاط"),
                             actorUserId_ ? std::function<void()>([this] { showDialog(std::nullopt); })
                                          : std::function<void()>(),
                             AppIcons::add);
  add->setObjectName(QStringLiteral("activities-add"));
  auto* panel = new DenseListPanel(QStringLiteral("الأنشطة"), add, DenseListPanel::Sizing::shrinkWrap, content_);
  panel->setEmptyState(new EmptyState(AppIcons::category, QStringLiteral("أضف نشاطًا ثم خيارات التسعير الخاصة به")));
  QList<QWidget*> rows;
  for (const Activity& activity : state.activities) {
    DenseRowOptions options{.title = activity.name, .titleWidth = 240};
    if (actorUserId_) {
      auto* actions = new QWidget;
      auto* buttons = new QHBoxLayout(actions);
      buttons->setContentsMargins(0, 0, 0, 0);
      auto* edit = new AppIconButton(AppIcon{0xe3c9} /* edit */, QStringLiteral("تعديل النشاط"), actions);
      edit->setObjectName(QStringLiteral("activity-edit-") + activity.id);
      // The activity is captured by value, since `activity` refers to an element of the cubit's
      // state, which may have been replaced by the time of the click.
      connect(edit, &QAbstractButton::clicked, this, [this, activity] { showDialog(activity); });
      auto* archive = new AppIconButton(AppIcon{0xe149} /* archive */, QStringLiteral("أرشفة النشاط"), actions);
      archive->setObjectName(QStringLiteral("activity-archive-") + activity.id);
      connect(archive, &QAbstractButton::clicked, this, [this, activity] { this->archive(activity); });
      buttons->addWidget(edit);
      buttons->addWidget(archive);
      options.action = actions;
    }
    auto* row = new DenseRow(options);
    row->setObjectName(QStringLiteral("activity-row-") + activity.id);
    rows << row;
  }
  panel->setRows(rows);
  column->addWidget(panel);
  column->addStretch(1);
  layout_->addWidget(content_);
}

// No activity means the dialog adds one. The actor is checked again here, so the dereference below
// does not depend on how the buttons were built.
void ActivitiesPanel::showDialog(const std::optional<Activity>& activity) {
  if (!actorUserId_) return;
  const QString actor = *actorUserId_;
  showAppDialog(
      this, [this, actor, activity](QWidget* parent) { return new ActivityDialog(cubit_, actor, activity, parent); },
      false);
}

void ActivitiesPanel::archive(const Activity& activity) {
  if (!actorUserId_) return;
  const bool confirmed = showAppConfirmDialog(
      this, QStringLiteral("أرشفة النشاط"),
      QStringLiteral("أرشفة «") + activity.name +
          QStringLiteral("»؟ لن يتاح لبدء جلسات جديدة، وتظل الجلسات السابقة محفوظة."),
      QStringLiteral("أرشفة"), true);
  if (!confirmed) return;
  QPointer<ActivitiesPanel> self(this);
  // Success needs no step here, as the list is redrawn when the cubit signals its new state. Only
  // a refusal is shown, and only if the panel still exists.
  cubit_->archive(*actorUserId_, activity.id).then(continuationContext(this), [self](const std::optional<QString>& message) {
    if (self && message) MessageBar::show(self, *message);
  });
}

}  // namespace orvanta
