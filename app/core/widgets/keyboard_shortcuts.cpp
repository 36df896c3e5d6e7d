/*
 * Wraps a page in a widget that handles the function keys its focused descendants leave unhandled:
 * the keys in kRouteKeys call onNavigate for enabled routes, and F5 asks the search handle to
 * focus its field. Key events climb from the focused widget through its parents, so they arrive
 * here only while focus is on this widget or inside it. The first showEvent claims focus for that
 * reason, and keepFocusInside reclaims it when the window has no usable focus widget.
 */
#include "core/widgets/keyboard_shortcuts.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace orvanta {

namespace {

struct RouteKey {
  const char* route;
  int key;
  const char* label;
};

constexpr std::array<RouteKey, 3> kRouteKeys{{
    {"/sessions", Qt::Key_F2, "F2"},
    {"/pos", Qt::Key_F3, "F3"},
    {"/cafeteria", Qt::Key_F4, "F4"},
}};

}  // namespace

bool SearchFocusHandle::requestFocus() {
  if (!isAttached()) return false;
  field_->setFocus(Qt::ShortcutFocusReason);
  return true;
}

KeyboardShortcuts::KeyboardShortcuts(QWidget* child, std::function<void(const QString&)> onNavigate,
                                     QSet<QString> enabledRoutes, QWidget* parent)
    : QWidget(parent), child_(child), onNavigate_(std::move(onNavigate)), enabledRoutes_(std::move(enabledRoutes)),
      searchFocus_(new SearchFocusHandle(this)) {
  setObjectName(QStringLiteral("keyboard-shortcuts"));
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (child_) {
    child_->setParent(this);
    layout->addWidget(child_);
  }
}

void KeyboardShortcuts::setChild(QWidget* child) {
  // Setting the same child again has to stop here, or it would be scheduled for deletion and then
  // put back in the layout.
  if (child_ == child) return;
  if (child_) {
    layout()->removeWidget(child_);
    // Deferred, so a swap started from one of the old child's own event handlers does not destroy
    // it while it is running.
    child_->deleteLater();
  }
  child_ = child;
  if (child_) {
    child_->setParent(this);
    layout()->addWidget(child_);
    child_->show();
  }
}

void KeyboardShortcuts::setEnabledRoutes(QSet<QString> routes) { enabledRoutes_ = std::move(routes); }

void KeyboardShortcuts::keepFocusInside() {
  if (!isVisible()) return;
  const QWidget* focused = window()->focusWidget();
  // Focus on a visible widget elsewhere in the window is left alone, even outside this subtree.
  if (focused && focused != window() && focused->isVisible()) return;
  setFocus(Qt::OtherFocusReason);
}

SearchFocusHandle* KeyboardShortcuts::searchFocusOf(const QWidget* context) {
  for (const QWidget* w = context; w; w = w->parentWidget()) {
    if (auto* shortcuts = qobject_cast<const KeyboardShortcuts*>(w)) return shortcuts->searchFocus();
  }
  return nullptr;
}

QString KeyboardShortcuts::navigationTooltip(const QString& route, const QString& label) {
  for (const RouteKey& entry : kRouteKeys) {
    // The key is added whether or not the route is enabled: "/pos" with the label "X" gives "X
    // (F3)".
    if (route == QLatin1String(entry.route)) return label + QStringLiteral(" (") + QLatin1String(entry.label) + ')';
  }
  return label;
}

int KeyboardShortcuts::keyForRoute(const QString& route) {
  for (const RouteKey& entry : kRouteKeys) {
    if (route == QLatin1String(entry.route)) return entry.key;
  }
  return 0;
}

bool KeyboardShortcuts::isBackKey(const QKeyEvent& event) {
  return event.key() == Qt::Key_Back || (event.key() == Qt::Key_Left && event.modifiers() == Qt::AltModifier);
}

bool KeyboardShortcuts::isCloseKey(const QKeyEvent& event, const QWidget* focused) {
  if (event.key() != Qt::Key_Escape || (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  // Escape stays with a text or number field that has focus; a null `focused` counts as not
  // typing.
  const bool typing = qobject_cast<const QLineEdit*>(focused) || qobject_cast<const QAbstractSpinBox*>(focused) ||
                      qobject_cast<const QTextEdit*>(focused) || qobject_cast<const QPlainTextEdit*>(focused);
  return !typing;
}

void KeyboardShortcuts::keyPressEvent(QKeyEvent* event) {
  // Keypad and other modifier-like flags do not count; Shift, Control, Alt and Meta do.
  const Qt::KeyboardModifiers held =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (held == Qt::NoModifier) {
    for (const RouteKey& entry : kRouteKeys) {
      if (event->key() != entry.key) continue;
      const QString route = QLatin1String(entry.route);
      // The key of a disabled route goes on to the base class, which leaves it for the parent
      // widget.
      if (!enabledRoutes_.contains(route)) break;
      event->accept();
      // Holding the key down navigates once: repeats are accepted but make no further call.
      if (!event->isAutoRepeat() && onNavigate_) onNavigate_(route);
      return;
    }
    if (event->key() == Qt::Key_F5) {
      event->accept();
      if (!event->isAutoRepeat()) searchFocus_->requestFocus();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

void KeyboardShortcuts::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show claims focus; later ones leave it where it is.
  if (focusedOnce_) return;
  focusedOnce_ = true;
  QWidget* focused = window()->focusWidget();
  if (!focused || !isAncestorOf(focused)) setFocus(Qt::OtherFocusReason);
}

}  // namespace orvanta
