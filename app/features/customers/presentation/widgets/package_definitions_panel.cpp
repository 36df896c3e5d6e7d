/*
 * Draws the list of package definitions and edits one of them at a time in a modal dialog. The
 * panel rebuilds its whole content from the cubit's state on every stateChanged signal, so its
 * handlers ask the cubit for a change and never alter rows themselves. The dialog turns its fields
 * into one input, passes it to the save callback and closes with true only when the answer carries
 * no message. Time is held as total minutes and price as piastres; hours and extra minutes are
 * separate only in the form. Answers come back through futures, so each continuation tests a
 * QPointer before it uses its widget.
 */
#include "features/customers/presentation/widgets/package_definitions_panel.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/continuation_context.h"
#include "core/utils/digit_normalizer.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/elided_choice.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/money_entry.h"
#include "core/widgets/status_badge.h"
#include "features/customers/domain/entities/package_formats.h"
#include "features/customers/presentation/cubit/package_cubits.h"
#include "features/customers/presentation/widgets/clear_layout.h"

#include <QComboBox>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr AppIcon kUnarchive{0xe169};  // unarchive

// Shared by the name, time, price and validity checks in readInput; only a missing plan has a
// message of its own.
const QString kGeneralError = QStringLiteral("أدخل اسماً ودقائق وسعراً صحيحين، ومدة صلاحية موجبة إن وُجدت");

// Empty reads as 0; text that is no whole number reads as none.
std::optional<int64_t> wholeOrZero(const QString& text) {
  const QString trimmed = text.trimmed();
  // A blank counts as 0 so that a package of 2 whole hours needs no extra minutes. Two blanks
  // still fail, because readInput refuses a total of 0.
  if (trimmed.isEmpty()) return 0;
  return tryParseIntInput(trimmed);
}

// The dialog's constructor casts content()->layout() to QVBoxLayout without a check, so the body
// must leave here with exactly that kind of layout.
QWidget* definitionsColumn() {
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  return body;
}

}  // namespace

std::vector<PackageOptionChoice> packageOptionChoices(const std::vector<PricingPlan>& plans,
                                                      const std::vector<Activity>& activities) {
  std::vector<PackageOptionChoice> choices;
  for (const PricingPlan& plan : plans) {
    // Inactive plans are not offered. A definition that still points to one finds no match later:
    // the dialog falls back to its blank entry and the panel shows a dash.
    if (!plan.isActive) continue;
    QString activity;
    for (const Activity& a : activities) {
      // The plan's activity is optional and is tested before it is read. Without a match the name
      // stays empty and the label is the plan name alone.
      if (plan.activityId && a.id == *plan.activityId) activity = a.name;
    }
    QStringList parts;
    if (!activity.isEmpty()) parts << activity;
    if (!plan.name.isEmpty()) parts << plan.name;
    // With both names the label reads like "Chess · Hourly". If both are empty the label is empty
    // too, but the choice still carries its id.
    choices.push_back({plan.id, parts.join(QStringLiteral(" · "))});
  }
  return choices;
}

// The definition only selects the title and fills the fields. Its id is not kept here, so the
// caller has to bind it into onSave, as openDialog does.
PackageDefinitionDialog::PackageDefinitionDialog(std::vector<PackageOptionChoice> options,
                                                 std::optional<PackageDefinition> definition, OnSave onSave,
                                                 QWidget* parent)
    : AppDialog(definition ? QStringLiteral("تعديل الباقة") : QStringLiteral("إضافة باقة"), definitionsColumn(),
                AppDialogSize::sm, parent),
      options_(std::move(options)),
      onSave_(std::move(onSave)) {
  setObjectName(QStringLiteral("package-definition-dialog"));
  // A close request is ignored while a save runs, so the dialog is still there to show the answer.
  setOnClose([this] {
    if (!saving_) dismiss();
  });
  auto* layout = static_cast<QVBoxLayout*>(content()->layout());
  if (definition) {
    auto* note = new AppText(QStringLiteral("التعديل لا يغيّر الباقات المباعة سابقاً."),
                             AppTextStyles::body().withColor(AppColors::textMuted));
    note->setMaxLines(2);
    layout->addWidget(note);
  }
  name_ = new AppTextField(QStringLiteral("package-definition-name"), QStringLiteral("اسم الباقة"));
  name_->lineEdit()->setMaxLength(100);  // the stored name's limit
  layout->addWidget(name_);
  layout->addWidget(new AppText(QStringLiteral("خيار التسعير"), AppTextStyles::label()));
  option_ = new ElidedComboBox;
  option_->setObjectName(QStringLiteral("package-definition-option"));
  // The blank entry at index 0 has an empty id, which readInput takes as "no plan chosen". A new
  // definition starts on it, so the user has to pick a plan.
  option_->addItem(QString(), QString());
  for (const auto& choice : options_) option_->addItem(choice.label, choice.id);
  layout->addWidget(option_);
  auto* time = new QHBoxLayout;
  hours_ = new AppTextField(QStringLiteral("package-definition-hours"), QStringLiteral("الساعات"));
  minutes_ = new AppTextField(QStringLiteral("package-definition-minutes"), QStringLiteral("دقائق إضافية"));
  time->addWidget(hours_);
  time->addWidget(minutes_);
  layout->addLayout(time);
  price_ = new AppTextField(QStringLiteral("package-definition-price"), QStringLiteral("السعر"));
  price_->setSuffix(QStringLiteral("ج.م"));
  price_->setKeyboard(AppTextField::Keyboard::decimal);
  limitToMoneyEntry(price_);
  layout->addWidget(price_);
  validity_ = new AppTextField(QStringLiteral("package-definition-validity"), QStringLiteral("مدة الصلاحية (أيام)"));
  validity_->setHelperText(QStringLiteral("اتركه فارغاً لباقة بلا انتهاء"));
  layout->addWidget(validity_);
  error_ = new AppText({}, AppTextStyles::body().withColor(AppColors::danger));
  error_->setObjectName(QStringLiteral("package-definition-error"));
  error_->setMaxLines(3);
  error_->hide();
  layout->addWidget(error_);
  if (definition) {
    name_->setText(definition->name);
    // findData gives -1 when the definition's plan is not among the active ones. The blank entry
    // is then selected and saving is refused until another plan is picked.
    const int index = option_->findData(definition->pricingPlanId);
    option_->setCurrentIndex(index > 0 ? index : 0);
    // 150 stored minutes are shown as 2 and 30; readInput puts them together again as 2 * 60 + 30.
    hours_->setText(QString::number(definition->minutes / 60));
    minutes_->setText(QString::number(definition->minutes % 60));
    price_->setText(Money::fromPiastres(definition->price).format());
    // With no validity the field stays empty, which readInput reads back as no expiry.
    if (definition->validityDays) validity_->setText(QString::number(*definition->validityDays));
  }
  saveButton_ = new AppButton(QStringLiteral("حفظ"), ButtonKind::filled);
  saveButton_->setObjectName(QStringLiteral("package-definition-save"));
  saveButton_->setOnPressed([this] { save(); });
  cancelButton_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::text);
  cancelButton_->setOnPressed([this] {
    if (!saving_) dismiss();
  });
  setActions({saveButton_, cancelButton_});
}

// save() hides the line without clearing its text, so visibility decides whether an error counts.
// isVisibleTo(this) also works while the dialog itself is not on screen.
QString PackageDefinitionDialog::errorText() const { return error_->isVisibleTo(this) ? error_->text() : QString(); }

// Checks the plan first, then all other fields together. A failure shows its message here, but
// success leaves an earlier message standing; save() hides it.
std::optional<PackageDefinitionInput> PackageDefinitionDialog::readInput() {
  const auto fail = [this](const QString& message) -> std::optional<PackageDefinitionInput> {
    error_->setText(message);
    error_->show();
    return std::nullopt;
  };
  const QString planId = option_->currentData().toString();
  if (planId.isEmpty()) return fail(QStringLiteral("اختر خيار تسعير صالحاً للباقة"));
  const QString name = name_->text().trimmed();
  const auto hours = wholeOrZero(hours_->text());
  const auto extra = wholeOrZero(minutes_->text());
  const QString validityText = validity_->text().trimmed();
  // Blank and unreadable text both end as none here. The condition below looks at the text again
  // to tell them apart: blank means no expiry, "abc" is an error.
  const std::optional<int64_t> validity = validityText.isEmpty() ? std::nullopt : tryParseIntInput(validityText);
  const auto price = Money::parse(price_->text().trimmed());
  // 1 hour and 30 minutes give 90. Extra minutes are not limited to 59, so 0 and 90 give the same
  // total. If either part is unreadable there is no total.
  const std::optional<int64_t> total = hours && extra ? std::optional(*hours * 60 + *extra) : std::nullopt;
  // The order matters: the total and the price are read only after the tests before them show that
  // they exist.
  if (name.isEmpty() || !total || *total <= 0 || price.isFailure() || price.value().piastres() <= 0 ||
      (!validityText.isEmpty() && (!validity || *validity <= 0))) {
    return fail(kGeneralError);
  }
  return PackageDefinitionInput{name, planId, *total, price.value().piastres(), validity};
}

// The flag is kept beside the disabled widgets because save() and the close handler can be reached
// without them.
void PackageDefinitionDialog::setSaving(bool saving) {
  saving_ = saving;
  for (QWidget* w : std::initializer_list<QWidget*>{name_, option_, hours_, minutes_, price_, validity_, saveButton_, cancelButton_}) {
    w->setEnabled(!saving);
  }
}

void PackageDefinitionDialog::save() {
  if (saving_ || holdsRefusedEntry(content())) return;
  const auto input = readInput();
  if (!input) return;
  error_->hide();
  // Set before the callback runs, so a second call to save() returns at its first line until the
  // answer is in.
  setSaving(true);
  // No message means saved. Otherwise the fields are released with their text unchanged, so the
  // user can correct them and try again.
  onSave_(*input).then(continuationContext(this), [self = QPointer(this)](std::optional<QString> message) {
    if (!self) return;
    if (!message) {
      self->closeWith(true);
      return;
    }
    self->setSaving(false);
    self->error_->setText(*message);
    self->error_->show();
  });
}

PackageDefinitionsPanel::PackageDefinitionsPanel(QString actorId, std::shared_ptr<PackageDefinitionsCubit> cubit,
                                                 std::vector<PricingPlan> plans, std::vector<Activity> activities,
                                                 QWidget* parent)
    : QWidget(parent),
      actorId_(std::move(actorId)),
      cubit_(std::move(cubit)),
      plans_(std::move(plans)),
      activities_(std::move(activities)) {
  setObjectName(QStringLiteral("package-definitions-panel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  // Using the panel as context ends the connection with the panel, even if others still hold the
  // cubit. The signal tells only of later changes, hence the first render below.
  connect(cubit_.get(), &CubitSignals::stateChanged, this, [this] { render(); });
  render();
}

// The row labels come from the plans, so new plans need a redraw. A dialog already open keeps the
// choices it was built with.
void PackageDefinitionsPanel::setPlans(std::vector<PricingPlan> plans, std::vector<Activity> activities) {
  plans_ = std::move(plans);
  activities_ = std::move(activities);
  render();
}

// The save callback holds its own share of the cubit and copies of both ids, so it does not depend
// on the panel's members. A new definition passes no id. The returned pointer must not be kept
// after the dialog closes, since closing schedules its deletion.
PackageDefinitionDialog* PackageDefinitionsPanel::openDialog(const std::optional<PackageDefinition>& definition) {
  auto cubit = cubit_;
  const std::optional<QString> id = definition ? std::optional(definition->id) : std::nullopt;
  auto* dialog = new PackageDefinitionDialog(
      packageOptionChoices(plans_, activities_), definition,
      [cubit, actorId = actorId_, id](const PackageDefinitionInput& input) { return cubit->save(actorId, id, input); }, this);
  dialog->openModal(false, [dialog](std::optional<QVariant>) { dialog->deleteLater(); });
  return dialog;
}

// Empties the layout and builds everything again, so no pointer to a row or button may be kept
// between calls. The progress bar, the failure line and the list do not exclude one another: a
// reload can show the bar above the current rows.
void PackageDefinitionsPanel::render() {
  clearLayout(layout());
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  const PackageDefinitionsState& s = cubit_->state();
  if (s.isLoading) {
    auto* bar = new QProgressBar;
    // An equal minimum and maximum of 0 makes Qt draw a busy indicator instead of a percentage.
    bar->setRange(0, 0);
    bar->setMaximumHeight(4);
    bar->setTextVisible(false);
    layout->addWidget(bar);
  }
  QPointer<PackageDefinitionsPanel> self(this);
  if (s.failure) {
    auto* failure = new QHBoxLayout;
    failure->setSpacing(8);
    auto* message = new AppText(s.failure->message(), AppTextStyles::body().withColor(AppColors::danger));
    message->setObjectName(QStringLiteral("package-definitions-failure"));
    message->setMaxLines(3);
    failure->addWidget(message, 1);
    auto* retry = new AppButton(QStringLiteral("إعادة المحاولة"), ButtonKind::text);
    retry->setObjectName(QStringLiteral("package-definitions-retry"));
    retry->setOnPressed([self] {
      // The result is dropped because the panel reads loading and failure from the cubit's state.
      if (self) (void)self->cubit_->load(self->actorId_);
    });
    failure->addWidget(retry, 0, Qt::AlignVCenter);
    layout->addLayout(failure);
  }
  auto* add = new ActionPill(QStringLiteral("إضافة باقة"), [self] {
    if (self) (void)self->openDialog(std::nullopt);
  }, AppIcons::add);
  add->setObjectName(QStringLiteral("package-definition-add"));
  auto* list = new DenseListPanel(QStringLiteral("الباقات"), add, DenseListPanel::Sizing::shrinkWrap);
  list->setEmptyState(new EmptyState(AppIcons::inventory2, QStringLiteral("أضف باقة ساعات مدفوعة مسبقاً لخيار تسعير")));
  const auto options = packageOptionChoices(plans_, activities_);
  QList<QWidget*> rows;
  for (const PackageDefinition& d : s.definitions) {
    // The dash stays when the definition's plan is not among the active choices.
    QString label = QStringLiteral("—");
    for (const auto& o : options) {
      if (o.id == d.pricingPlanId) label = o.label;
    }
    const QString subtitle = QStringList{label, formatPackageMinutes(d.minutes) + QStringLiteral(" ساعة"), formatPackageMoney(d.price),
                                         d.validityDays ? toArabicDigits(QString::number(*d.validityDays)) + QStringLiteral(" يوم")
                                                        : QStringLiteral("بلا انتهاء")}
                                 .join(QStringLiteral(" · "));
    auto* actions = new QWidget;
    auto* a = new QHBoxLayout(actions);
    a->setContentsMargins(0, 0, 0, 0);
    a->addWidget(d.isActive ? new StatusBadge(QStringLiteral("مفعلة"), StatusTone::success)
                            : new StatusBadge(QStringLiteral("مؤرشفة"), StatusTone::neutral));
    auto* edit = new AppIconButton(AppIcons::edit, QStringLiteral("تعديل الباقة"));
    edit->setObjectName(QStringLiteral("package-definition-edit-") + d.id);
    // The definition is captured by value: a click comes long after this loop, when the state
    // behind the reference may have been replaced.
    connect(edit, &QAbstractButton::clicked, this, [self, d] {
      if (self) (void)self->openDialog(d);
    });
    a->addWidget(edit);
    auto* toggle = new AppIconButton(d.isActive ? AppIcons::archive : kUnarchive,
                                     d.isActive ? QStringLiteral("أرشفة الباقة") : QStringLiteral("استعادة الباقة"));
    toggle->setObjectName(QStringLiteral("package-definition-toggle-") + d.id);
    connect(toggle, &QAbstractButton::clicked, this, [self, d] {
      if (!self) return;
      // Asks for the opposite of the state the row was drawn with. Only a failure is handled here;
      // a success shows when a state change redraws the list.
      self->cubit_->setActive(self->actorId_, d.id, !d.isActive)
          .then(continuationContext(self), [self](std::optional<QString> message) {
            if (self && message) showFailureMessage(self, *message);
          });
    });
    a->addWidget(toggle);
    auto* row = new DenseRow({d.name, subtitle, {}, nullptr, nullptr, actions, 160, 2, {}});
    row->setObjectName(QStringLiteral("package-definition-") + d.id);
    rows << row;
  }
  list->setRows(rows);
  layout->addWidget(list);
  // Takes up the spare height so that the list stays at the top.
  layout->addStretch(1);
}

}  // namespace orvanta
