/*
 * Drives the keyboard shortcut wrapper with synthetic key events and checks the routes it reports,
 * where focus lands and the tooltip text. A harness wraps a small page, records each navigation
 * callback in a list, and sends keys to the focused widget, so events reach the wrapper the way
 * typed ones would.
 */
#include "core/widgets/app_text_field.h"
#include "core/widgets/keyboard_shortcuts.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvanta {
namespace {

struct Harness {
  QStringList visited;
  QWidget* page = new QWidget();
  QLineEdit* other = new QLineEdit(page);
  // Declared after visited and page because members initialise in declaration order: the
  // constructor passes page in, and the callback appends to visited.
  KeyboardShortcuts shortcuts;
  explicit Harness(QSet<QString> routes)
      : shortcuts(page, [this](const QString& r) { visited << r; }, std::move(routes)) {
    new QVBoxLayout(page);
    page->layout()->addWidget(other);
    testing::showAndSettle(&shortcuts, QSize(400, 300));
    shortcuts.activateWindow();
  }
  // Delivery is synchronous, so results can be checked right after the call. With no focused
  // widget the event goes straight to the wrapper.
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &shortcuts;
    QApplication::sendEvent(target, &event);
  }
};

TEST(KeyboardShortcuts, FunctionKeysNavigateOnlyToEnabledRoutes) {
  Harness h({QStringLiteral("/sessions"), QStringLiteral("/pos")});
  // With a line edit focused, the function keys must still get past a text field to the wrapper.
  h.other->setFocus();
  h.press(Qt::Key_F2);
  h.press(Qt::Key_F3);
  h.press(Qt::Key_F4);  // "/cafeteria" not enabled
  EXPECT_EQ(h.visited, (QStringList{"/sessions", "/pos"}));
}

TEST(KeyboardShortcuts, HeldOrModifiedKeysDoNothing) {
  Harness h({QStringLiteral("/sessions")});
  h.press(Qt::Key_F2);
  // Five presses are sent, but only the first is neither an auto-repeat nor modified, so one visit
  // is recorded.
  h.press(Qt::Key_F2, Qt::NoModifier, true);
  h.press(Qt::Key_F2, Qt::NoModifier, true);
  h.press(Qt::Key_F2, Qt::ShiftModifier);
  h.press(Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(h.visited, QStringList{"/sessions"});
}

TEST(KeyboardShortcuts, TakesTheFocusWhenFirstShown) {
  Harness h({});
  // Focus may rest on the wrapper itself or on a widget inside it; both let key presses reach it.
  EXPECT_TRUE(h.shortcuts.hasFocus() || h.shortcuts.isAncestorOf(QApplication::focusWidget()));
}

TEST(KeyboardShortcuts, F5FocusesTheAttachedSearchField) {
  Harness h({});
  h.press(Qt::Key_F5);  // nothing attached: nothing happens
  EXPECT_FALSE(h.other->hasFocus());
  auto* search = new QLineEdit(h.page);
  h.page->layout()->addWidget(search);
  search->show();
  SearchFocusHandle* handle = KeyboardShortcuts::searchFocusOf(search);
  // Fatal on mismatch, because the handle is dereferenced next.
  ASSERT_EQ(handle, h.shortcuts.searchFocus());
  handle->attach(search);
  h.other->setFocus();
  h.press(Qt::Key_F5);
  EXPECT_TRUE(search->hasFocus());
  // Deleting the field must detach the handle by itself, leaving no dangling pointer for a later
  // F5.
  delete search;
  EXPECT_FALSE(handle->isAttached());
  EXPECT_EQ(KeyboardShortcuts::searchFocusOf(new QWidget()), nullptr);
}

TEST(KeyboardShortcuts, NavigationTooltips) {
  EXPECT_EQ(KeyboardShortcuts::navigationTooltip(QStringLiteral("/pos"), QStringLiteral("نقطة البيع")),
            QStringLiteral("نقطة البيع (F3)"));
  EXPECT_EQ(KeyboardShortcuts::navigationTooltip(QStringLiteral("/sessions"), QStringLiteral("الجلسات")),
            QStringLiteral("الجلسات (F2)"));
  // A route without a function key keeps its bare title, with no bracketed suffix.
  EXPECT_EQ(KeyboardShortcuts::navigationTooltip(QStringLiteral("/reports"), QStringLiteral("التقارير")),
            QStringLiteral("التقارير"));
}

}  // namespace
}  // namespace orvanta
