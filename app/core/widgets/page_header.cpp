/*
 * Lays out the top of a page and supplies the hairline divider it uses. An outer vertical layout
 * holds the title row first, then, when they are moved there, the actions, and last the divider
 * and bottom area. The title row runs leading control, icon, title column, actions, and the column
 * takes the width left over. The setters change this arrangement in place after construction, and
 * applyMargins() has to run again whenever the leading control or the layout direction changes.
 */
#include "core/widgets/page_header.h"

#include "core/theme/app_colors.h"
#include "core/widgets/app_text.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/layout_helpers.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

QWidget* makeDivider(QWidget* parent, Qt::Orientation orientation) {
  auto* line = new QFrame(parent);
  line->setObjectName(QStringLiteral("divider"));
  line->setFrameShape(QFrame::NoFrame);
  // A plain child widget does not fill its own background; with this on, the Window colour set
  // below becomes the line.
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, AppColors::hairline);
  line->setPalette(p);
  if (orientation == Qt::Horizontal) {
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    line->setFixedWidth(1);
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }
  return line;
}


PageHeader::PageHeader(PageHeaderOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("page-header"));
  // Maximum keeps the header from growing past its hint, so spare height goes to the page's
  // content.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* header = new QWidget(this);
  row_ = new QHBoxLayout(header);
  row_->setSpacing(0);
  if (options_.leading) {
    row_->addWidget(options_.leading, 0, Qt::AlignVCenter);
    row_->addSpacing(4);
  }
  if (!options_.icon.isNull()) {
    row_->addWidget(new AppIconView(options_.icon, 22, AppColors::textSecondary, header), 0, Qt::AlignVCenter);
    row_->addSpacing(8);
  }
  auto* column = new QVBoxLayout();
  column->setSpacing(4);
  column->setContentsMargins(0, 0, 0, 0);
  title_ = new AppText(options_.title, AppTextStyles::pageTitle(), header);
  title_->setObjectName(QStringLiteral("page-header-title"));
  title_->setHeading(true);
  // Ignored lets the title shrink below its text width, so a long title does not widen the page.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  column->addWidget(title_);
  // With custom content subtitle_ stays null, and setSubtitle then does nothing.
  if (options_.subtitleContent) {
    options_.subtitleContent->setParent(header);
    options_.subtitleContent->setFont(AppTextStyles::captionMuted().font());
    column->addWidget(options_.subtitleContent);
  } else {
    // Always there, hidden while empty, so a count set later (setSubtitle) shows.
    subtitle_ = new AppText(options_.subtitle, AppTextStyles::captionMuted(), header);
    subtitle_->setObjectName(QStringLiteral("page-header-subtitle"));
    subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    subtitle_->setVisible(!options_.subtitle.isEmpty());
    column->addWidget(subtitle_);
  }
  row_->addLayout(column, 1);
  // Without actions actions_ stays null, which setActionsBelowTitle checks for.
  if (!options_.actions.isEmpty()) {
    row_->addSpacing(12);
    actions_ = new QWidget(header);
    actions_->setObjectName(QStringLiteral("page-header-actions"));
    actionsLayout_ = new FlowLayout(actions_, 8, FlowLayout::RowAlignment::center);
    actionsLayout_->setMaximumWidth(520);
    for (QWidget* action : options_.actions) actionsLayout_->addWidget(action);
    actions_->setMaximumWidth(520);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height depends on how many rows the actions wrap into, so layouts must ask for it at a
    // given width.
    policy.setHeightForWidth(true);
    actions_->setSizePolicy(policy);
    row_->addWidget(actions_, 0, Qt::AlignVCenter);
  }
  outer->addWidget(header);

  if (options_.bottom) {
    outer->addWidget(makeDivider(this));
    auto* bottomBox = new QWidget(this);
    auto* bottomLayout = new QVBoxLayout(bottomBox);
    bottomLayout->setContentsMargins(20, 8, 20, 8);
    bottomLayout->addWidget(options_.bottom);
    bottomLayout_ = bottomLayout;
    outer->addWidget(bottomBox);
  }
  applyMargins();
}

void PageHeader::applyMargins() {
  // A leading control narrows the first margin from 20 to 8.
  setDirectionalMargins(row_, this, options_.leading ? 8 : 20, 16, 20, 12);
}

void PageHeader::setTitle(const QString& title) { title_->setText(title); }

void PageHeader::setLeading(QWidget* leading) {
  // Only the first control is taken; a later one is left untouched with its caller.
  if (options_.leading || !leading) return;
  options_.leading = leading;
  leading->setParent(row_->parentWidget());
  // The spacing goes in first and the widget then pushes it along, giving control, 4 pixels, icon
  // or title.
  row_->insertSpacing(0, 4);
  row_->insertWidget(0, leading, 0, Qt::AlignVCenter);
  // setParent() hides a widget, so it has to be shown again.
  leading->show();
  // Must follow the assignment to options_.leading, which applyMargins() reads.
  applyMargins();
}

void PageHeader::setActionsBelowTitle(bool below) {
  // actionsBelowTitle() looks at the parent of actions_, so the setParent() calls below are what
  // switch the state.
  if (!actions_ || below == actionsBelowTitle()) return;
  if (below) {
    row_->removeWidget(actions_);
    actions_->setParent(this);
    actions_->setContentsMargins(0, 8, 0, 0);
    // Index 0 is the title row, so 1 places the actions directly under it and above the divider
    // and bottom area. The cast relies on the constructor's QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, actions_);
  } else {
    layout()->removeWidget(actions_);
    actions_->setParent(row_->parentWidget());
    actions_->setContentsMargins(0, 0, 0, 0);
    // The 12 pixels of spacing from the constructor never left the row, so appending puts the
    // actions after them again.
    row_->addWidget(actions_, 0, Qt::AlignVCenter);
  }
  actions_->show();
  // Wrapped under the title the actions may take several rows: the header is then as tall as
  // they need at its width, not capped at its one-row height.
  QSizePolicy policy(QSizePolicy::Preferred, below ? QSizePolicy::Preferred : QSizePolicy::Maximum);
  policy.setHeightForWidth(below);
  setSizePolicy(policy);
}

void PageHeader::setSubtitle(const QString& subtitle) {
  if (!subtitle_) return;
  subtitle_->setText(subtitle);
  subtitle_->setVisible(!subtitle.isEmpty());
}

void PageHeader::changeEvent(QEvent* event) {
  // The margins were set for the old direction and do not follow a change by themselves.
  if (event->type() == QEvent::LayoutDirectionChange) applyMargins();
  QWidget::changeEvent(event);
}

}  // namespace orvanta
