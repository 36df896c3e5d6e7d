#include "features/customers/presentation/widgets/customers_list_view.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/feedback.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/page_header.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr AppIcon kPersonSearch{0xf106};
constexpr int kRowHeight = 52;
constexpr int kIconBox = 32;
constexpr int kNarrowBlock = 156;

QString phoneText(const CustomerListViewData& row) { return row.phone ? row.phone->trimmed() : QString(); }

class CustomerRowDelegate : public QStyledItemDelegate {
 public:
  CustomerRowDelegate(CustomerRowsView* view, CustomerRowsModel* model)
      : QStyledItemDelegate(view), view_(view), model_(model) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, kRowHeight}; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto& row = model_->rows().at(static_cast<size_t>(index.row()));
    const QRect r = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver) painter->fillRect(r, AppColors::surfaceHover);
    painter->setPen(AppColors::hairline);
    painter->drawLine(r.bottomLeft(), r.bottomRight());

    // Right to left: the icon at the right edge, the text beside it, the trailing part at the left.
    const QRect icon(r.right() - 12 - 20, r.center().y() - 10, 20, 20);
    AppIcons::paint(*painter, icon, AppIcons::person, AppColors::textSecondary, 20);
    int trailingLeft = r.left() + 8;
    const bool wide = view_->isWide();
    if (wide) {
      if (view_->hasEdit()) {
        AppIcons::paint(*painter, view_->editRect(r), AppIcons::edit, AppColors::textSecondary, 20);
      }
      if (view_->hasArchive()) {
        AppIcons::paint(*painter, view_->archiveRect(r), AppIcons::archive, AppColors::textSecondary, 20);
      }
      if (view_->hasEdit() || view_->hasArchive()) trailingLeft = r.left() + 8 + 2 * kIconBox + 8;
    } else {
      const QRect block(r.left() + 8, r.top(), kNarrowBlock, r.height());
      QRect phoneRect = block;
      if (view_->hasEdit() || view_->hasArchive()) {
        AppIcons::paint(*painter, view_->menuRect(r), AppIcons::moreVert, AppColors::textSecondary, 20);
        phoneRect.setLeft(block.left() + kIconBox + 4);
      }
      const QString phone = phoneText(row).isEmpty() ? QStringLiteral("—") : phoneText(row);
      painter->setFont(AppTextStyles::body().withTabularFigures().font());
      painter->setPen(AppColors::textSecondary);
      painter->drawText(phoneRect, Qt::AlignVCenter | Qt::AlignRight | Qt::AlignAbsolute,
                        painter->fontMetrics().elidedText(phone, Qt::ElideRight, phoneRect.width()));
      trailingLeft = block.right() + 8;
    }
    const QRect text(trailingLeft, r.top(), icon.left() - 10 - trailingLeft, r.height());
    const QFont nameFont = AppTextStyles::bodyStrong().font();
    painter->setFont(nameFont);
    painter->setPen(AppColors::textPrimary);
    const QString phone = phoneText(row);
    if (wide && !phone.isEmpty()) {
      const QRect nameRect(text.left(), r.top() + 6, text.width(), r.height() / 2 - 4);
      painter->drawText(nameRect, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter,
                        painter->fontMetrics().elidedText(row.name, Qt::ElideRight, text.width()));
      painter->setFont(AppTextStyles::captionMuted().font());
      painter->setPen(AppColors::textMuted);
      const QRect phoneRect(text.left(), r.center().y() + 1, text.width(), r.height() / 2 - 6);
      painter->drawText(phoneRect, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter,
                        painter->fontMetrics().elidedText(phone, Qt::ElideRight, text.width()));
    } else {
      painter->drawText(text, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter,
                        painter->fontMetrics().elidedText(row.name, Qt::ElideRight, text.width()));
    }
    painter->restore();
  }

 private:
  CustomerRowsView* view_;
  CustomerRowsModel* model_;
};

}  // namespace

void CustomerRowsModel::setRows(std::vector<CustomerListViewData> rows) {
  if (rows == rows_) return;
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int CustomerRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant CustomerRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto& row = rows_[static_cast<size_t>(index.row())];
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return row.name;
  if (role == Qt::UserRole) return row.customerId;
  return {};
}

CustomerRowsView::CustomerRowsView(CustomerRowsModel* model, QWidget* parent) : QListView(parent), model_(model) {
  setObjectName(QStringLiteral("customers-rows"));
  setModel(model);
  setItemDelegate(new CustomerRowDelegate(this, model));
  setUniformItemSizes(true);
  setMouseTracking(true);
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::NoSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  viewport()->setAttribute(Qt::WA_Hover);
}

void CustomerRowsView::setHandlers(std::function<void(const CustomerListViewData&)> onOpen,
                                   std::function<void(const CustomerListViewData&)> onEdit,
                                   std::function<void(const CustomerListViewData&)> onArchive) {
  onOpen_ = std::move(onOpen);
  onEdit_ = std::move(onEdit);
  onArchive_ = std::move(onArchive);
  viewport()->update();
}

QRect CustomerRowsView::editRect(const QRect& r) const {
  if (!isWide() || !onEdit_) return {};
  // Leftmost but one when archive is shown too: edit reads first from the right.
  const int left = r.left() + 8 + (onArchive_ ? kIconBox : 0);
  return {left, r.center().y() - kIconBox / 2, kIconBox, kIconBox};
}

QRect CustomerRowsView::archiveRect(const QRect& r) const {
  if (!isWide() || !onArchive_) return {};
  return {r.left() + 8, r.center().y() - kIconBox / 2, kIconBox, kIconBox};
}

QRect CustomerRowsView::menuRect(const QRect& r) const {
  if (isWide() || (!onEdit_ && !onArchive_)) return {};
  return {r.left() + 8, r.center().y() - kIconBox / 2, kIconBox, kIconBox};
}

CustomerRowsView::Zone CustomerRowsView::zoneAt(const QRect& rowRect, const QPoint& point) const {
  if (editRect(rowRect).contains(point)) return Zone::edit;
  if (archiveRect(rowRect).contains(point)) return Zone::archive;
  if (menuRect(rowRect).contains(point)) return Zone::menu;
  return Zone::row;
}

void CustomerRowsView::activate(int row, Zone zone) {
  if (row < 0 || row >= model_->rowCount()) return;
  const CustomerListViewData data = model_->rows()[static_cast<size_t>(row)];
  switch (zone) {
    case Zone::row:
      if (onOpen_) onOpen_(data);
      break;
    case Zone::edit:
      if (onEdit_) onEdit_(data);
      break;
    case Zone::archive:
      if (onArchive_) onArchive_(data);
      break;
    case Zone::menu: {
      QMenu menu(this);
      menu.setObjectName(QStringLiteral("customer-row-menu"));
      menu.setLayoutDirection(Qt::RightToLeft);
      menu.setToolTip(QStringLiteral("إجراءات العميل"));
      if (onEdit_) menu.addAction(QStringLiteral("تعديل"), this, [this, data] { onEdit_(data); });
      if (onArchive_) menu.addAction(QStringLiteral("أرشفة"), this, [this, data] { onArchive_(data); });
      menu.exec(viewport()->mapToGlobal(menuRect(visualRect(model_->index(row))).bottomLeft()));
      break;
    }
  }
}

void CustomerRowsView::mouseReleaseEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && index.isValid()) {
    activate(index.row(), zoneAt(visualRect(index), event->position().toPoint()));
    event->accept();
    return;
  }
  QListView::mouseReleaseEvent(event);
}

void CustomerRowsView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  viewport()->update();
}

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
  model_ = new CustomerRowsModel(this);
  rowsView_ = new CustomerRowsView(model_);
  rowsView_->setHandlers(handlers_.onOpen, handlers_.onEdit, handlers_.onArchive);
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
  layout->addWidget(overdueHost_, 1);
  refreshBody();
}

void CustomersListView::setQuery(const QString& query) {
  if (query == search_->text()) return;
  search_->setText(query);
  search_->lineEdit()->setCursorPosition(static_cast<int>(query.size()));
}

void CustomersListView::setRows(std::vector<CustomerListViewData> rows) {
  model_->setRows(std::move(rows));
  refreshBody();
}

void CustomersListView::setLoading(bool loading) {
  isLoading_ = loading;
  refreshBody();
}

void CustomersListView::setFailure(const std::optional<QString>& message, std::function<void()> onRetry) {
  onRetry_ = std::move(onRetry);
  while (QLayoutItem* item = failureBox_->layout()->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (message) {
    failureBox_->layout()->addWidget(new CompactErrorMessage(*message, [this] {
      if (onRetry_) onRetry_();
    }));
  }
  failureBox_->setVisible(message.has_value());
}

void CustomersListView::setOverdueFilter(std::optional<OverdueFilter> filter) {
  overdue_ = std::move(filter);
  const bool active = overdue_ && overdue_->active;
  overdueChip_->setVisible(overdue_.has_value());
  overdueChip_->setSelected(active);
  search_->setEnabled(!active);
  results_->setVisible(!active);
  if (overduePanel_) {
    overduePanel_->hide();
    overduePanel_->deleteLater();
    overduePanel_ = nullptr;
  }
  overdueHost_->setVisible(active);
  if (!active) return;
  overduePanel_ = new OverdueCustomersPanel(*overdue_, handlers_.onOpenOverdue);
  overdueHost_->layout()->addWidget(overduePanel_);
}

bool CustomersListView::isShowingEmptyState() const { return body_->currentWidget() == empty_; }
bool CustomersListView::isShowingLoading() const { return body_->currentWidget() == loading_; }

void CustomersListView::refreshBody() {
  if (isLoading_) {
    body_->setCurrentWidget(loading_);
  } else if (model_->rowCount() == 0) {
    body_->setCurrentWidget(empty_);
  } else {
    body_->setCurrentWidget(rowsView_);
  }
}

}  // namespace orvanta
