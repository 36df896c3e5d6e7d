/*
 * Draws the returns page from the cubit's state: a search box with the recent sales until a sale
 * is open, then that sale's lines, a reason and the refund summary. Presses go to the cubit, and
 * the changed state comes back through render(), which rebuilds the page instead of patching it.
 * The number field, the reason field and the refund spread are kept: render() lifts them out and
 * the view being built puts them back, so typed text and focus last. An edit of the spread alone
 * skips the rebuild. complete() hands the return over, then reports it and resets the page.
 */
#include "features/pos/presentation/screens/returns_screen.h"

#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/arabic_plural.h"
#include "core/utils/continuation_context.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_header.h"
#include "core/widgets/refund_allocation_section.h"
#include "core/widgets/tappable_row.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/icon_view.h"
#include "features/customers/presentation/widgets/clear_layout.h"
#include "features/pos/presentation/cubit/returns_cubit.h"
#include "features/receipts/presentation/receipt_print_notice.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr int kTwoColumns = 920;

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a payment method is added. A value outside the enumerators gives an empty label.
QString returnMethodLabel(PaymentMethodKind method) {
  switch (method) {
    case PaymentMethodKind::cash: return QStringLiteral("نقدي");
    case PaymentMethodKind::card: return QStringLiteral("بطاقة");
    case PaymentMethodKind::eWallet: return QStringLiteral("محفظة إلكترونية");
    case PaymentMethodKind::mixed: return QStringLiteral("مقسّم");
    case PaymentMethodKind::onAccount: return QStringLiteral("آجل");
  }
  return {};
}

QString saleMoment(const DateTime& moment) { return formatIsoMinute(moment); }

AppText* text(const QString& value, const TextStyle& style = AppTextStyles::body()) { return new AppText(value, style); }

// The stretch pushes label and value to opposite edges. The value goes into an LtrText so that
// ids, dates and amounts keep their order inside the Arabic page.
QWidget* figureRow(const QString& label, const QString& value) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 2, 0, 2);
  layout->addWidget(text(label, AppTextStyles::captionMuted()));
  layout->addStretch();
  layout->addWidget(new LtrText(value, AppTextStyles::bodyStrong()));
  return row;
}

// The layout must stay a QVBoxLayout: callers get it back through layout() and static_cast it to
// that type without a check.
QWidget* returnsColumn(QWidget* parent = nullptr) {
  auto* w = new QWidget(parent);
  auto* layout = new QVBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  return w;
}

}  // namespace

ReturnsScreen::ReturnsScreen(std::shared_ptr<ReturnsCubit> cubit, std::function<void()> goBack,
                             std::shared_ptr<ReceiptPrintDispatcher> receipts, QWidget* parent)
    : AppScreen(QStringLiteral("returns-screen"), parent),
      cubit_(std::move(cubit)),
      goBack_(std::move(goBack)),
      receipts_(std::move(receipts)) {
  PageHeaderOptions options;
  options.title = QStringLiteral("المرتجعات");
  options.icon = AppIcons::assignmentReturn;
  // Without goBack_ no back button is made, so the handler can call goBack_ without testing it.
  if (goBack_) {
    auto* back = new AppIconButton(AppIcons::chevronRight, QStringLiteral("رجوع"));
    back->setObjectName(QStringLiteral("returns-back"));
    connect(back, &QAbstractButton::clicked, this, [this] { goBack_(); });
    options.leading = back;
  }
  newSearch_ = new AppButton(QStringLiteral("بحث جديد"), ButtonKind::outlined);
  newSearch_->setObjectName(QStringLiteral("returns-new-search"));
  // Resetting the cubit is not enough: the two fields live outside its state and keep their text
  // across redraws, so they are emptied separately.
  newSearch_->setOnPressed([this] {
    cubit_->reset();
    clearFields();
  });
  options.actions = {newSearch_};
  setHeader(options);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget;
  content_ = new QVBoxLayout(body);
  content_->setContentsMargins(16, 12, 16, 16);
  content_->setSpacing(12);
  scroll->setWidget(body);
  setBody(scroll);

  // The two fields are made once, as hidden children of the screen. selectionView() and
  // returnFlow() move them into their cards and show them; until then they have no place in a
  // layout.
  number_ = new AppTextField(QStringLiteral("returns-sale-number"), QString(), this);
  number_->lineEdit()->setPlaceholderText(QStringLiteral("أدخل رقم الفاتورة الأصلية"));
  connect(number_, &AppTextField::submitted, this, [this] { search(); });
  reason_ = new AppTextArea(QStringLiteral("returns-reason"), QString(), 3, this);
  reason_->textEdit()->setPlaceholderText(QStringLiteral("أدخل سبب الإرجاع..."));
  number_->hide();
  reason_->hide();

  follow(cubit_);
  // Two columns from kTwoColumns on; only an open sale is drawn differently.
  switchByWidth({kTwoColumns}, [this] {
    if (cubit_->state().originalSale) render();
  });
  start([this] { (void)cubit_->loadRecentSales(); }, FirstLoad::afterSetUp);
}

// switchByWidth gets one threshold, so step 1 means kTwoColumns or wider. With a second threshold
// this equality would turn false again on the widest screens.
bool ReturnsScreen::isWide() const { return widthStep() == 1; }

void ReturnsScreen::clearFields() {
  number_->setText({});
  reason_->setText({});
}

// Copies the drawn state, puts the new spread into the copy and compares: if the copy now equals
// the new state, nothing outside the spread has changed. The last test demands that the spread did
// change. Two identical states therefore give false, which a width switch needs, since it calls
// render() with an unchanged state and must get a full rebuild.
bool ReturnsScreen::onlyTheSpreadChanged() const {
  // The quick redraw touches the section and the finish button directly, so both must still exist
  // and the section must be on screen. The QPointers turn null when their widgets are deleted.
  if (!drawn_ || !allocation_ || !finish_ || !allocation_->isVisible()) return false;
  const ReturnsState& s = cubit_->state();
  ReturnsState was = *drawn_;
  was.allocation = s.allocation;
  was.allocationEdited = s.allocationEdited;
  return was == s && !(s.allocation == drawn_->allocation && s.allocationEdited == drawn_->allocationEdited);
}

// Runs in a fixed order: try the quick redraw, drop a spread of another sale, note the focus, lift
// the kept widgets out, empty the page, build the new view and give the focus back. The kept
// widgets have to leave before the page is emptied, and the focus has to be read before they are
// hidden.
void ReturnsScreen::render() {
  const ReturnsState& s = cubit_->state();
  if (onlyTheSpreadChanged()) {
    (void)allocationSection();
    // The spread's error is the whole rule here. A visible section means that the last full redraw
    // had a mixed sale with a quote and no refusal, and onlyTheSpreadChanged() has just shown that
    // those are unchanged.
    finish_->setEnabled(!cubit_->allocationError());
    drawn_ = std::make_shared<const ReturnsState>(s);
    return;
  }
  // A copy, not a reference: the next render() compares it with a state that has moved on by then.
  drawn_ = std::make_shared<const ReturnsState>(s);
  header()->setSubtitle(s.originalSale ? QStringLiteral("فاتورة ") + s.originalSale->id
                                       : QStringLiteral("ابحث عن فاتورة أو اختر من المبيعات الأخيرة"));
  newSearch_->setVisible(s.originalSale.has_value());
  // A section is built for the parts of one sale, so it is dropped when the sale closes or another
  // one opens. Within the same sale it stays, even while a new quote is awaited.
  if (!s.originalSale || s.originalSale->id != allocationSaleId_) {
    if (allocation_) allocation_->deleteLater();
    allocation_ = nullptr;
  }
  // The fields (and the allocation section) outlive every redraw: they keep what the cashier
  // typed, and the one being typed in gets its focus back.
  QWidget* focused = QApplication::focusWidget();
  // The focus usually sits in an inner editor and not in the field itself, hence the test for
  // descendants as well.
  const auto persistent = [&](QWidget* w) { return w && focused && (focused == w || w->isAncestorOf(focused)); };
  const bool restoreFocus = refocus_ || persistent(number_) || persistent(reason_) || persistent(allocation_);
  // A focus still waiting from an earlier redraw wins. If two redraws come before the timer fires,
  // the field is already hidden at the second one and focusWidget() no longer points to it, so
  // overwriting refocus_ would lose it.
  if (!refocus_ && restoreFocus) refocus_ = focused;
  // Makes the screen the parent again, which takes the kept widgets out of the old cards before
  // clearLayout removes those cards. It also marks them: a kept widget whose parent is still the
  // screen after the build was not used by the new view.
  for (QWidget* kept : {static_cast<QWidget*>(number_), static_cast<QWidget*>(reason_), static_cast<QWidget*>(allocation_.data())}) {
    if (!kept) continue;
    kept->hide();
    kept->setParent(this);
    kept->hide();
  }
  clearLayout(content_);
  // Returns with refocus_ still set, so a field that had the focus when loading began gets it back
  // from the first redraw after loading that shows the field again.
  if (s.isLoading) {
    content_->addWidget(new LoadingIndicator(QStringLiteral("جاري البحث...")), 1);
    return;
  }
  content_->addWidget(s.originalSale ? returnFlow() : selectionView());
  // Takes up the spare height, so the cards stay at the top of the scroll area.
  content_->addStretch();
  // A kept field left out of this view gets no focus back.
  for (QWidget* kept : {static_cast<QWidget*>(number_), static_cast<QWidget*>(reason_), static_cast<QWidget*>(allocation_.data())}) {
    // For example, the number field has the focus and a sale opens: returnFlow() does not use
    // number_, its parent is still the screen, and the focus is dropped instead of jumping back
    // when the search view returns.
    if (kept && refocus_ && kept->parentWidget() == this && (kept == refocus_ || kept->isAncestorOf(refocus_))) refocus_ = nullptr;
  }
  // The rebuilt widgets are shown by queued events; focus goes back after them.
  if (refocus_) {
    // Zero milliseconds means after the events already queued. The screen is the timer's context,
    // so the call is dropped if the screen goes first, and refocus_ is tested again because an
    // earlier timer may have served it.
    QTimer::singleShot(0, this, [self = QPointer(this)] {
      if (!self || !self->refocus_) return;
      QWidget* target = self->refocus_;
      if (!target->isVisible()) return;  // a later redraw's turn
      // Cleared before setFocus, so a redraw set off by the focus change does not find an old
      // request.
      self->refocus_ = nullptr;
      target->setFocus(Qt::OtherFocusReason);
    });
  }
}

// Reads the error without a test, so callers must check that the state has one. Closing the
// message clears the error in the cubit, not just on screen.
QWidget* ReturnsScreen::errorBlock() {
  auto* block = new CompactErrorMessage(*cubit_->state().error, [this] { cubit_->clearError(); });
  block->setObjectName(QStringLiteral("returns-error"));
  return block;
}

QWidget* ReturnsScreen::selectionView() {
  const ReturnsState& s = cubit_->state();
  QWidget* view = returnsColumn();
  auto* layout = static_cast<QVBoxLayout*>(view->layout());

  auto* searchBody = new QWidget;
  auto* searchRow = new QHBoxLayout(searchBody);
  searchRow->setContentsMargins(0, 0, 0, 0);
  searchRow->setSpacing(8);
  searchRow->addWidget(number_, 1);
  // render() hid the field while lifting it out, and adding it to a layout does not undo an
  // explicit hide().
  number_->show();
  auto* find = new AppButton(QStringLiteral("بحث"), ButtonKind::filled);
  find->setObjectName(QStringLiteral("returns-search"));
  find->setOnPressed([this] { search(); });
  searchRow->addWidget(find, 0, Qt::AlignBottom);
  layout->addWidget(new CompactCard(searchBody, QStringLiteral("البحث برقم الفاتورة")));
  if (s.error) layout->addWidget(errorBlock());

  // The search card is already in place, so a sale can be looked up by number while the recent
  // ones load. The list and its refresh button are left out until then.
  if (s.isLoadingRecent) {
    layout->addWidget(new LoadingIndicator());
    return view;
  }
  auto* refresh = new AppButton(QStringLiteral("تحديث"), ButtonKind::text);
  refresh->setObjectName(QStringLiteral("returns-refresh"));
  refresh->setOnPressed([this] { (void)cubit_->loadRecentSales(); });
  QString title = QStringLiteral("المبيعات الأخيرة");
  if (!s.recentSales.empty()) title += QStringLiteral(" (") + toArabicDigits(QString::number(s.recentSales.size())) + QLatin1Char(')');
  auto* panel = new DenseListPanel(title, refresh, DenseListPanel::Sizing::shrinkWrap);
  panel->setObjectName(QStringLiteral("returns-recent"));
  // The seven days are wording only. The list shows whatever recentSales holds, so a change of the
  // loaded period has to be made in this text too.
  panel->setEmptyState(new EmptyState(AppIcons::receiptLong, QStringLiteral("لا توجد مبيعات في آخر 7 أيام")));
  QList<QWidget*> rows;
  for (const Sale& sale : s.recentSales) {
    DenseRowOptions options;
    options.title = formatPiastresWithCurrency(sale.total);
    // The count is of sale lines, not of units: a sale with two lines of 5 and 1 units shows 2.
    options.subtitle = formatDate(sale.createdAt) + QStringLiteral(" • ") + formatTime(sale.createdAt) + QStringLiteral(" • ") +
                       toArabicDigits(QString::number(sale.items.size())) + QLatin1Char(' ') +
                       countedNoun(static_cast<int64_t>(sale.items.size()), QStringLiteral("منتج"), QStringLiteral("منتجات"));
    options.titleWidth = 150;
    auto* trailing = new QWidget;
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(4);
    trailingRow->addWidget(text(returnMethodLabel(sale.paymentMethod), AppTextStyles::captionMuted()));
    trailingRow->addWidget(new AppIconView(AppIcons::chevronLeft, 18, AppColors::textMuted));
    options.trailing = trailing;
    // The sale is captured by value, so the row does not depend on recentSales, which a refresh
    // may replace while the row still exists.
    options.onTap = [this, sale] { cubit_->selectSale(sale); };
    auto* row = new DenseRow(options);
    row->setObjectName(QStringLiteral("returns-recent:") + sale.id);
    rows << row;
  }
  panel->setRows(rows);
  layout->addWidget(panel);
  return view;
}

// One line of the sale, ticked when selectedItems holds its key. The card has no selection of its
// own: its handlers capture the key and the quantity as drawn, and the redraw after each change
// gives the new card fresh values.
QWidget* ReturnsScreen::lineCard(const SaleItem& item) {
  const ReturnsState& s = cubit_->state();
  const QString key = saleLineKey(item);
  const auto chosen = s.selectedItems.find(key);
  const bool ticked = chosen != s.selectedItems.end();
  // Shared by the row and its check box. Ticking starts at a quantity of 1, not at the quantity
  // sold.
  auto toggle = [this, key, ticked] {
    if (ticked) (void)cubit_->deselectItem(key);
    else (void)cubit_->selectItem(key, 1);
  };
  auto* card = new TappableRow(toggle);
  card->setObjectName(QStringLiteral("return-item:") + key);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(0, 6, 0, 6);
  row->setSpacing(10);
  auto* box = new QCheckBox;
  box->setObjectName(QStringLiteral("return-item-check:") + key);
  box->setChecked(ticked);
  // clicked comes from the user's presses and not from setChecked, so drawing the state never
  // changes the selection.
  connect(box, &QCheckBox::clicked, this, [toggle](bool) { toggle(); });
  row->addWidget(box);
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  names->addWidget(text(item.productName, AppTextStyles::bodyStrong()));
  names->addWidget(text(formatPiastresWithCurrency(item.unitPrice) + QStringLiteral(" × ") +
                            toArabicDigits(QString::number(item.quantity)),
                        AppTextStyles::captionMuted()));
  row->addLayout(names, 1);
  if (ticked) {
    // The chosen quantity stays between 1 and the quantity sold. With 3 sold, "less" is off at 1
    // and "more" is off at 3; a line is given up by unticking it, not by counting down to 0.
    const int64_t quantity = chosen->second.quantity;
    auto* less = new AppButton(QStringLiteral("إنقاص"), ButtonKind::outlined);
    less->setObjectName(QStringLiteral("return-item-less:") + key);
    less->setOnPressed([this, key, quantity] { (void)cubit_->selectItem(key, quantity - 1); });
    // Set after setOnPressed, which enables the button and would undo the limit.
    less->setEnabled(quantity > 1);
    auto* more = new AppButton(QStringLiteral("زيادة"), ButtonKind::outlined);
    more->setObjectName(QStringLiteral("return-item-more:") + key);
    more->setOnPressed([this, key, quantity] { (void)cubit_->selectItem(key, quantity + 1); });
    more->setEnabled(quantity < item.quantity);
    auto* count = text(toArabicDigits(QString::number(quantity)), AppTextStyles::bodyStrong());
    count->setObjectName(QStringLiteral("return-item-quantity:") + key);
    count->setAlignment(Qt::AlignCenter);
    count->setMinimumWidth(28);
    row->addWidget(less);
    row->addWidget(count);
    row->addWidget(more);
    // Unit price times chosen quantity: 2 units at 1500 piastres show 3000. The amount paid back
    // is the quote's refundAmount in the summary, not the sum of these figures.
    auto* amount = new LtrText(formatPiastresWithCurrency(item.unitPrice * quantity), AppTextStyles::bodyStrong());
    amount->setMinimumWidth(110);
    row->addWidget(amount);
  } else {
    // An unticked line shows its whole total as sold, muted. The equal minimum width keeps amounts
    // lined up when a line is ticked.
    auto* amount = new LtrText(formatPiastresWithCurrency(item.total), AppTextStyles::captionMuted());
    amount->setMinimumWidth(110);
    row->addWidget(amount);
  }
  return card;
}

// Builds the refund spread on first use and afterwards updates that same widget. It needs an open
// sale and a quote and reads both without a test: summaryCard() calls it after checking the quote,
// and render() when the section is already visible.
QWidget* ReturnsScreen::allocationSection() {
  const ReturnsState& s = cubit_->state();
  RefundAllocationSection::Configuration config;
  for (const ReturnQuotePart& part : s.quote->parts) config.parts.push_back({part.ordinal, part.method, part.amount, part.refunded});
  config.allocation = s.allocation;
  config.total = s.quote->refundAmount;
  config.error = cubit_->allocationError();
  config.enabled = !s.isLoading;
  // The section reports edits to the cubit, which answers with a new state, and render() brings
  // that back here as a configuration.
  if (!allocation_) {
    allocation_ = new RefundAllocationSection(
        config, [this](int64_t ordinal, int64_t amount) { cubit_->setPartRefund(ordinal, amount); },
        [this] { cubit_->resetAllocation(); }, this);
    allocation_->setObjectName(QStringLiteral("returns-allocation"));
    // render() compares this id with the open sale to decide whether the section may stay.
    allocationSaleId_ = s.originalSale->id;
  } else if (!(config.parts == allocation_->configuration().parts && config.allocation == allocation_->configuration().allocation &&
               config.total == allocation_->configuration().total && config.error == allocation_->configuration().error &&
               config.enabled == allocation_->configuration().enabled)) {
    allocation_->setConfiguration(config);
  }
  // A full redraw has hidden the section; on the quick path it is visible already and this does
  // nothing.
  allocation_->show();
  return allocation_;
}

QWidget* ReturnsScreen::summaryCard() {
  const ReturnsState& s = cubit_->state();
  QWidget* summary = returnsColumn();
  auto* layout = static_cast<QVBoxLayout*>(summary->layout());
  layout->setSpacing(6);
  if (!s.hasSelectedItems()) {
    layout->addWidget(text(QStringLiteral("لم يتم تحديد منتجات للإرجاع"), AppTextStyles::captionMuted()));
  } else {
    // The first figure counts chosen lines, the second units: 2 of one line and 3 of another show
    // 2 and 5.
    layout->addWidget(figureRow(QStringLiteral("عدد المنتجات"), toArabicDigits(QString::number(s.selectedItems.size()))));
    layout->addWidget(figureRow(QStringLiteral("إجمالي الكمية"), toArabicDigits(QString::number(s.totalSelectedQuantity()))));
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::hairline.name()));
    layout->addWidget(divider);
    layout->addWidget(text(QStringLiteral("المبلغ المسترجع"), AppTextStyles::captionMuted()));
    // The refusal is tested before the quote, so a refusal is what the cashier sees even if a
    // quote is present.
    if (s.quoteRefusal) {
      // A refused quote ends the wait: the reason stands where the refund would.
      auto* refused = text(*s.quoteRefusal, AppTextStyles::body().withColor(AppColors::danger));
      refused->setObjectName(QStringLiteral("returns-quote-refused"));
      refused->setMaxLines(0);
      layout->addWidget(refused);
    } else if (!s.quote) {
      auto* pending = text(QStringLiteral("جارٍ حساب مبلغ الاسترداد..."), AppTextStyles::captionMuted());
      pending->setObjectName(QStringLiteral("returns-quote-pending"));
      layout->addWidget(pending);
    } else {
      auto* refund = new LtrText(formatPiastresWithCurrency(s.quote->refundAmount), AppTextStyles::figureLarge());
      refund->setObjectName(QStringLiteral("returns-refund"));
      layout->addWidget(refund);
      // The spread is offered for a mixed payment alone; with a single method there is nothing to
      // divide.
      if (s.isMixedOriginal()) layout->addWidget(allocationSection());
    }
    auto* finish = new AppButton(QStringLiteral("إتمام الإرجاع"), ButtonKind::filled);
    finish->setObjectName(QStringLiteral("returns-complete"));
    finish->setDestructive(true);
    // (setOnPressed enables the button, so the rule comes after it.)
    finish->setOnPressed([this] { complete(); });
    // The spread's error counts for mixed sales alone, since other sales show no section in which
    // it could be put right.
    finish->setEnabled(!s.quoteRefusal && (!s.isMixedOriginal() || !cubit_->allocationError()));
    // Kept so that the quick path in render() can switch the button without rebuilding the card.
    finish_ = finish;
    layout->addSpacing(6);
    layout->addWidget(finish);
  }
  auto* card = new CompactCard(summary, QStringLiteral("ملخص الإرجاع"));
  card->setObjectName(QStringLiteral("returns-summary"));
  return card;
}

// Needs an open sale, which render() has checked. The cards are built once for both layouts, and
// the width decides which column the last two go into.
QWidget* ReturnsScreen::returnFlow() {
  const ReturnsState& s = cubit_->state();
  const Sale& sale = *s.originalSale;
  QWidget* flow = returnsColumn();
  auto* outer = static_cast<QVBoxLayout*>(flow->layout());
  if (s.error) outer->addWidget(errorBlock());
  auto* columns = new QBoxLayout(isWide() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  columns->setSpacing(12);
  outer->addLayout(columns);
  auto* main = new QVBoxLayout;
  main->setSpacing(12);
  columns->addLayout(main, 1);
  // In the narrow layout both names mean the same column, so the reason and the summary fall below
  // the lines without a second code path.
  QVBoxLayout* side = main;
  if (isWide()) {
    side = new QVBoxLayout;
    side->setSpacing(12);
    columns->addLayout(side, 0);
  }

  QWidget* details = returnsColumn();
  details->layout()->setSpacing(2);
  auto* detailsHead = new QHBoxLayout;
  detailsHead->addWidget(text(QStringLiteral("تفاصيل الفاتورة"), AppTextStyles::sectionTitle()), 1);
  detailsHead->addWidget(new LtrText(formatPiastresWithCurrency(sale.total), AppTextStyles::bodyStrong()));
  static_cast<QVBoxLayout*>(details->layout())->addLayout(detailsHead);
  details->layout()->addWidget(figureRow(QStringLiteral("رقم الفاتورة"), sale.id));
  details->layout()->addWidget(figureRow(QStringLiteral("التاريخ"), saleMoment(sale.createdAt)));
  details->layout()->addWidget(figureRow(QStringLiteral("طريقة الدفع"), returnMethodLabel(sale.paymentMethod)));
  auto* detailsCard = new CompactCard(details);
  detailsCard->setObjectName(QStringLiteral("returns-details"));
  main->addWidget(detailsCard);

  QWidget* lines = returnsColumn();
  lines->layout()->setSpacing(0);
  auto* linesHead = new QHBoxLayout;
  linesHead->addWidget(text(QStringLiteral("منتجات الفاتورة"), AppTextStyles::sectionTitle()), 1);
  linesHead->addWidget(text(toArabicDigits(QString::number(sale.items.size())), AppTextStyles::captionMuted()));
  static_cast<QVBoxLayout*>(lines->layout())->addLayout(linesHead);
  if (sale.items.empty()) lines->layout()->addWidget(text(QStringLiteral("لا توجد منتجات في الفاتورة"), AppTextStyles::captionMuted()));
  for (const SaleItem& item : sale.items) lines->layout()->addWidget(lineCard(item));
  auto* linesCard = new CompactCard(lines);
  linesCard->setObjectName(QStringLiteral("returns-lines"));
  main->addWidget(linesCard);

  // Hidden by render() while it was lifted out, like the number field.
  reason_->show();
  auto* reasonCard = new CompactCard(reason_, QStringLiteral("سبب الإرجاع"));
  QWidget* summary = summaryCard();
  // The side column has a fixed width and the main one takes the rest. In a body 920 wide, the
  // margins of 16 on both sides, the gap of 12 and the 360 leave 516 for the sale's lines.
  if (isWide()) {
    reasonCard->setFixedWidth(360);
    summary->setFixedWidth(360);
  }
  side->addWidget(reasonCard);
  side->addWidget(summary);
  // The columns differ in height; the stretch keeps the cards of the shorter one at the top. In
  // the narrow layout the stretch in render() does this.
  if (isWide()) {
    side->addStretch();
    main->addStretch();
  }
  return flow;
}

// Reached from the button and from the field's submitted signal. Surrounding spaces are trimmed,
// and a blank number is answered here without asking the cubit.
void ReturnsScreen::search() {
  const QString number = number_->text().trimmed();
  if (number.isEmpty()) {
    showFailureMessage(this, QStringLiteral("الرجاء إدخال رقم الفاتورة"));
    return;
  }
  (void)cubit_->searchSale(number);
}

// The notice of a written return; it names the returned products that could not go back into
// stock, so the cashier counts them.
namespace {
QString returnDoneNotice(const std::vector<QString>& unrestocked) {
  QString notice = QStringLiteral("تم إتمام عملية الإرجاع بنجاح");
  // With no names the notice is the success sentence alone. Otherwise the names follow in one
  // list, parted by the Arabic comma.
  if (!unrestocked.empty()) {
    notice += QStringLiteral(". لم تُرجع هذه المنتجات إلى المخزون لأن تكلفتها غير معروفة، سجّل جرداً لها: ") +
              QStringList(unrestocked.begin(), unrestocked.end()).join(QStringLiteral("، "));
  }
  return notice;
}
}  // namespace

void ReturnsScreen::complete() {
  // A second press while the cubit is busy is ignored, so one return is not sent twice.
  if (cubit_->state().isLoading) return;
  const QString reason = reason_->text().trimmed();
  if (reason.isEmpty()) {
    showFailureMessage(this, QStringLiteral("الرجاء إدخال سبب الإرجاع"));
    return;
  }
  // The answer may come after the screen has closed, hence the guarded pointer. On false nothing
  // is reset here, so the typed reason stays for another try.
  cubit_->processReturn(reason).then(continuationContext(this), [self = QPointer(this)](bool ok) {
    if (!self || !ok) return;
    // The products not restocked and the return's id are read before reset(), so neither depends
    // on what reset() leaves in the cubit.
    showSuccessMessage(self, returnDoneNotice(self->cubit_->lastUnrestocked()));
    watchReceiptPrint(self, self->receipts_, QStringLiteral("return"), self->cubit_->lastReturnId(),
                      QStringLiteral("تم إتمام عملية الإرجاع، لكن تعذرت طباعة الإيصال"));
    self->cubit_->reset();
    self->clearFields();
  });
}

}  // namespace orvanta
