#pragma once

#include "core/theme/app_icons.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;

namespace orvanta {

class AppText;
class FlowLayout;

struct PageHeaderOptions {
  QString title{};                       // required
  QString subtitle{};
  QWidget* subtitleContent = nullptr;  // shown instead of the subtitle text
  AppIcon icon{};
  QWidget* leading = nullptr;          // before everything else, e.g. a back button
  QList<QWidget*> actions{};
  QWidget* bottom = nullptr;           // under the header, after a divider
};

// The frame of a screen's top: leading control, icon, title (one line, a heading) with its
// subtitle, and the actions in wrapping rows at most 520 wide. Takes ownership of the widgets.
class PageHeader : public QWidget {
  Q_OBJECT

 public:
  explicit PageHeader(PageHeaderOptions options, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  void setSubtitle(const QString& subtitle);
  // The control before everything else (a back or menu button), or null.
  [[nodiscard]] QWidget* leading() const { return options_.leading; }
  // Puts `leading` at the header's start when it has none yet; takes ownership.
  void setLeading(QWidget* leading);
  [[nodiscard]] AppText* titleText() const { return title_; }
  [[nodiscard]] AppText* subtitleText() const { return subtitle_; }
  [[nodiscard]] QWidget* actionsArea() const { return actions_; }
  // Narrow screens: the actions leave the title's row and wrap in a group under it.
  void setActionsBelowTitle(bool below);
  [[nodiscard]] bool actionsBelowTitle() const { return actions_ && actions_->parentWidget() == this; }
  [[nodiscard]] FlowLayout* actionsLayout() const { return actionsLayout_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyMargins();
  PageHeaderOptions options_;
  QHBoxLayout* row_ = nullptr;
  QLayout* bottomLayout_ = nullptr;
  AppText* title_ = nullptr;
  AppText* subtitle_ = nullptr;
  QWidget* actions_ = nullptr;
  FlowLayout* actionsLayout_ = nullptr;
};

}  // namespace orvanta
