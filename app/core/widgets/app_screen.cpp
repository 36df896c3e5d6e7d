/*
 * Runs the life of a working screen: header and body share one column, and start() draws once
 * before any first load. After that, states from followed holders and changes of width step
 * trigger redraws. Resizes before start() are ignored, so render() is not called on a screen still
 * being set up.
 */
#include "core/widgets/app_screen.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/app_button.h"

#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

AppScreen::AppScreen(const QString& key, QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
  setObjectName(key);
  setLayoutDirection(Qt::RightToLeft);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
}

AppScreen::~AppScreen() {
  // Nothing the holders publish from here on reaches a screen that is half gone.
  for (Followed& followed : holders_) {
    // The derived class is already destroyed here, so a state published by close() must not reach
    // the pure virtual render().
    if (followed.holder) disconnect(followed.holder, nullptr, this, nullptr);
    followed.close();
  }
}

void AppScreen::fillWithCanvas() {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, AppColors::canvas);
  setPalette(palette);
}

PageHeader* AppScreen::setHeader(PageHeaderOptions options) {
  header_ = new PageHeader(std::move(options), this);
  column_->insertWidget(0, header_);
  return header_;
}

AppIconButton* AppScreen::refreshAction(const QString& key, std::function<void()> refresh) {
  auto* button = new AppIconButton(AppIcons::refresh, QStringLiteral("تحديث"));
  button->setObjectName(key);
  connect(button, &QAbstractButton::clicked, this, [refresh = std::move(refresh)] { refresh(); });
  return button;
}

void AppScreen::setBody(QWidget* body, int stretch) {
  // Passing the current body again must not delete it.
  if (body_ && body_ != body) {
    column_->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  body_ = body;
  body_->setParent(this);
  column_->addWidget(body_, stretch);
}

void AppScreen::switchByWidth(std::vector<int> steps, std::function<void()> onChange) {
  steps_ = std::move(steps);
  onStepChange_ = std::move(onChange);
}

// Counts the steps at or below `width`, which needs them ascending: with {760, 1100}, 759 gives 0,
// 760 gives 1 and 1100 gives 2.
int AppScreen::stepOf(int width) const {
  return int(std::upper_bound(steps_.begin(), steps_.end(), width) - steps_.begin());
}

void AppScreen::start(std::function<void()> firstLoad, FirstLoad when) {
  started_ = true;
  render();
  if (!firstLoad) return;
  if (when == FirstLoad::now) {
    firstLoad();
  } else {
    // With the screen as context, the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, std::move(firstLoad));
  }
}

void AppScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!started_ || steps_.empty()) return;
  const int step = stepOf(width());
  if (step == widthStep_) return;
  // Stored before the redraw, which reads widthStep() to choose its layout.
  widthStep_ = step;
  if (onStepChange_) {
    onStepChange_();
  } else {
    render();
  }
}

}  // namespace orvanta
