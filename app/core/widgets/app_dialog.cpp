#include "core/widgets/app_dialog.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/layout_helpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <vector>

namespace orvanta {

int dialogWidth(AppDialogSize size) {
  switch (size) {
    case AppDialogSize::sm: return 420;
    case AppDialogSize::md: return 560;
    case AppDialogSize::lg: return 760;
  }
  return 560;
}

namespace {

// Whether `widget` is inside `base`'s window or inside a window that stands on it.
bool dialogStandsOn(const QWidget* widget, const QWidget* base) {
  if (!widget || !base) return false;
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (w->window() == base) return true;
  }
  return false;
}

// Keeps an open dialog centred on the program's window it stands on when that window is resized
// or moved under it (the dialog is a window of its own and would stay where it was put).
class WindowFollower : public QObject {
 public:
  static void follow(AppDialog* dialog, QWidget* window) {
    // Found by name: the class has no meta-object of its own to be found by.
    auto* follower = static_cast<WindowFollower*>(
        dialog->findChild<QObject*>(QString::fromLatin1(kObjectName), Qt::FindDirectChildrenOnly));
    if (!follower) follower = new WindowFollower(dialog);
    if (follower->window_ == window) return;
    if (follower->window_) follower->window_->removeEventFilter(follower);
    follower->window_ = window;
    if (window) window->installEventFilter(follower);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move) && !queued_) {
      queued_ = true;
      QMetaObject::invokeMethod(this, [this] {
        queued_ = false;
        auto* dialog = static_cast<AppDialog*>(parent());
        if (dialog->isVisible()) dialog->placeOver(dialog->parentWidget() ? dialog->parentWidget() : window_.data());
      }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  explicit WindowFollower(AppDialog* dialog) : QObject(dialog) { setObjectName(QString::fromLatin1(kObjectName)); }
  static constexpr const char* kObjectName = "app-dialog-window-follower";
  QPointer<QWidget> window_;
  bool queued_ = false;
};

}  // namespace

// Holds input back from every window but the top-most open dialog, the way a modal barrier
// does, and turns a press outside into a dismissal when allowed. A QDialog's own modality
// would drop those presses before anyone could see them.
class AppDialog::Barrier : public QObject {
 public:
  Barrier(AppDialog* dialog, bool dismissible) : dialog_(dialog), dismissible_(dismissible) {
    stack().push_back(this);
    qApp->installEventFilter(this);
  }
  ~Barrier() override {
    auto& s = stack();
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (stack().empty() || stack().back() != this) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
      case QEvent::ContextMenu:
        break;
      default:
        return false;
    }
    QWidget* widget = qobject_cast<QWidget*>(watched);
    if (!widget) {
      if (event->type() != QEvent::Shortcut) return false;
      widget = qobject_cast<QWidget*>(watched->parent());
      if (!widget) return false;
    }
    if (belongsToDialog(widget)) {
      // A key goes first to the focused widget, then up its parents to the dialog.
      if (event->type() == QEvent::KeyPress && widget == QApplication::focusWidget()) dialog_->keyOrigin_ = widget;
      return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
      if (dismissible_) QMetaObject::invokeMethod(dialog_, [d = QPointer<AppDialog>(dialog_)] {
          if (d) d->dismiss();
        }, Qt::QueuedConnection);
      else dialog_->activateWindow();
    }
    return true;
  }

 private:
  bool belongsToDialog(QWidget* widget) const {
    QWidget* window = widget->window();
    if (window == dialog_) return true;
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip) return true;
    // A window Qt itself holds modal (a file dialog in its own loop) stands above every dialog
    // of ours and blocks the rest by itself; holding its input back would hang the program.
    // One beneath this dialog (a profile this dialog stands on) stays held back.
    if (QWidget* modal = QApplication::activeModalWidget();
        modal && !dialogStandsOn(dialog_, modal) && dialogStandsOn(window, modal)) {
      return true;
    }
    return dialogStandsOn(window, dialog_);
  }

 public:
  static std::vector<Barrier*>& stack() {
    static std::vector<Barrier*> barriers;
    return barriers;
  }
  [[nodiscard]] AppDialog* dialog() const { return dialog_; }

 private:
  AppDialog* dialog_;
  bool dismissible_;
};

AppDialog::AppDialog(const QString& title, QWidget* content, AppDialogSize size, QWidget* parent)
    : QDialog(hostFor(parent), Qt::Dialog | Qt::FramelessWindowHint), size_(size), content_(content) {
  setObjectName(QStringLiteral("app-dialog"));
  opener_ = parent;
  // The opener gone (its screen replaced, the user signed out), the dialog goes with it.
  if (parent && parent != parentWidget()) {
    connect(parent, &QObject::destroyed, this, [this] {
      // The opener is being taken down and is no longer the object its answer was meant for.
      disconnect(answer_);
      dismiss();
      deleteLater();
    });
  }
  // Standing on another dialog, it closes with it.
  if (auto* host = qobject_cast<AppDialog*>(parentWidget())) {
    connect(host, &AppDialog::closedWith, this, [this] {
      if (barrier_) dismiss();
    });
  }
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_DeleteOnClose, false);
  if (parent) setLayoutDirection(parent->layoutDirection());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(20, 14, 12, 12);
  headerRow->setSpacing(8);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  title_ = new AppText(title, AppTextStyles::sectionTitle(), header);
  title_->setObjectName(QStringLiteral("app-dialog-title"));
  title_->setMaxLines(2);
  title_->setHeading(true);
  titles->addWidget(title_);
  subtitle_ = new AppText(QString(), AppTextStyles::captionMuted(), header);
  subtitle_->setVisible(false);
  titles->addWidget(subtitle_);
  headerRow->addLayout(titles, 1);
  closeButton_ = new AppIconButton(AppIcons::close, QStringLiteral("إغلاق"), header, 20);
  closeButton_->setObjectName(QStringLiteral("app-dialog-close"));
  headerRow->addWidget(closeButton_, 0, Qt::AlignTop);
  connect(closeButton_, &QAbstractButton::clicked, this, [this] {
    if (onClose_) onClose_();
    else dismiss();
  });
  column->addWidget(header);
  column->addWidget(makeDivider(this));

  auto* scroll = new QScrollArea(this);
  scroll_ = scroll;
  scroll->setObjectName(QStringLiteral("app-dialog-scroll"));
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget(scroll);
  auto* innerLayout = new QVBoxLayout(inner);
  innerLayout->setContentsMargins(20, 20, 20, 20);
  innerLayout->addWidget(content_);
  innerLayout->addStretch(1);
  scroll->setWidget(inner);
  inner->installEventFilter(this);
  column->addWidget(scroll, 1);

  actionsDivider_ = makeDivider(this);
  actionsDivider_->setVisible(false);
  column->addWidget(actionsDivider_);
  actionsBox_ = new QWidget(this);
  actionsBox_->setObjectName(QStringLiteral("app-dialog-actions"));
  actionsLayout_ = new FlowLayout(actionsBox_, 8, FlowLayout::RowAlignment::start);
  actionsLayout_->setContentsMargins(20, 12, 20, 12);
  actionsBox_->setVisible(false);
  column->addWidget(actionsBox_);
  setFixedWidth(dialogWidth(size_));
}

void AppDialog::setTopAccessory(QWidget* widget) {
  widget->setParent(this);
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, widget);
}

void AppDialog::setBottomSheet(bool bottomSheet) {
  bottomSheet_ = bottomSheet;
  if (bottomSheet_) setMask(QRegion(sheetOutline(QRectF(rect())).toFillPolygon().toPolygon()));
  else clearMask();
  if (isVisible()) placeOver(placedOver_);
  update();
}

AppDialog::~AppDialog() { delete barrier_; }

AppDialog* AppDialog::topMost() {
  const auto& barriers = Barrier::stack();
  return barriers.empty() ? nullptr : barriers.back()->dialog();
}

QWidget* AppDialog::hostFor(QWidget* context) {
  // The highest of our top-most dialog and the window Qt holds modal (a full-screen profile).
  QWidget* highest = topMost();
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && (!highest || !dialogStandsOn(highest, modal))) highest = modal;
  QWidget* host = context ? context->window() : nullptr;
  if (highest && !dialogStandsOn(host, highest)) host = highest;
  return host;
}

void AppDialog::closeAll() {
  // Menus and Qt's own modal windows first: they stand above every dialog of ours.
  for (int guard = 0; guard < 32; ++guard) {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) break;
    popup->close();
    if (QApplication::activePopupWidget() == popup) popup->hide();
  }
  for (int guard = 0; guard < 32; ++guard) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) break;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    else modal->close();
    if (QApplication::activeModalWidget() == modal) modal->hide();
  }
  // Forced: a busy dialog's own close handling would refuse.
  auto& barriers = Barrier::stack();
  while (!barriers.empty()) {
    Barrier* top = barriers.back();
    top->dialog()->dismiss();
    if (!barriers.empty() && barriers.back() == top) {
      barriers.pop_back();
    }
  }
}

void AppDialog::setSubtitle(const QString& subtitle) {
  subtitle_->setText(subtitle);
  subtitle_->setVisible(!subtitle.isEmpty());
}

void AppDialog::setActions(const QList<QWidget*>& actions) {
  while (QLayoutItem* item = actionsLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  actions_.clear();
  for (QWidget* action : actions) {
    actionsLayout_->addWidget(action);
    actions_.append(action);
  }
  actionsBox_->setVisible(!actions.isEmpty());
  actionsDivider_->setVisible(!actions.isEmpty());
}

void AppDialog::setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

void AppDialog::finish(std::optional<QVariant> value) {
  if (finished_) return;
  finished_ = true;
  result_ = std::move(value);
  delete barrier_;
  barrier_ = nullptr;
  QDialog::done(result_ ? QDialog::Accepted : QDialog::Rejected);
  returnFocus();
  emit closedWith(result_);
}

void AppDialog::returnFocus() {
  // Back to what had the focus before, or to the nearest focusable holder of the opener, so the
  // window's keys (F2, F3, F4) answer again without a click.
  QWidget* target = focusBefore_;
  if (target && (!target->isVisible() || target->window() == this)) target = nullptr;
  for (QWidget* w = opener_; !target && w; w = w->parentWidget()) {
    if (w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) target = w;
  }
  if (!target) target = parentWidget();
  if (!target || !target->isVisible()) return;
  target->window()->activateWindow();
  target->setFocus(Qt::OtherFocusReason);
}

void AppDialog::closeWith(const QVariant& value) { finish(value); }
void AppDialog::dismiss() { finish(std::nullopt); }

void AppDialog::reject() {
  // Escape and the window manager's close both come here: the back action.
  if (onClose_) onClose_();
  else dismiss();
}

void AppDialog::closeEvent(QCloseEvent* event) {
  if (!finished_) {
    event->ignore();
    reject();
    return;
  }
  QDialog::closeEvent(event);
}

void AppDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  if (pressEnterAction(event)) return;
  QDialog::keyPressEvent(event);
}

AppButton* AppDialog::enterAction() const {
  if (actions_.size() < 2) return nullptr;
  for (const QPointer<QWidget>& action : actions_) {
    auto* button = qobject_cast<AppButton*>(action.data());
    if (!button || button->kind() != ButtonKind::filled) continue;
    return button->isDestructive() ? nullptr : button;
  }
  return nullptr;
}

bool AppDialog::pressEnterAction(QKeyEvent* event) {
  const QWidget* origin = keyOrigin_;
  keyOrigin_ = nullptr;
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
  if (!enter || held != Qt::NoModifier) return false;
  // Only from the field the key was typed in: one whose own Enter moved the focus on is not it.
  auto* edit = qobject_cast<const QLineEdit*>(origin);
  if (!edit || edit != focusWidget() || !isAncestorOf(edit)) return false;
  const AppTextField* field = nullptr;
  for (QWidget* up = edit->parentWidget(); up && up != this && !field; up = up->parentWidget()) {
    field = qobject_cast<const AppTextField*>(up);
  }
  if (!field || field->lineEdit() != edit || field->handlesEnter()) return false;
  AppButton* confirm = enterAction();
  if (!confirm) return false;
  event->accept();
  // A held key presses once; a disabled (invalid, busy) confirmation is not pressed at all.
  if (!event->isAutoRepeat() && !finished_ && confirm->isVisible() && confirm->isEnabled()) confirm->click();
  return true;
}

void AppDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!bottomSheet_) {
    painter.fillRect(rect(), AppColors::surface);
    painter.setPen(AppColors::hairline);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    return;
  }
  // Rounded top corners (the mask cuts them off); the bottom edge lies on the window's.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(AppColors::hairline);
  painter.setBrush(AppColors::surface);
  painter.drawPath(sheetOutline(QRectF(rect()).adjusted(0.5, 0.5, -0.5, 0)));
}

QPainterPath AppDialog::sheetOutline(const QRectF& r) {
  constexpr qreal radius = 14;
  QPainterPath path;
  path.moveTo(r.left(), r.bottom() + 1);
  path.lineTo(r.left(), r.top() + radius);
  path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
  path.lineTo(r.right() - radius, r.top());
  path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
  path.lineTo(r.right(), r.bottom() + 1);
  path.closeSubpath();
  return path;
}

void AppDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (bottomSheet_) setMask(QRegion(sheetOutline(QRectF(rect())).toFillPolygon().toPolygon()));
  else clearMask();
}

bool AppDialog::eventFilter(QObject* watched, QEvent* event) {
  // Content that grows (an error line appears) grows the dialog, within the window.
  if (event->type() == QEvent::LayoutRequest && scroll_ && watched == scroll_->widget() && isVisible() && !placing_) {
    QMetaObject::invokeMethod(this, [this] {
      if (isVisible()) placeOver(placedOver_);
    }, Qt::QueuedConnection);
  }
  return QDialog::eventFilter(watched, event);
}

void AppDialog::placeOver(const QWidget* window) {
  placing_ = true;
  placedOver_ = window;
  // Over a dialog it keeps its own full size: the area is the program's window beneath.
  const QWidget* root = window ? window->window() : nullptr;
  while (root && qobject_cast<const QDialog*>(root) && root->parentWidget()) root = root->parentWidget()->window();
  WindowFollower::follow(this, const_cast<QWidget*>(root));
  QRect area;
  if (root) area = root->geometry();
  else if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
  else area = QRect(0, 0, 1280, 800);
  const int width = qMax(120, qMin(dialogWidth(size_), area.width() - 48));
  setFixedWidth(width);
  // The scroll area asks for little; the dialog is as tall as its content needs, within the window.
  // Measured as it will be drawn: polished (the style sheet's fonts; placing comes before the first
  // show) and at the width the content really gets, inside the dialog's border and the scroll
  // area's frame. Measured at the dialog's own width, a line that only just fits there wraps once
  // shown, and the content scrolls.
  ensurePolished();
  QWidget* inner = scroll_->widget();
  const QMargins border = layout()->contentsMargins();
  const int innerWidth = width - border.left() - border.right() - 2 * scroll_->frameWidth();
  const int innerHeight = inner->hasHeightForWidth() ? inner->heightForWidth(innerWidth) : inner->sizeHint().height();
  const int wanted = layout()->sizeHint().height() - scroll_->sizeHint().height() + innerHeight + 2;
  const int height = qMax(120, qMin(wanted, area.height() - 48));
  resize(width, height);
  const int top = bottomSheet_ ? area.bottom() + 1 - height : area.y() + (area.height() - height) / 2;
  move(area.x() + (area.width() - width) / 2, top);
  placing_ = false;
}

void AppDialog::openModal(bool barrierDismissible, std::function<void(std::optional<QVariant>)> done) {
  placeOver(parentWidget());
  focusBefore_ = QApplication::focusWidget();
  barrier_ = new Barrier(this, barrierDismissible);
  if (done) {
    answer_ = connect(this, &AppDialog::closedWith, this, [done](std::optional<QVariant> v) { done(std::move(v)); });
  }
  show();
  raise();
  activateWindow();
  // Start in the first input, or on the dialog itself, so no button wears the focus ring.
  if (auto* input = content_->findChild<QLineEdit*>()) input->setFocus(Qt::OtherFocusReason);
  else setFocus(Qt::OtherFocusReason);
}

std::optional<QVariant> showAppDialog(QWidget* context, const std::function<AppDialog*(QWidget*)>& builder,
                                      bool barrierDismissible) {
  QPointer<AppDialog> dialog = builder(context ? context : AppDialog::hostFor(nullptr));
  if (!dialog) return std::nullopt;
  QEventLoop loop;
  std::optional<QVariant> result;
  QObject::connect(dialog, &AppDialog::closedWith, &loop, [&](std::optional<QVariant> v) {
    result = std::move(v);
    loop.quit();
  });
  dialog->openModal(barrierDismissible);
  if (dialog && dialog->isVisible()) loop.exec();
  if (dialog) dialog->deleteLater();
  return result;
}

AppConfirmDialog::AppConfirmDialog(const QString& title, const QString& message, const QString& confirmLabel,
                                   const QString& cancelLabel, bool destructive, QWidget* parent)
    : AppDialog(title, new AppText(message, AppTextStyles::body()), AppDialogSize::sm, parent) {
  static_cast<AppText*>(content())->setMaxLines(0);
  auto* confirm = new AppButton(confirmLabel, ButtonKind::filled);
  confirm->setObjectName(QStringLiteral("app-confirm-confirm"));
  confirm->setDestructive(destructive);
  auto* cancel = new AppButton(cancelLabel, ButtonKind::outlined);
  cancel->setObjectName(QStringLiteral("app-confirm-cancel"));
  connect(confirm, &QAbstractButton::clicked, this, [this] { closeWith(true); });
  connect(cancel, &QAbstractButton::clicked, this, [this] { closeWith(false); });
  setActions({confirm, cancel});
  setOnClose([this] { closeWith(false); });
  // Enter answers: the button that has the focus, else the confirmation.
  for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* enter = new QShortcut(QKeySequence(key), this);
    enter->setContext(Qt::WindowShortcut);
    connect(enter, &QShortcut::activated, this, [this, confirm] {
      if (auto* focused = qobject_cast<AppButton*>(focusWidget()); focused && focused->isEnabled()) focused->click();
      else confirm->click();
    });
  }
}

bool AppConfirmDialog::confirmed() const {
  const auto& value = resultValue();
  return value.has_value() && value->typeId() == QMetaType::Bool && value->toBool();
}

bool showAppConfirmDialog(QWidget* context, const QString& title, const QString& message,
                          const QString& confirmLabel, bool destructive) {
  const auto result = showAppDialog(context, [&](QWidget* parent) {
    return new AppConfirmDialog(title, message, confirmLabel, QStringLiteral("إلغاء"), destructive, parent);
  });
  return result.has_value() && result->typeId() == QMetaType::Bool && result->toBool();
}

}  // namespace orvanta
