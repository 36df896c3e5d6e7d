#pragma once

#include <QMenu>

namespace orvanta {

// The kit's pop-up menu: right to left; a disabled entry is drawn grey, and an entry that destroys
// something ("حذف") is drawn in the danger colour while it is enabled, grey when it is not. The
// colours come from the theme's style sheet (QMenu::item:default / :disabled).
class AppMenu : public QMenu {
  Q_OBJECT

 public:
  explicit AppMenu(QWidget* parent = nullptr);

  QAction* addDangerAction(const QString& text);
  [[nodiscard]] static bool isDanger(const QAction* action);

 protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

}  // namespace orvanta
