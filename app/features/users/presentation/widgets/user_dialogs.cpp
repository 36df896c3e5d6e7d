/*
 * Implements the dialogs that create an account, reset its password and edit it, on top of a
 * shared frame with submit, cancel and busy handling. A submit first checks the fields and shows
 * their errors; if they pass, it calls the UsersCubit and waits for the future without blocking.
 * The create and reset dialogs use send() for that, while the edit dialog chains up to two saves
 * itself and ends in finish(). Success closes the dialog with true, and failure leaves it open
 * with its input. Continuations hold guarded pointers, because a dialog may be gone before its
 * answer arrives.
 */
#include "features/users/presentation/widgets/user_dialogs.h"

#include "core/utils/continuation_context.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/bidi_text.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/message_bar.h"
#include "features/users/presentation/cubit/users_cubit.h"
#include "features/users/presentation/widgets/user_permission_grants.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr AppIcon kVisible{0xe8f4};
constexpr AppIcon kHidden{0xe8f5};

// Makes the empty column that becomes the dialog's content. It is a free function because it runs
// while the base class is still being constructed; the subclasses then add their fields through
// content()->layout().
QWidget* formBody() {
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  return body;
}

// Stacks a label, a control and an optional note in one box, with 4 between them against the 12
// between form rows. The control and the note are reparented to the box, so they may arrive
// without a parent. The body must already have a layout.
void addLabelled(QWidget* body, const QString& label, QWidget* control, AppText* note = nullptr) {
  auto* box = new QWidget(body);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(new AppText(label, AppTextStyles::label(), box));
  control->setParent(box);
  layout->addWidget(control);
  if (note) {
    note->setParent(box);
    layout->addWidget(note);
  }
  body->layout()->addWidget(box);
}

// Any role other than admin gets the employee label.
QString roleLabel(UserRole role) { return role == UserRole::admin ? QStringLiteral("مدير") : QStringLiteral("موظف"); }

}  // namespace

// Returns the first broken rule as a message, or an empty string for a valid name. The order
// decides which message appears: "a-" is told about its length, "ab-" about its characters, and
// "a_1" passes. Spaces count as forbidden characters, so both callers trim the name first.
QString usernameRuleMessage(const QString& username) {
  static const QRegularExpression allowed(QStringLiteral("^[a-zA-Z0-9_]+$"));
  if (username.isEmpty()) return QStringLiteral("الرجاء إدخال اسم المستخدم");
  if (username.size() < 3) return QStringLiteral("يجب أن يكون 3 أحرف على الأقل");
  if (!allowed.match(username).hasMatch()) return QStringLiteral("الأحرف، الأرقام، والشرطة السفلية فقط");
  return {};
}

// An empty password gets the caller's own message, since the create and reset dialogs word it
// differently; 7 characters are refused and 8 pass. Nothing is trimmed, so spaces count as part of
// the password.
QString passwordRuleMessage(const QString& password, const QString& emptyMessage) {
  if (password.isEmpty()) return emptyMessage;
  if (password.size() < 8) return QStringLiteral("يجب أن تكون 8 أحرف على الأقل");
  return {};
}

// ---- The shared frame ----

UserFormDialog::UserFormDialog(const QString& title, const QString& key, const QString& submitLabel,
                               UsersCubit& cubit, QWidget* parent)
    : AppDialog(title, formBody(), AppDialogSize::sm, parent),
      cubit_(&cubit),
      submit_(new AppButton(submitLabel, ButtonKind::filled, this)),
      cancel_(new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined, this)) {
  // The key also names the buttons: "create-user-dialog" gives "create-user-dialog-submit" and
  // "create-user-dialog-cancel".
  setObjectName(key);
  submit_->setObjectName(key + QStringLiteral("-submit"));
  cancel_->setObjectName(key + QStringLiteral("-cancel"));
  // submit() is called at the press, when the subclass is complete, so its own version runs.
  // Submit, cancel and close all do nothing while busy, which keeps the dialog open until its
  // request is answered.
  submit_->setOnPressed([this] {
    if (!busy_) submit();
  });
  cancel_->setOnPressed([this] {
    if (!busy_) dismiss();
  });
  setOnClose([this] {
    if (!busy_) dismiss();
  });
  setActions({submit_, cancel_});
}

// Locks or releases the form around a request. The cancel button keeps its normal look, though its
// handler ignores presses meanwhile. Where ignorePointerWhileBusy_ is set, the content also lets
// mouse events pass by, which stops clicks without greying the fields.
void UserFormDialog::setBusy(bool busy) {
  busy_ = busy;
  submit_->setEnabled(!busy);
  if (ignorePointerWhileBusy_) content()->setAttribute(Qt::WA_TransparentForMouseEvents, busy);
}

// Runs one request and reports its outcome. The request is called here, before send() returns, so
// the callers' lambdas can use the dialog and its cubit directly; only the continuation needs
// guarded pointers. Input must be checked beforehand, as nothing is validated here.
void UserFormDialog::send(const std::function<QFuture<bool>()>& request, const QString& success,
                          const QString& fallback) {
  if (!cubit_) return;
  setBusy(true);
  QPointer<UserFormDialog> self(this);
  QPointer<UsersCubit> cubit = cubit_;
  request().then(continuationContext(this), [self, cubit, success, fallback](bool saved) {
    // The dialog may have been destroyed while the request ran; then there is nothing left to
    // update.
    if (!self) return;
    self->setBusy(false);
    // The success message is anchored to the parent because the dialog closes right after it. A
    // failure is shown on the dialog itself, which stays open for another try.
    QWidget* anchor = self->parentWidget() ? self->parentWidget() : self.data();
    if (saved) {
      showSuccessMessage(anchor, success);
      self->closeWith(true);
    } else {
      // The cubit's own error text comes first; the fallback is used when it has none or the cubit
      // no longer exists.
      showFailureMessage(self, cubit ? cubit->state().error.value_or(fallback) : fallback);
    }
  });
}

// Adds a show and a hide button to one field and lets them switch all the given fields together.
// It starts with the texts hidden, and exactly one of the two buttons is meant to be visible at a
// time. The show button is returned.
AppIconButton* UserFormDialog::addEyeButton(AppTextField* field, QList<AppTextField*> fields) {
  // The eye while the text is hidden, the crossed-out eye while it shows.
  auto* show = new AppIconButton(kVisible, QStringLiteral("إظهار كلمة المرور"), field, 18);
  show->setObjectName(field->objectName() + QStringLiteral("-show"));
  auto* hide = new AppIconButton(kHidden, QStringLiteral("إخفاء كلمة المرور"), field, 18);
  hide->setObjectName(field->objectName() + QStringLiteral("-hide"));
  hide->setVisible(false);
  for (AppTextField* f : fields) f->setObscured(true);
  // Captured by value in both click handlers, so the list of fields outlives this call. The fields
  // in it must live as long as the buttons do.
  const auto reveal = [show, hide, fields](bool revealed) {
    for (AppTextField* f : fields) f->setObscured(!revealed);
    show->setVisible(!revealed);
    hide->setVisible(revealed);
  };
  connect(show, &QAbstractButton::clicked, show, [reveal] { reveal(true); });
  connect(hide, &QAbstractButton::clicked, hide, [reveal] { reveal(false); });
  field->addTrailing(show);
  field->addTrailing(hide);
  return show;
}

// Each entry carries its role as an int, which the dialogs read back with currentData() and cast
// to UserRole. The index set below relies on the order of insertion: admin is 0, employee is 1.
QComboBox* UserFormDialog::roleChoice(const QString& key, UserRole role, QWidget* parent) const {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(key);
  combo->addItem(roleLabel(UserRole::admin), QVariant::fromValue(static_cast<int>(UserRole::admin)));
  combo->addItem(roleLabel(UserRole::employee), QVariant::fromValue(static_cast<int>(UserRole::employee)));
  combo->setCurrentIndex(role == UserRole::admin ? 0 : 1);
  combo->setMinimumHeight(36);
  return combo;
}

// ---- Create ----

CreateUserDialog::CreateUserDialog(UsersCubit& cubit, QWidget* parent)
    : UserFormDialog(QStringLiteral("إضافة موظف جديد"), QStringLiteral("create-user-dialog"),
                     QStringLiteral("إضافة الموظف"), cubit, parent) {
  username_ = new AppTextField(QStringLiteral("create-user-username"), QStringLiteral("اسم المستخدم"), content());
  username_->lineEdit()->setPlaceholderText(QStringLiteral("أدخل اسم المستخدم (أحرف وأرقام فقط)"));
  username_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
  content()->layout()->addWidget(username_);
  password_ = new AppTextField(QStringLiteral("create-user-password"), QStringLiteral("كلمة المرور"), content());
  password_->lineEdit()->setPlaceholderText(QStringLiteral("أدخل كلمة المرور"));
  addEyeButton(password_, {password_});
  content()->layout()->addWidget(password_);
  // A new account starts as an employee, so making an administrator takes a deliberate choice.
  role_ = roleChoice(QStringLiteral("create-user-role"), UserRole::employee, content());
  addLabelled(content(), QStringLiteral("دور الموظف"), role_);
}

void CreateUserDialog::submit() {
  const QString name = username_->text().trimmed();
  // Both rules run before the check below, so a user with two mistakes sees both at once. A valid
  // field gets an empty text, which clears its earlier error.
  username_->setErrorText(usernameRuleMessage(name));
  password_->setErrorText(passwordRuleMessage(password_->text(), QStringLiteral("الرجاء إدخال كلمة المرور")));
  if (!username_->errorText().isEmpty() || !password_->errorText().isEmpty()) return;
  const QString password = password_->text();
  const UserRole role = static_cast<UserRole>(role_->currentData().toInt());
  // The values are copied into the request. If the name was typed as " ali ", the cubit receives
  // "ali"; the password goes as typed.
  send([this, name, password, role] { return cubit_->createNewUser(name, password, role); },
       QStringLiteral("تم إضافة المستخدم بنجاح"), QStringLiteral("فشل إضافة المستخدم"));
}

// ---- Reset password ----

ResetPasswordDialog::ResetPasswordDialog(const User& user, UsersCubit& cubit, QWidget* parent)
    : UserFormDialog(QStringLiteral("إعادة تعيين كلمة المرور"), QStringLiteral("reset-password-dialog"),
                     QStringLiteral("تعيين الآن"), cubit, parent),
      user_(user) {
  // The isolate keeps a Latin user name in its own order inside the Arabic sentence.
  setSubtitle(QStringLiteral("للموظف: ") + leftToRightIsolate(user.username));
  password_ = new AppTextField(QStringLiteral("reset-password-new"), QStringLiteral("كلمة المرور الجديدة"), content());
  content()->layout()->addWidget(password_);
  confirmation_ = new AppTextField(QStringLiteral("reset-password-confirm"), QStringLiteral("تأكيد كلمة المرور"), content());
  content()->layout()->addWidget(confirmation_);
  // One pair of buttons on the first field reveals the password and its confirmation together.
  addEyeButton(password_, {password_, confirmation_});
}

void ResetPasswordDialog::submit() {
  password_->setErrorText(passwordRuleMessage(password_->text(), QStringLiteral("الرجاء إدخال كلمة المرور الجديدة")));
  // Compares the two texts exactly. With both empty they match, so only the first field shows an
  // error, and that one is enough to stop the submit.
  confirmation_->setErrorText(confirmation_->text() == password_->text() ? QString()
                                                                        : QStringLiteral("كلمات المرور غير متطابقة"));
  if (!password_->errorText().isEmpty() || !confirmation_->errorText().isEmpty()) return;
  const QString id = user_.id;
  const QString password = password_->text();
  send([this, id, password] { return cubit_->resetExistingUserPassword(id, password); },
       QStringLiteral("تمت إعادة تعيين كلمة المرور بنجاح"), QStringLiteral("فشل إعادة تعيين كلمة المرور"));
}

// ---- Edit ----

EditUserDialog::EditUserDialog(const User& user, std::optional<User> signedInUser, PermissionGrants storedOverrides,
                               SaveOverrides saveOverrides, UsersCubit& cubit, QWidget* parent)
    : UserFormDialog(QStringLiteral("تعديل بيانات الموظف"), QStringLiteral("edit-user-dialog"),
                     QStringLiteral("حفظ التعديلات"), cubit, parent),
      user_(user),
      signedInUser_(std::move(signedInUser)),
      saveOverrides_(std::move(saveOverrides)) {
  // Set for this dialog because its content holds switches and permission choices that should not
  // change while a save is under way.
  ignorePointerWhileBusy_ = true;
  // Decides by the signed-in user's role, not the edited account's, whether the permission
  // overrides may be changed. With nobody signed in the flag keeps its initial value.
  if (signedInUser_) {
    canManageUsers_ = PermissionChecker().hasPermission(signedInUser_->role, Permission::updateUser,
                                                        PermissionOverrides{std::nullopt, signedInUser_->id});
  }
  for (Permission right : customerPermissionOverrides()) {
    const auto it = storedOverrides.find(right);
    // Gives each right on the list an entry: nullopt means no stored override, while true or false
    // is a stored one. An explicit false therefore stays distinct from no override. Stored rights
    // that are not on the list are left out.
    loaded_[right] = it == storedOverrides.end() ? std::nullopt : std::optional<bool>(it->second);
  }
  // loaded_ stays as the starting point and overrides_ takes the edits; submit() compares the two
  // to see whether anything has to be saved.
  overrides_ = loaded_;

  username_ = new AppTextField(QStringLiteral("edit-user-username"), QStringLiteral("اسم المستخدم"), content());
  username_->setText(user.username);
  username_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
  content()->layout()->addWidget(username_);

  role_ = roleChoice(QStringLiteral("edit-user-role"), user.role, content());
  AppText* roleNote = nullptr;
  // On one's own account the role and the active switch are locked, each with a note saying why.
  // The controls still show their values, so submit() reads them as unchanged.
  if (isOwnAccount()) {
    role_->setEnabled(false);
    roleNote = new AppText(QStringLiteral("لا يمكنك تغيير دورك الوظيفي بنفسك"), AppTextStyles::captionMuted());
    roleNote->setObjectName(QStringLiteral("edit-user-role-note"));
  }
  addLabelled(content(), QStringLiteral("الدور الوظيفي"), role_, roleNote);

  // The active flag: a switch row, its title and, on the own account, why it is locked.
  auto* activeRow = new QWidget(content());
  auto* activeLine = new QHBoxLayout(activeRow);
  activeLine->setContentsMargins(0, 4, 0, 4);
  activeLine->setSpacing(12);
  auto* activeTexts = new QVBoxLayout;
  activeTexts->setSpacing(2);
  activeTexts->addWidget(new AppText(QStringLiteral("الحساب نشط"), AppTextStyles::label(), activeRow));
  active_ = new AppSwitch(activeRow);
  active_->setObjectName(QStringLiteral("edit-user-active"));
  active_->setAccessibleName(QStringLiteral("الحساب نشط"));
  active_->setChecked(user.isActive);
  if (isOwnAccount()) {
    active_->setEnabled(false);
    auto* note = new AppText(QStringLiteral("لا يمكنك تعطيل حسابك الحالي"), AppTextStyles::captionMuted(), activeRow);
    note->setObjectName(QStringLiteral("edit-user-active-note"));
    note->setMaxLines(2);
    activeTexts->addWidget(note);
  }
  activeLine->addLayout(activeTexts, 1);
  activeLine->addWidget(active_, 0, Qt::AlignVCenter);
  content()->layout()->addWidget(activeRow);

  // The dialog owns the edits, and the editor displays them: a change arrives in the callback, is
  // stored in overrides_ and is handed back to the editor. The callback uses grants_, so it must
  // not run before this assignment is complete.
  grants_ = new UserPermissionGrantsEditor(
      user.role, overrides_,
      [this](PermissionOverrideEdits next) {
        overrides_ = std::move(next);
        grants_->setOverrides(overrides_);
      },
      canManageUsers_, content());
  content()->layout()->addWidget(grants_);
  // Connected last, when the editor exists and the initial role has been set, so the handler
  // cannot meet an unset grants_. The editor then follows the role chosen in the box, even before
  // it is saved.
  connect(role_, &QComboBox::currentIndexChanged, this, [this] { grants_->setRole(chosenRole()); });
}

// With no signed-in user no account counts as one's own. The comparison is by id, so a changed
// user name does not matter.
bool EditUserDialog::isOwnAccount() const { return signedInUser_ && signedInUser_->id == user_.id; }

UserRole EditUserDialog::chosenRole() const { return static_cast<UserRole>(role_->currentData().toInt()); }

// Validates, protects the last administrator, works out what changed, then saves the account first
// and the overrides second. Either step is skipped when it has nothing to save.
void EditUserDialog::submit() {
  if (!cubit_) return;
  const QString name = username_->text().trimmed();
  username_->setErrorText(usernameRuleMessage(name));
  if (!username_->errorText().isEmpty()) return;
  const UserRole role = chosenRole();
  const bool active = active_->isChecked();

  // Demoting or deactivating the last active administrator would lock everyone out of this
  // screen; the repository refuses it as well.
  const bool losesAdministrator = user_.role == UserRole::admin && user_.isActive && (role != UserRole::admin || !active);
  // Applies only if the account was an active administrator when the dialog opened and would stop
  // being one. Demoting an administrator who is already inactive passes, as it takes no active one
  // away.
  if (losesAdministrator && cubit_->otherActiveAdministrators(user_.id) == 0) {
    showFailureMessage(this, QStringLiteral("يجب وجود مسؤول (Admin) واحد على الأقل في النظام"));
    return;
  }

  const bool accountChanged = name != user_.username || role != user_.role || active != user_.isActive;
  // Overrides count as changed only for a user allowed to manage them. A right switched on and
  // back to its loaded value compares equal and causes no save.
  const bool overridesChanged = canManageUsers_ && overrides_ != loaded_;
  // With nothing to save the dialog is simply dismissed, without a request or a success message.
  if (!accountChanged && !overridesChanged) {
    dismiss();
    return;
  }

  setBusy(true);
  QPointer<EditUserDialog> self(this);
  // The second step, used directly when the account is unchanged and otherwise after its update
  // succeeded. With no override changes it goes straight to finish() as a success.
  const auto saveOverrides = [self, overridesChanged]() {
    if (!self) return;
    if (!overridesChanged) {
      self->finish(true, std::nullopt, true);
      return;
    }
    // Here an empty optional means success and a text is the reason for failure. The account
    // update, if there was one, has already gone through by now; user_ still holds the opening
    // values, so another submit compares against those.
    self->saveOverrides_(self->overrides_).then(continuationContext(self), [self](const std::optional<QString>& failure) {
      if (self) self->finish(!failure, failure, false);
    });
  };
  if (!accountChanged) {
    saveOverrides();
    return;
  }
  // Unchanged fields are passed as nullopt. If only the name changes from "ali" to "omar", the
  // call carries the id, no active flag, "omar" and no role.
  cubit_
      ->updateExistingUser(user_.id, active != user_.isActive ? std::optional<bool>(active) : std::nullopt,
                          name != user_.username ? std::optional<QString>(name) : std::nullopt,
                          role != user_.role ? std::optional<UserRole>(role) : std::nullopt)
      .then(continuationContext(this), [self, saveOverrides](bool updated) {
        if (!self) return;
        // A failed account update ends the save here, so the overrides are not touched.
        if (!updated) {
          self->finish(false, std::nullopt, true);
          return;
        }
        saveOverrides();
      });
}

// Common end of each save path: it unlocks the form, then closes on success or explains the
// failure. accountAttempted tells whether the cubit's error may belong to this save. The override
// step passes false, so that an older error in the cubit is not shown for it.
void EditUserDialog::finish(bool saved, const std::optional<QString>& overrideFailure, bool accountAttempted) {
  setBusy(false);
  if (saved) {
    showSuccessMessage(parentWidget() ? parentWidget() : this, QStringLiteral("تم تحديث البيانات بنجاح"));
    closeWith(true);
    return;
  }
  QString message = QStringLiteral("فشل تحديث البيانات");
  // The override failure goes first, then the cubit's error, and the general text remains when
  // neither gives a reason.
  if (overrideFailure) {
    message = *overrideFailure;
  } else if (accountAttempted && cubit_ && cubit_->state().error) {
    message = *cubit_->state().error;
  }
  showFailureMessage(this, message);
}

}  // namespace orvanta
