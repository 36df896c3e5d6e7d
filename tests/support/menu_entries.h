#pragma once

#include "core/widgets/app_menu.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include "support/screenshot.h"

namespace orvanta::testing {

// What a kit menu offered when it opened: every entry, the enabled ones and those drawn in the
// danger colour, in the menu's order.
struct MenuEntries {
  QStringList all;
  QStringList enabled;
  QStringList danger;
};

// Clicks `button`, reads the menu it opens (a screenshot named `screenshot` when given) and closes
// it.
inline MenuEntries menuOpenedBy(QAbstractButton* button, const QString& screenshot = {}) {
  MenuEntries seen;
  QTimer::singleShot(0, button, [&] {
    auto* menu = qobject_cast<AppMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      seen.all << action->text();
      if (action->isEnabled()) seen.enabled << action->text();
      if (AppMenu::isDanger(action)) seen.danger << action->text();
    }
    if (!screenshot.isEmpty()) saveScreenshot(menu, screenshot);
    menu->close();
  });
  QTest::mouseClick(button, Qt::LeftButton);
  return seen;
}

}  // namespace orvanta::testing
