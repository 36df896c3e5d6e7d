#include "core/widgets/app_menu.h"

#include <QStyleOptionMenuItem>

namespace orvanta {

namespace {
constexpr char kDangerProperty[] = "orvantaDanger";
}

AppMenu::AppMenu(QWidget* parent) : QMenu(parent) { setLayoutDirection(Qt::RightToLeft); }

QAction* AppMenu::addDangerAction(const QString& text) {
  QAction* action = addAction(text);
  action->setProperty(kDangerProperty, true);
  return action;
}

bool AppMenu::isDanger(const QAction* action) { return action && action->property(kDangerProperty).toBool(); }

void AppMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  QMenu::initStyleOption(option, action);
  // A style sheet recolours an entry only through a state it can select: the danger entry is
  // marked as the "default" item, which the theme draws in the danger colour. No menu of the
  // program has a default action of its own.
  if (isDanger(action) && option->menuItemType == QStyleOptionMenuItem::Normal) {
    option->menuItemType = QStyleOptionMenuItem::DefaultItem;
  }
}

}  // namespace orvanta
