/*
 * Draws a searchable customer list whose results area switches between rows, a loading indicator
 * and an empty state, with a failure line above it and an overdue panel that can take its place.
 * Setters push state in and the handlers carry user actions out; the search text is only passed
 * on, not applied to the rows here. setRows keeps an immutable snapshot, showRows gives it to the
 * list model with the current arrangement, and rowOf turns one entry into a row when the model
 * asks. A resize across the breakpoint runs showRows again, while refreshBody picks the visible
 * page.
 */
#include "features/customers/presentation/widgets/customers_list_view.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/page_header.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

constexpr AppIcon kPersonSearch{0xf106};
constexpr int kIconBox = 32;
constexpr int kNarrowBlock = 156;
constexpr int kPhoneGap = 4;
// The person icon's box is as tall as a name over its phone, so every row is 51 high (52 with its
// divider) with or without a phone.
constexpr int kTextsHeight = 37;
// Added above and below the 37 of the texts: 7 + 37 + 7 = 51.
constexpr int kRowPadding = 7;

// A missing phone and one of only spaces both give an empty string, so the layout treats them
// alike.
QString phoneText(const CustomerListViewData& row) { return row.phone ? row.phone->trimmed() : QString(); }

ListPart iconButton(const QString& key, AppIcon icon, const QString& toolTip) {
  return ListPart::button(key, icon, toolTip, 20, kIconBox);
}

}  // namespace

CustomersListView::CustomersListView(const QString& initialQuery, Handlers handlers, QWidget* parent)
    : QWidget(parent), handlers_(std::move(handlers)) {
  setObjectName(QStringLiteral("customers-list-view"));
  setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);

  PageHeaderOptions header;
  header.title = QStringLiteral("العملاء");
  header.icon = AppIcons::peopleAlt;
  if (handlers_.onCreate) {
    auto* create = new ActionPill(QStringLiteral("عميل جديد"), handlers_.onCreate, AppIcons::add);
    create->setObjectName(QStringLiteral("customers-create"));
    header.actions = {create};
  }
  header_ = new PageHeader(header);
  layout->addWidget(header_);

  search_ = new AppTextField(QStringLiteral("customers-search"), QStringLiteral("بحث بالاسم أو الهاتف"));
  search_->addLeading(new AppIconView(AppIcons::search, 20, AppColors::textMuted));
  search_->setText(initialQuery);
  connect(search_, &AppTextField::textEdited, this, [this](const QString& text) {
    if (handlers_.onSearch) handlers_.onSearch(text);
  });
  overdueChip_ = new AppChoiceChip(QStringLiteral("المتأخرون"));
  overdueChip_->setObjectName(QStringLiteral("overdue-filter"));
  overdueChip_->hide();
  connect(overdueChip_, &QAbstractButton::clicked, this, [this] {
    // Only asks for the opposite state; overdue_ and the chip change when the owner answers
    // through setOverdueFilter.
    if (overdue_ && overdue_->onToggle) overdue_->onToggle(!overdue_->active);
  });
  auto* searchRow = new QHBoxLayout;
  searchRow->setSpacing(8);
  searchRow->addWidget(search_, 1);
  searchRow->addWidget(overdueChip_, 0, Qt::AlignVCenter);
  layout->addLayout(searchRow);

  failureBox_ = new QWidget;
  failureBox_->setObjectName(QStringLiteral("customers-failure"));
  failureBox_->setLayout(new QVBoxLayout);
  failureBox_->layout()->setContentsMargins(0, 0, 0, 0);
  failureBox_->hide();
  layout->addWidget(failureBox_);

  body_ = new QStackedWidget;
  // Starts as an empty vector, not a null pointer, because rows(), setRows and refreshBody
  // dereference it unchecked.
  rows_ = std::make_shared<const std::vector<CustomerListViewData>>();
  model_ = new DenseListModel(this);
  rowsView_ = new DenseListView(DenseListView::Sizing::fill);
  rowsView_->setObjectName(QStringLiteral("customers-rows"));
  rowsView_->setModel(model_);
  // Width is measured on the viewport, so its resizes are the ones to watch. rows_, model_ and
  // rowsView_ are set before this, as the filter can reach all three.
  rowsView_->viewport()->installEventFilter(this);
  // The key compared here is the bare prefix, without the customer's id. The row number is checked
  // against the current rows_ before it serves as an index.
  connect(rowsView_, &DenseListView::partActivated, this, [this](int row, const QString&, const QString& key) {
    if (key == QLatin1String("customer-menu-") && row >= 0 && static_cast<size_t>(row) < rows_->size()) {
      openRowMenu(row, (*rows_)[static_cast<size_t>(row)]);
    }
  });
  loading_ = new LoadingIndicator;
  empty_ = new EmptyState(kPersonSearch, QStringLiteral("جرّب جزءاً من الاسم أو رقم الهاتف، أو أضف عميلاً جديداً."),
                          QStringLiteral("لا يوجد عملاء مطابقون"));
  empty_->setObjectName(QStringLiteral("customers-empty"));
  body_->addWidget(rowsView_);
  body_->addWidget(loading_);
  body_->addWidget(empty_);
  auto* panel = new CompactCard(body_, QStringLiteral("نتائج البحث"), {4, 12, 4, 4});
  panel->setObjectName(QStringLiteral("customers-results"));
  panel_ = nullptr;
  results_ = panel;
  layout->addWidget(panel, 1);
  overdueHost_ = new QWidget;
  overdueHost_->setLayout(new QVBoxLayout);
  overdueHost_->layout()->setContentsMargins(0, 0, 0, 0);
  overdueHost_->hide();
  // Has the same stretch as the results card; setOverdueFilter shows one of the two at a time, and
  // that one takes the remaining height.
  layout->addWidget(overdueHost_, 1);
  refreshBody();
}

void CustomersListView::setQuery(const QString& query) {
  // Leaves the cursor where it is when the owner sends back the text just typed.
  if (query == search_->text()) return;
  search_->setText(query);
  search_->lineEdit()->setCursorPosition(static_cast<int>(query.size()));
}

void CustomersListView::setRows(std::vector<CustomerListViewData> rows) {
  // Equal rows keep the present snapshot and model source. Different ones get a new vector, since
  // the model's source still shares the old one.
  if (rows != *rows_) {
    rows_ = std::make_shared<const std::vector<CustomerListViewData>>(std::move(rows));
    showRows();
  }
  refreshBody();
}

// A viewport of exactly 560 is wide, 559 is narrow.
bool CustomersListView::isWide() const { return rowsView_->viewport()->width() >= kWideBreakpoint; }

void CustomersListView::showRows() {
  // Remembered so that eventFilter can tell when a resize crosses the breakpoint.
  shownWide_ = isWide();
  const std::vector<CustomerListViewData>& rows = *rows_;
  // Rows alike in their pieces are measured once; a name with a phone under it and a name alone
  // are laid out apart.
  const bool alike = !shownWide_ || std::all_of(rows.begin(), rows.end(), [&](const CustomerListViewData& r) {
    // On an empty list this never runs, so front() is not reached and alike is true. In the wide
    // arrangement, one row with a phone and one without make it false.
    return phoneText(r).isEmpty() == phoneText(rows.front()).isEmpty();
  });
  model_->setUniformRowHeights(alike);
  // The source shares ownership of the snapshot, so it stays valid after setRows replaces rows_.
  // The arrangement is fixed per source, which is why a change of width needs a new one.
  model_->setSource(static_cast<int>(rows.size()), [this, shown = rows_, wide = shownWide_](int i) {
    return rowOf((*shown)[static_cast<size_t>(i)], wide);
  });
}

// Builds the parts common to both arrangements first, then returns early for the wide one; what
// follows that return is narrow only.
DenseListRow CustomersListView::rowOf(const CustomerListViewData& data, bool wide) const {
  DenseListRow row;
  row.id = data.customerId;
  row.key = QStringLiteral("customer-row-");
  row.padding = kRowPadding;
  row.leadingGap = 10;
  ListPart person = ListPart::button(QStringLiteral("customer-person-"), AppIcons::person, QString(), 20, kTextsHeight);
  // The width shrinks to the icon's 20 while the box height of 37 still holds the row's height.
  person.width = 20;
  person.inert = true;
  person.color = AppColors::textSecondary;
  row.leading.push_back(std::move(person));
  row.title = data.name;
  row.titleKey = QStringLiteral("customer-name-");
  // The callbacks below are stored in the row and may outlive this view, so they go through a
  // guarded pointer. Each also carries its own copy of the customer, unaffected by a later
  // setRows.
  QPointer<const CustomersListView> self(this);
  if (handlers_.onOpen) {
    row.tappable = true;
    row.onTap = [self, data] {
      if (self && self->handlers_.onOpen) self->handlers_.onOpen(data);
    };
  }
  const QString phone = phoneText(data);
  if (wide) {
    if (!phone.isEmpty()) {
      row.subtitle = phone;
      row.subtitleKey = QStringLiteral("customer-phone-");
      // Keeps the number in left-to-right order inside the right-to-left layout.
      row.subtitleLeftToRight = true;
      row.subtitlePlacement = DenseListRow::Subtitle::under;
    }
    row.actionSpacing = 0;
    if (handlers_.onEdit) {
      ListPart edit = iconButton(QStringLiteral("customer-edit-"), AppIcons::edit, QStringLiteral("تعديل"));
      edit.onActivate = [self, data] {
        if (self && self->handlers_.onEdit) self->handlers_.onEdit(data);
      };
      row.actions.push_back(std::move(edit));
    }
    if (handlers_.onArchive) {
      ListPart archive = iconButton(QStringLiteral("customer-archive-"), AppIcons::archive, QStringLiteral("أرشفة"));
      archive.onActivate = [self, data] {
        if (self && self->handlers_.onArchive) self->handlers_.onArchive(data);
      };
      row.actions.push_back(std::move(archive));
    }
    return row;
  }
  // Narrow: the phone (a dash without one) and the menu share a block at the row's end.
  const bool menu = handlers_.onEdit || handlers_.onArchive;
  ListPart shownPhone = ListPart::figure(QStringLiteral("customer-phone-"), phone.isEmpty() ? QStringLiteral("—") : phone,
                                         AppTextStyles::body().withColor(AppColors::textSecondary));
  // With a menu the phone gets 156 - 32 - 4 = 120, and 120 + 4 + 32 fills the same 156 it takes
  // alone, so the block's width does not depend on the menu.
  shownPhone.width = menu ? kNarrowBlock - kIconBox - kPhoneGap : kNarrowBlock;
  row.trailing.push_back(std::move(shownPhone));
  if (menu) {
    row.trailingGap = kPhoneGap;
    // Has no onActivate: the click arrives through partActivated, which supplies the row number
    // openRowMenu needs to place the menu.
    row.actions.push_back(iconButton(QStringLiteral("customer-menu-"), AppIcons::moreVert, QStringLiteral("إجراءات العميل")));
  }
  return row;
}

void CustomersListView::openRowMenu(int row, const CustomerListViewData& data) {
  // Looked up by the full key, prefix plus customer id; it may find nothing, and then the row's
  // own rectangle positions the menu.
  const std::optional<DenseListView::PartHit> button =
      rowsView_->findPart(row, QStringLiteral("customer-menu-") + data.customerId);
  auto* menu = new QMenu(this);
  // A new menu is made on each opening, so without this closed ones would pile up as children of
  // the view.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("customer-row-menu"));
  menu->setLayoutDirection(Qt::RightToLeft);
  menu->setToolTip(QStringLiteral("إجراءات العميل"));
  QPointer<CustomersListView> self(this);
  if (handlers_.onEdit) {
    menu->addAction(QStringLiteral("تعديل"), menu, [self, data] {
      if (self && self->handlers_.onEdit) self->handlers_.onEdit(data);
    });
  }
  if (handlers_.onArchive) {
    menu->addAction(QStringLiteral("أرشفة"), menu, [self, data] {
      if (self && self->handlers_.onArchive) self->handlers_.onArchive(data);
    });
  }
  const QPoint at = button ? button->rect.bottomLeft() : rowsView_->rowRect(row).bottomLeft();
  // popup returns at once, so the actions run after this method has ended and must hold their own
  // copies.
  menu->popup(rowsView_->viewport()->mapToGlobal(at));
}

// Narrowing from 600 to 570 rebuilds nothing; going on to 550 does. The event is then passed on
// through the base class, so the viewport still handles its resize.
bool CustomersListView::eventFilter(QObject* watched, QEvent* event) {
  // Across 560 the rows change their arrangement.
  if (watched == rowsView_->viewport() && event->type() == QEvent::Resize && isWide() != shownWide_) showRows();
  return QWidget::eventFilter(watched, event);
}

void CustomersListView::setLoading(bool loading) {
  isLoading_ = loading;
  refreshBody();
}

void CustomersListView::setFailure(const std::optional<QString>& message, std::function<void()> onRetry) {
  onRetry_ = std::move(onRetry);
  // takeAt hands the item over, and deleting a layout item does not delete its widget, so both are
  // deleted.
  while (QLayoutItem* item = failureBox_->layout()->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (message) {
    // Reads onRetry_ at the moment of the click; with an empty callback the click does nothing.
    failureBox_->layout()->addWidget(new CompactErrorMessage(*message, [this] {
      if (onRetry_) onRetry_();
    }));
  }
  failureBox_->setVisible(message.has_value());
}

// A filter that is given but not active shows the unselected chip and leaves rows and search
// usable. Each call while active replaces the panel with one built from the new filter.
void CustomersListView::setOverdueFilter(std::optional<OverdueFilter> filter) {
  overdue_ = std::move(filter);
  const bool active = overdue_ && overdue_->active;
  overdueChip_->setVisible(overdue_.has_value());
  overdueChip_->setSelected(active);
  search_->setEnabled(!active);
  results_->setVisible(!active);
  if (overduePanel_) {
    // deleteLater acts only once control is back in the event loop, so hiding keeps the old panel
    // from showing beside its successor.
    overduePanel_->hide();
    overduePanel_->deleteLater();
    overduePanel_ = nullptr;
  }
  overdueHost_->setVisible(active);
  if (!active) return;
  overduePanel_ = new OverdueCustomersPanel(*overdue_, handlers_.onOpenOverdue);
  overdueHost_->layout()->addWidget(overduePanel_);
}

// Tells which page is current, even while the overdue panel hides the whole results card.
bool CustomersListView::isShowingEmptyState() const { return body_->currentWidget() == empty_; }
bool CustomersListView::isShowingLoading() const { return body_->currentWidget() == loading_; }

void CustomersListView::refreshBody() {
  // Loading comes before the row check, so an empty list is not reported as no match too early,
  // and rows already held return when loading ends.
  if (isLoading_) {
    body_->setCurrentWidget(loading_);
  } else if (rows_->empty()) {
    body_->setCurrentWidget(empty_);
  } else {
    body_->setCurrentWidget(rowsView_);
  }
}

}  // namespace orvanta
