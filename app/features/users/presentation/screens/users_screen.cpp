/*
 * Draws the accounts table from the users cubit's state and turns row, menu and toolbar actions
 * into cubit commands. The toolbar lives as long as the screen, while the body is built anew on
 * each render as an error, a loading indicator, an empty notice or the table. Status changes and
 * deletions are checked against the user's own account and the last active administrator before
 * they are sent. Command failures come back through the state and are drawn by render(), so the
 * handlers here announce successes only. Editing first loads the user's permission overrides into
 * a separate holder, which must be closed on every way out.
 */
#include "features/users/presentation/screens/users_screen.h"

#include "core/theme/app_icons.h"
#include "core/utils/continuation_context.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/numeric_text.h"
#include "core/widgets/page_header.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/tappable_row.h"
#include "features/users/presentation/cubit/user_permission_grants_cubit.h"
#include "features/users/presentation/cubit/users_cubit.h"
#include "features/users/presentation/widgets/user_dialogs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The table header and the rows are separate layouts, so they line up only because both use these
// widths. Change a column here, not in one of the two places.
constexpr int kRoleColumn = 110;
constexpr int kUsersStatusColumn = 100;
constexpr int kLoginColumn = 150;
constexpr int kUsersActionsColumn = 104;
constexpr AppIcon kMore{0xe5d4};
constexpr AppIcon kPeople{0xe7fb};

// The box takes ownership of the badge and the trailing stretch keeps it at its natural size at
// the leading edge. A width of 0 leaves the box free to size itself.
QWidget* badgeCell(StatusBadge* badge, int width, QWidget* parent) {
  auto* box = new QWidget(parent);
  if (width > 0) box->setFixedWidth(width);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  badge->setParent(box);
  layout->addWidget(badge);
  layout->addStretch(1);
  return box;
}

StatusBadge* roleBadge(UserRole role) {
  // Every role other than admin gets the employee badge, so a new role would need its own case
  // here.
  auto* badge = role == UserRole::admin ? new StatusBadge(QStringLiteral("مدير"), StatusTone::accent)
                                        : new StatusBadge(QStringLiteral("موظف"), StatusTone::neutral);
  badge->setObjectName(QStringLiteral("user-role-badge"));
  return badge;
}

// The lock is tested first, so an account that is both active and locked shows as locked. Inactive
// is what remains when neither test holds.
StatusBadge* statusBadge(const User& user) {
  StatusBadge* badge;
  if (user.isLocked()) {
    badge = new StatusBadge(QStringLiteral("مقفل"), StatusTone::error);
  } else if (user.isActive) {
    badge = new StatusBadge(QStringLiteral("نشط"), StatusTone::success);
  } else {
    badge = new StatusBadge(QStringLiteral("غير نشط"), StatusTone::neutral);
  }
  badge->setObjectName(QStringLiteral("user-status-badge"));
  return badge;
}

}  // namespace

UsersScreen::UsersScreen(std::shared_ptr<UsersCubit> cubit, std::optional<User> signedInUser, GrantsFactory grants,
                         QWidget* parent)
    : AppScreen(QStringLiteral("users-screen"), parent),
      cubit_(std::move(cubit)),
      signedInUser_(std::move(signedInUser)),
      grants_(std::move(grants)) {
  auto* refresh = refreshAction(QStringLiteral("users-refresh"), [this] { (void)cubit_->loadUsers(); });
  auto* add = new ActionPill(QStringLiteral("إضافة موظف"), [this] { openCreateDialog(); }, AppIcons::personAdd);
  add->setObjectName(QStringLiteral("users-add"));
  // Must exist before the header options are filled, which hand it over as the bottom row, and
  // before follow(), since render() uses it.
  toolbar_ = buildToolbar();
  PageHeaderOptions options;
  options.title = QStringLiteral("المستخدمين");
  options.subtitle = QStringLiteral(" ");  // the header keeps a subtitle line only when it starts with one
  options.actions = {refresh, add};
  options.bottom = toolbar_;
  setHeader(options);

  follow(cubit_);
  switchByWidth({kWideWidth});
  start([this] { (void)cubit_->loadUsers(); });
}

// Without a signed-in user no account counts as own, so the checks built on this let every row
// through.
bool UsersScreen::isOwn(const User& user) const { return signedInUser_ && signedInUser_->id == user.id; }

QWidget* UsersScreen::buildToolbar() {
  auto* bar = new QWidget;
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  search_ = new AppTextField(QStringLiteral("users-search"), QString(), bar);
  search_->setFixedWidth(280);
  search_->lineEdit()->setPlaceholderText(QStringLiteral("البحث عن موظف..."));
  auto* icon = new AppIconButton(AppIcons::search, QStringLiteral("بحث"), search_, 18);
  // The magnifier is decoration without a click handler, so it is kept out of the focus order.
  icon->setFocusPolicy(Qt::NoFocus);
  search_->addLeading(icon);
  auto* clear = new AppIconButton(AppIcons::close, QStringLiteral("مسح"), search_, 16);
  clear->setObjectName(QStringLiteral("users-search-clear"));
  clear->setVisible(false);
  search_->addTrailing(clear);
  connect(clear, &QAbstractButton::clicked, this, [this] {
    search_->setText(QString());
    cubit_->searchUsers(QString());
  });
  // Filters the accounts already loaded on each change of the text; no request is sent. The clear
  // button shows only while there is something to clear.
  connect(search_->lineEdit(), &QLineEdit::textChanged, this, [this, clear](const QString& text) {
    clear->setVisible(!text.isEmpty());
    cubit_->searchUsers(text);
  });
  layout->addWidget(search_);

  // render() looks the pills up by these same keys, so a renamed or added key has to be changed
  // there too.
  const struct {
    const char* key;
    QString label;
    std::optional<UserRole> role;
  } chips[] = {{"users-role-all", QStringLiteral("الكل"), std::nullopt},
               {"users-role-admin", QStringLiteral("مدير"), UserRole::admin},
               {"users-role-employee", QStringLiteral("موظف"), UserRole::employee}};
  for (const auto& chip : chips) {
    // Copied out of the local array, which is gone by the time the pill is clicked.
    const std::optional<UserRole> role = chip.role;
    auto* pill = new ActionPill(chip.label, [this, role] { cubit_->filterByRole(role); }, {},
                                ActionPillVariant::secondary, bar);
    pill->setObjectName(QString::fromLatin1(chip.key));
    layout->addWidget(pill);
  }
  layout->addStretch(1);
  return bar;
}

// Only the body is replaced; the header and toolbar are updated in place, so the search field
// keeps its text and cursor while the user types. The order of the branches matters: an error
// hides the list even when accounts are loaded, and loading hides it until the answer comes.
void UsersScreen::render() {
  const UsersState& state = cubit_->state();
  // Counts all loaded accounts, not the filtered ones: with 12 loaded and 3 matching the search it
  // says 12. It is blank while loading or after an error, when the number could be stale.
  header()->setSubtitle(state.isLoading || state.error
                            ? QString()
                            : formatNumber(static_cast<double>(state.users.size())) + QStringLiteral(" مستخدم"));
  toolbar_->setVisible(!state.error);
  for (const auto& [key, role] : {std::pair{"users-role-all", std::optional<UserRole>()},
                                  std::pair{"users-role-admin", std::optional<UserRole>(UserRole::admin)},
                                  std::pair{"users-role-employee", std::optional<UserRole>(UserRole::employee)}}) {
    if (auto* pill = toolbar_->findChild<ActionPill*>(QString::fromLatin1(key))) {
      // The "all" pill is paired with an empty role, so it is highlighted exactly when no role
      // filter is set.
      pill->setVariant(state.selectedRole == role ? ActionPillVariant::primary : ActionPillVariant::secondary);
    }
  }
  if (state.error) {
    // This also shows a refused command, since commands store their failure in the same field.
    // Retrying clears the error and reloads the list; it doesn't repeat the command.
    auto* error = new CompactErrorMessage(*state.error, [this] {
      cubit_->clearError();
      (void)cubit_->loadUsers();
    });
    error->setObjectName(QStringLiteral("users-error"));
    auto* box = new QWidget;
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(16, 16, 16, 16);
    boxLayout->addWidget(error);
    boxLayout->addStretch(1);
    setBody(box);
  } else if (state.isLoading) {
    // Commands set the same busy flag as a load, so the table gives way to this indicator while
    // one runs.
    setBody(new LoadingIndicator(QStringLiteral("جاري تحميل قائمة الطاقم...")));
  } else if (state.filteredUsers.empty()) {
    // Covers both an empty account list and filters that match nobody.
    auto* empty = new EmptyState(kPeople, QStringLiteral("لا يوجد مستخدمين بهذا المعيار"));
    empty->setObjectName(QStringLiteral("users-empty"));
    setBody(empty);
  } else {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the page follow the width of the viewport; otherwise it would stay at its own size
    // hint.
    scroll->setWidgetResizable(true);
    scroll->setWidget(buildList());
    setBody(scroll);
  }
}

// Puts the header and one row per filtered account into a single card. It reads the cubit's state
// directly, so the result is a snapshot that render() replaces on the next state.
QWidget* UsersScreen::buildList() {
  auto* page = new QWidget;
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(16, 12, 16, 16);
  auto* card = new QFrame(page);
  card->setObjectName(QStringLiteral("users-table"));
  // The selector names the card, so the border and background don't spread to the widgets inside
  // it.
  card->setStyleSheet(QStringLiteral("#users-table { background: %1; border: 1px solid %2; border-radius: 10px; }")
                          .arg(AppColors::surface.name(), AppColors::hairline.name()));
  auto* rows = new QVBoxLayout(card);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);

  auto* head = new QWidget(card);
  head->setObjectName(QStringLiteral("users-table-header"));
  auto* headLayout = new QHBoxLayout(head);
  headLayout->setContentsMargins(14, 8, 14, 8);
  headLayout->setSpacing(10);
  // The stretch of 1 matches the identity cell in buildRow(); both absorb the width the fixed
  // columns leave.
  headLayout->addWidget(tableCell(QStringLiteral("المستخدم"), AppTextStyles::captionMuted(), 0, head), 1);
  if (isWide()) {
    headLayout->addWidget(tableCell(QStringLiteral("الدور"), AppTextStyles::captionMuted(), kRoleColumn, head));
    headLayout->addWidget(tableCell(QStringLiteral("الحالة"), AppTextStyles::captionMuted(), kUsersStatusColumn, head));
    headLayout->addWidget(tableCell(QStringLiteral("آخر دخول"), AppTextStyles::captionMuted(), kLoginColumn, head));
  }
  // The buttons' column has no title, but its width is still reserved so that the titles stay
  // above their cells.
  headLayout->addSpacing(kUsersActionsColumn);
  rows->addWidget(head);

  for (const User& user : cubit_->state().filteredUsers) {
    // Placed before each row, so there is a line under the header and none after the last row.
    auto* divider = new QFrame(card);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppColors::hairline.name()));
    rows->addWidget(divider);
    rows->addWidget(buildRow(user));
  }
  outer->addWidget(card);
  outer->addStretch(1);
  return page;
}

// Builds one account's row: name, badges, last login and the two buttons. In the narrow layout the
// badges move under the name and the last login is left out.
QWidget* UsersScreen::buildRow(const User& user) {
  // The reference points into the cubit's filtered list, which the next state replaces, so the
  // click handlers keep their own copy.
  const User copy = user;
  auto* row = new TappableRow([this, copy] { openEditDialog(copy); }, nullptr);
  // The id makes the name unique per row, and the style sheet below uses it as its selector, so
  // hovering colours this row only.
  row->setObjectName(QStringLiteral("user-row-") + user.id);
  row->setMinimumHeight(44);
  row->setStyleSheet(QStringLiteral("#%1 { background: transparent; border: none; } #%1:hover { background: %2; }")
                         .arg(row->objectName(), AppColors::surfaceHover.name()));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(14, 6, 14, 6);
  layout->setSpacing(10);

  auto* identity = new QWidget(row);
  auto* identityLayout = new QVBoxLayout(identity);
  identityLayout->setContentsMargins(0, 0, 0, 0);
  identityLayout->setSpacing(4);
  auto* nameLine = new QWidget(identity);
  auto* nameLayout = new QHBoxLayout(nameLine);
  nameLayout->setContentsMargins(0, 0, 0, 0);
  nameLayout->setSpacing(6);
  auto* name = new AppTechnicalText(user.username, AppTextStyles::bodyStrong(), nameLine);
  name->setObjectName(QStringLiteral("user-name"));
  nameLayout->addWidget(name, 0);
  if (isOwn(user)) {
    auto* you = new StatusBadge(QStringLiteral("أنت"), StatusTone::accent, false, nameLine);
    you->setObjectName(QStringLiteral("user-you-badge"));
    nameLayout->addWidget(you);
  }
  nameLayout->addStretch(1);
  identityLayout->addWidget(nameLine);
  // Takes the place of the role and status columns, which exist only in the wide layout; exactly
  // one of the two sets is built.
  if (!isWide()) {
    auto* badges = new QWidget(identity);
    auto* badgesLayout = new QHBoxLayout(badges);
    badgesLayout->setContentsMargins(0, 0, 0, 0);
    badgesLayout->setSpacing(6);
    badgesLayout->addWidget(roleBadge(user.role));
    badgesLayout->addWidget(statusBadge(user));
    badgesLayout->addStretch(1);
    identityLayout->addWidget(badges);
  }
  layout->addWidget(identity, 1);

  if (isWide()) {
    layout->addWidget(badgeCell(roleBadge(user.role), kRoleColumn, row));
    layout->addWidget(badgeCell(statusBadge(user), kUsersStatusColumn, row));
    // The casts give both branches one common type, which the conditional operator needs. An
    // account that has never signed in has no time and gets a dash.
    QWidget* login = user.lastLoginAt
                         ? static_cast<QWidget*>(new AppDateText(user.lastLoginAt->toLocal(), AppDateKind::dateTime,
                                                                 false, AppTextStyles::body(), row))
                         : static_cast<QWidget*>(tableCell(QStringLiteral("—"), AppTextStyles::body(), 0, row));
    login->setObjectName(QStringLiteral("user-last-login"));
    login->setFixedWidth(kLoginColumn);
    layout->addWidget(login);
  }

  auto* actions = new QWidget(row);
  actions->setFixedWidth(kUsersActionsColumn);
  auto* actionsLayout = new QHBoxLayout(actions);
  actionsLayout->setContentsMargins(0, 0, 0, 0);
  actionsLayout->setSpacing(4);
  actionsLayout->addStretch(1);
  auto* edit = new AppIconButton(AppIcons::edit, QStringLiteral("تعديل"), actions);
  edit->setObjectName(QStringLiteral("user-edit-") + user.id);
  // Does the same as clicking the row itself.
  connect(edit, &QAbstractButton::clicked, this, [this, copy] { openEditDialog(copy); });
  actionsLayout->addWidget(edit);
  auto* more = new AppIconButton(kMore, QStringLiteral("المزيد"), actions);
  more->setObjectName(QStringLiteral("user-more-") + user.id);
  // Taken once when the row is built. It disables toggle and delete for the user's own account,
  // while the password reset stays available.
  const bool own = isOwn(user);
  connect(more, &QAbstractButton::clicked, this, [this, more, copy, own] {
    // The menu lives on the stack, which works because exec() returns only after it has closed.
    AppMenu menu(more);
    menu.setObjectName(QStringLiteral("user-menu"));
    QAction* toggle = menu.addAction(copy.isActive ? QStringLiteral("تعطيل") : QStringLiteral("تفعيل"));
    // handleAction() chooses by this key rather than by the visible label, which changes between
    // the two wordings here.
    toggle->setData(QStringLiteral("toggle"));
    toggle->setEnabled(!own);
    menu.addAction(QStringLiteral("إعادة تعيين كلمة المرور"))->setData(QStringLiteral("reset"));
    menu.addSeparator();
    QAction* remove = menu.addDangerAction(QStringLiteral("حذف"));
    remove->setData(QStringLiteral("delete"));
    remove->setEnabled(!own);
    // Opens the menu at the button's lower edge. Dismissing it returns null, and then nothing is
    // done.
    if (QAction* chosen = menu.exec(more->mapToGlobal(QPoint(0, more->height())))) {
      handleAction(copy, chosen->data().toString());
    }
  });
  actionsLayout->addWidget(more);
  layout->addWidget(actions);
  return row;
}

// The keys are those set on the menu's actions; an unknown key is ignored.
void UsersScreen::handleAction(const User& user, const QString& actionKey) {
  if (actionKey == QStringLiteral("toggle")) {
    toggleActive(user);
  } else if (actionKey == QStringLiteral("delete")) {
    deleteUser(user);
  } else if (actionKey == QStringLiteral("reset")) {
    auto* dialog = new ResetPasswordDialog(user, *cubit_, this);
    // The dialog's answer isn't needed, because the cubit reloads the list itself after a
    // successful reset. The callback only releases the dialog.
    dialog->openModal(false, [dialog](std::optional<QVariant>) { dialog->deleteLater(); });
  }
}

// Repeats the own-account check that already disables the menu entry, so the rule doesn't depend
// on how this method is reached.
void UsersScreen::toggleActive(const User& user) {
  if (isOwn(user)) {
    showFailureMessage(this, QStringLiteral("لا يمكنك تعطيل حسابك الحالي"));
    return;
  }
  // Applies to switching off only; reactivating an administrator is never held back. With
  // administrators A (active) and B (inactive), switching off A finds 0 others and is refused.
  if (user.isActive && user.role == UserRole::admin && cubit_->otherActiveAdministrators(user.id) == 0) {
    showFailureMessage(this, QStringLiteral("يجب وجود مسؤول (Admin) واحد على الأقل في النظام"));
    return;
  }
  QPointer<UsersScreen> self(this);
  // Remembered before the request because the success message depends on what the account was, not
  // on what it has become.
  const bool wasActive = user.isActive;
  // Sends just the new active flag; the empty name and role mark those fields as not given.
  cubit_->updateExistingUser(user.id, !wasActive, std::nullopt, std::nullopt).then(continuationContext(this), [self, wasActive](bool done) {
    // A failure needs nothing here: the cubit has put it in its state and render() shows it in
    // place of the list.
    if (self && done) {
      showSuccessMessage(self, wasActive ? QStringLiteral("تم تعطيل المستخدم") : QStringLiteral("تم تفعيل المستخدم"));
    }
  });
}

// Refuses the own account and the last active administrator, then asks for confirmation before
// sending the command. An inactive administrator may be deleted even when no other active one is
// left, since the count of active ones doesn't change.
void UsersScreen::deleteUser(const User& user) {
  if (isOwn(user)) {
    showFailureMessage(this, QStringLiteral("لا يمكنك حذف حسابك الحالي"));
    return;
  }
  // Only an active administrator keeps the screen reachable.
  if (user.role == UserRole::admin && user.isActive && cubit_->otherActiveAdministrators(user.id) == 0) {
    showFailureMessage(this, QStringLiteral("لا يمكن حذف آخر مدير (Admin) في النظام"));
    return;
  }
  auto* confirm = new AppConfirmDialog(QStringLiteral("تأكيد الحذف"),
                                       QStringLiteral("هل أنت متأكد من حذف المستخدم \"%1\"؟\nهذا الإجراء سيمنعه من الدخول للنظام.")
                                           .arg(leftToRightIsolate(user.username)),
                                       QStringLiteral("حذف"), QStringLiteral("إلغاء"), true, this);
  confirm->setObjectName(QStringLiteral("user-delete-confirm"));
  QPointer<UsersScreen> self(this);
  // The dialog answers after this method has returned, when the reference may no longer be valid,
  // so the id is copied.
  const QString id = user.id;
  confirm->openModal(true, [self, confirm, id](std::optional<QVariant> answer) {
    // Comes before the early return so that the dialog is released on each outcome, including a
    // cancel.
    confirm->deleteLater();
    // Only an explicit true goes on to delete. A dismissed dialog gives no answer, and a value of
    // another type counts as a refusal.
    if (!self || !answer || answer->typeId() != QMetaType::Bool || !answer->toBool()) return;
    self->cubit_->deleteExistingUser(id).then(continuationContext(self), [self](bool done) {
      if (self && done) showSuccessMessage(self, QStringLiteral("تم حذف المستخدم بنجاح"));
    });
  });
}

// The list is reloaded only when the dialog answers true; cancelling leaves the state untouched.
void UsersScreen::openCreateDialog() {
  auto* dialog = new CreateUserDialog(*cubit_, this);
  QPointer<UsersScreen> self(this);
  dialog->openModal(false, [self, dialog](std::optional<QVariant> saved) {
    dialog->deleteLater();
    if (self && saved && saved->toBool()) (void)self->cubit_->loadUsers();
  });
}

// Opens the dialog only after the user's stored overrides have loaded, so it never starts from an
// unfilled set. The holder then stays in use for saving until the dialog closes. Without a factory
// for holders, editing does nothing.
void UsersScreen::openEditDialog(const User& user) {
  if (!grants_) return;
  // The callbacks below capture this pointer by value, which keeps the holder alive after this
  // method returns.
  std::shared_ptr<UserPermissionGrantsCubit> grants = grants_();
  QPointer<UsersScreen> self(this);
  grants->load(user.id).then(continuationContext(this), [self, grants, user](const Result<void>& loaded) {
    // The screen may be gone before the load ends. The holder is still closed, but nothing is
    // shown.
    if (!self) {
      grants->close();
      return;
    }
    // The load error goes to a message bar instead of the users state, so the table stays visible.
    if (loaded.isFailure()) {
      MessageBar::show(self, loaded.failure().message());
      grants->close();
      return;
    }
    const std::optional<QString> actor = self->signedInUser_ ? std::optional<QString>(self->signedInUser_->id)
                                                             : std::optional<QString>(QString());
    // Adapts the holder's result for the dialog: no value means saved, and a text is the reason it
    // failed. It captures the holder, the actor and the id by value because the dialog calls it
    // later.
    auto save = [grants, actor, id = user.id](const PermissionOverrideEdits& edits) {
      return grants->save(actor, edits, id).then([](const Result<void>& saved) -> std::optional<QString> {
        if (saved.isOk()) return std::nullopt;
        return saved.failure().message();
      });
    };
    // The state is read after the successful load, so the dialog starts from the overrides that
    // are stored.
    auto* dialog = new EditUserDialog(user, self->signedInUser_, grants->state(), save, *self->cubit_, self);
    dialog->openModal(false, [self, dialog, grants](std::optional<QVariant> saved) {
      // Closed only now because the save function handed to the dialog works through this holder.
      grants->close();
      dialog->deleteLater();
      // Also after an override-only save, which sends no account update.
      if (self && saved && saved->toBool()) (void)self->cubit_->loadUsers();
    });
  });
}

}  // namespace orvanta
