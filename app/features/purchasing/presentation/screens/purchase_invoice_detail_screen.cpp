/*
 * Shows one purchase invoice, takes the quantities of a goods receipt and starts receiving or
 * cancelling. The screen renders a header and keeps one pane across redraws; the pane rebuilds its
 * widgets from the cubit's state and from ReceiveQuantityFields, which holds the typed text
 * outside the widgets so that a rebuild does not lose it. Each rebuild that finds the invoice
 * syncs those texts before the inputs are made. On submit, readReceiveDraft() checks the texts
 * against what remains and yields either lines to send or an error for the banner. Results come
 * back through continuations that first check the pane still exists.
 */
#include "features/purchasing/presentation/screens/purchase_invoice_detail_screen.h"

#include "core/navigation/app_route.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/continuation_context.h"
#include "core/utils/digit_normalizer.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_header.h"
#include "core/widgets/stat_strip.h"
#include "core/widgets/status_badge.h"
#include "features/purchasing/presentation/cubit/purchase_invoices_cubit.h"
#include "features/purchasing/presentation/widgets/purchasing_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <limits>

namespace orvanta {

namespace {

// Remaining amounts below one, negative ones included, are shown as "0".
QString remainingText(int64_t remaining) { return remaining < 1 ? QStringLiteral("0") : QString::number(remaining); }

// A white bordered panel for the summary column.
class InvoiceSummaryFrame : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::hairline, 1));
    painter.setBrush(AppColors::surface);
    // The half-pixel inset centres the one-pixel pen on the outermost pixels, so the border is
    // drawn sharp and is not cut off at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }
};

}  // namespace

// ---- ReceiveQuantityFields

void ReceiveQuantityFields::sync(const PurchaseInvoice& invoice) {
  // Builds both maps afresh, so lines no longer on the invoice drop out. With 5 remaining and "3"
  // typed, a sync that still finds 5 keeps "3"; once 3 have been received, 2 remain, the figures
  // differ and the text becomes "2". A new line starts with its full remaining amount.
  std::map<QString, QString> texts;
  std::map<QString, int64_t> synced;
  for (const PurchaseInvoiceLine& line : invoice.lines) {
    const int64_t remaining = line.remainingQty();
    auto known = syncedRemaining_.find(line.id);
    if (known == syncedRemaining_.end() || known->second != remaining) {
      texts[line.id] = remainingText(remaining);
    } else {
      texts[line.id] = texts_[line.id];
    }
    synced[line.id] = remaining;
  }
  texts_ = std::move(texts);
  syncedRemaining_ = std::move(synced);
}

QString ReceiveQuantityFields::text(const QString& lineId) const {
  auto it = texts_.find(lineId);
  return it == texts_.end() ? QString() : it->second;
}

void ReceiveQuantityFields::setText(const QString& lineId, const QString& text) {
  // An id that the last sync did not include is ignored, so a late edit cannot bring back a line
  // that has gone.
  if (texts_.contains(lineId)) texts_[lineId] = text;
}

ReceiveDraft readReceiveDraft(const PurchaseInvoice& invoice, const ReceiveQuantityFields& fields) {
  // The result carries either lines or an error, not both. With 5, 3 and 0 remaining, and "2" and
  // "0" typed for the first two, the third line is skipped unread, the second adds nothing and the
  // draft holds one line of 2.
  ReceiveDraft draft;
  for (const PurchaseInvoiceLine& line : invoice.lines) {
    const int64_t remaining = line.remainingQty();
    if (remaining < 1) continue;
    // Only an optional sign and digits read: "4.0", "٤٫٥" or "1e2" are refused.
    const std::optional<int64_t> qty = tryParseIntInput(fields.text(line.id));
    if (!qty || *qty < 0) {
      draft.error = QStringLiteral("أدخل كمية صحيحة غير سالبة لكل بند");
      // Lines accepted before the bad one are discarded, so one wrong text stops the whole receipt
      // and not just its own line.
      draft.lines.clear();
      return draft;
    }
    if (*qty > remaining) {
      draft.error = QStringLiteral("كمية الاستلام أكبر من المتبقي على الفاتورة");
      draft.lines.clear();
      return draft;
    }
    // Zero is a valid way to leave a line out of this receipt; it leads to an error only when no
    // line has more.
    if (*qty == 0) continue;
    draft.lines.push_back({line.id, *qty});
  }
  if (draft.lines.empty()) draft.error = QStringLiteral("اختر بنداً واحداً على الأقل للاستلام بكمية أكبر من صفر");
  return draft;
}

// ---- PurchaseInvoiceDetailPane

PurchaseInvoiceDetailPane::PurchaseInvoiceDetailPane(std::shared_ptr<PurchaseInvoicesCubit> cubit, QString invoiceId,
                                                     PurchasingLayoutSize layoutSize, bool canReceiveGoods,
                                                     bool canManageInvoices, std::function<void()> onInvoiceChanged,
                                                     QWidget* parent)
    : PurchasingHolderPane(cubit.get(), parent),
      cubit_(std::move(cubit)),
      invoiceId_(std::move(invoiceId)),
      layoutSize_(layoutSize),
      canReceiveGoods_(canReceiveGoods),
      canManageInvoices_(canManageInvoices),
      onInvoiceChanged_(std::move(onInvoiceChanged)) {
  // Runs after the members are set, since it reads them. The base class is initialised before
  // cubit_, so cubit.get() in the list above still sees the pointer that is moved afterwards.
  rebuild();
}

void PurchaseInvoiceDetailPane::update(PurchasingLayoutSize layoutSize, bool canReceiveGoods, bool canManageInvoices) {
  // Without this early return each redraw of the screen would rebuild the inputs, and the one
  // being typed in would lose its focus and cursor.
  if (layoutSize == layoutSize_ && canReceiveGoods == canReceiveGoods_ && canManageInvoices == canManageInvoices_) return;
  layoutSize_ = layoutSize;
  canReceiveGoods_ = canReceiveGoods;
  canManageInvoices_ = canManageInvoices;
  rebuild();
}

void PurchaseInvoiceDetailPane::refreshBanner() {
  if (!bannerSlot_) return;
  // An input mistake found by the pane takes the place of the cubit's error until it is cleared.
  const std::optional<QString> shown = localError_ ? localError_ : cubit_->state().error;
  // deleteLater() is needed because this can run from the dismiss callback of the banner being
  // removed; deleting it at once would destroy the callback while it executes. Hiding takes it off
  // the screen in the meantime.
  for (QWidget* old : bannerSlot_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    old->hide();
    old->deleteLater();
  }
  if (shown) {
    // Dismissing clears both sources, otherwise the cubit's error would appear as soon as the
    // local one went.
    auto* banner = new CompactErrorMessage(*shown, [this] {
      localError_.reset();
      cubit_->clearError();
      refreshBanner();
    }, bannerSlot_);
    banner->setObjectName(QStringLiteral("invoice-detail-banner"));
    bannerSlot_->layout()->addWidget(banner);
  }
  bannerSlot_->setVisible(shown.has_value());
}

void PurchaseInvoiceDetailPane::rebuild() {
  // Reset first because the early returns below build no slot, and refreshBanner() must not reach
  // for one from the previous content.
  bannerSlot_ = nullptr;
  QVBoxLayout* column = freshContent();
  const PurchaseInvoicesState& s = cubit_->state();
  const std::optional<PurchaseInvoice> invoice = s.invoiceById(invoiceId_);
  // Only a load with no list yet takes over the pane; with a list already held, the invoice stays
  // visible while it is read again.
  if (s.isLoading && s.invoices.empty()) {
    auto* loading = new LoadingIndicator(QStringLiteral("جاري تحميل الفاتورة..."), 28, content_);
    loading->setObjectName(QStringLiteral("invoice-detail-loading"));
    column->addWidget(loading, 1);
    return;
  }
  if (!invoice) {
    // With no invoice to show, the error fills the pane and offers a reload. When the invoice is
    // there, the same error goes to the banner above it.
    if (s.error) {
      auto* error = new ErrorMessage(*s.error, [this] { (void)cubit_->load(); }, AppIcons::errorOutline, content_);
      error->setObjectName(QStringLiteral("invoice-detail-error"));
      column->addWidget(error, 1);
    } else {
      auto* empty = new EmptyState(AppIcons::receiptLong, QStringLiteral("الفاتورة غير موجودة أو لم يتم اختيار فاتورة"), {},
                                   nullptr, content_);
      empty->setObjectName(QStringLiteral("invoice-detail-not-found"));
      column->addWidget(empty, 1);
    }
    return;
  }
  // Must come before the panels are built, as the inputs take their text from fields_.
  fields_.sync(*invoice);
  const bool open = invoice->status == PurchaseInvoiceStatus::open ||
                    invoice->status == PurchaseInvoiceStatus::partiallyReceived;
  bool anyRemaining = false;
  bool nothingReceived = true;
  for (const PurchaseInvoiceLine& line : invoice->lines) {
    anyRemaining = anyRemaining || line.remainingQty() > 0;
    nothingReceived = nothingReceived && line.receivedQty == 0;
  }
  // Receiving needs the right, an open or partly received status and something left. Cancelling is
  // narrower: besides its own right, the status must be exactly open with no quantity received. A
  // partly received invoice with 4 of 10 delivered can be received further but not cancelled.
  const bool mayReceive = canReceiveGoods_ && open && anyRemaining;
  const bool mayCancel = canManageInvoices_ && invoice->status == PurchaseInvoiceStatus::open && nothingReceived;

  bannerSlot_ = new QWidget(content_);
  auto* bannerLayout = new QVBoxLayout(bannerSlot_);
  bannerLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(bannerSlot_);
  refreshBanner();

  // Expanded puts the lines beside a fixed-width summary that holds the commands. The other sizes
  // replace the summary with a strip of figures and place the commands separately: above the lines
  // for medium, in a bar below them for compact.
  if (layoutSize_ == PurchasingLayoutSize::expanded) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(buildLinesPanel(*invoice, mayReceive, content_), 1);
    QWidget* summary = buildSummaryPanel(*invoice, mayReceive, mayCancel, content_);
    summary->setFixedWidth(PurchasingScreenUtilClamp::of(this).cwi(310));
    row->addWidget(summary, 0);
    column->addLayout(row, 1);
  } else {
    const std::optional<int64_t> received = invoice->receivedCostPiastres();
    // A total that is none is shown as a dash, not as zero, and the received figure takes the
    // success colour only from one piastre up.
    auto* strip = new StatStrip(
        {{QStringLiteral("إجمالي الطلب"),
          invoice->orderedCostPiastres() ? formatMoney(Money::fromPiastres(*invoice->orderedCostPiastres()))
                                         : QStringLiteral("—"),
          QStringLiteral("ج.م")},
         {QStringLiteral("إجمالي المستلم"), received ? formatMoney(Money::fromPiastres(*received)) : QStringLiteral("—"),
          QStringLiteral("ج.م"), received && *received >= 1 ? AppColors::success : QColor()},
         {QStringLiteral("الحالة"), purchaseInvoiceStatusLabel(invoice->status)}},
        layoutSize_ == PurchasingLayoutSize::compact ? std::optional<int>(3) : std::nullopt, content_);
    strip->setObjectName(QStringLiteral("invoice-detail-stats"));
    column->addWidget(strip);
    if (layoutSize_ == PurchasingLayoutSize::medium && (mayReceive || mayCancel)) {
      auto* commands = new QHBoxLayout;
      commands->setSpacing(8);
      for (QWidget* button : commandButtons(mayReceive, mayCancel, false, content_)) commands->addWidget(button);
      commands->addStretch(1);
      column->addLayout(commands);
    }
    column->addWidget(buildLinesPanel(*invoice, mayReceive, content_), 1);
    if (layoutSize_ == PurchasingLayoutSize::compact && (mayReceive || mayCancel)) {
      auto* bar = new QWidget(content_);
      bar->setObjectName(QStringLiteral("invoice-detail-action-bar"));
      auto* barLayout = new QHBoxLayout(bar);
      barLayout->setContentsMargins(0, 0, 0, 0);
      barLayout->setSpacing(8);
      for (QWidget* button : commandButtons(mayReceive, mayCancel, false, bar)) {
        button->setFixedHeight(48);
        barLayout->addWidget(button, 1);
      }
      column->addWidget(bar);
    }
  }
}

// Makes new buttons at each call and leaves placing them to the caller, receive before cancel.
// Both are disabled while the cubit is submitting, as read at the time of the rebuild.
QList<QWidget*> PurchaseInvoiceDetailPane::commandButtons(bool mayReceive, bool mayCancel, bool withSpinner,
                                                          QWidget* parent) {
  const bool busy = cubit_->state().isSubmitting;
  QList<QWidget*> out;
  if (mayReceive) {
    auto* receive = new AppButton(QStringLiteral("استلام البضاعة"), ButtonKind::filled, parent);
    receive->setObjectName(QStringLiteral("receive-goods-button"));
    receive->setAppIcon(AppIcons::inventory2);
    receive->setOnPressed([this] { submitReceive(); });
    receive->setEnabled(!busy);
    if (withSpinner && busy) {
      // The button moves into a box with the spinner, and the box is returned in its place, so the
      // caller still gets one widget for each command.
      auto* box = new QWidget(parent);
      auto* row = new QHBoxLayout(box);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(6);
      row->addWidget(new Spinner(16, 2, box));
      receive->setParent(box);
      row->addWidget(receive, 1);
      out.append(box);
    } else {
      out.append(receive);
    }
  }
  if (mayCancel) {
    auto* cancel = new AppButton(QStringLiteral("إلغاء الفاتورة"), ButtonKind::outlined, parent);
    cancel->setObjectName(QStringLiteral("cancel-invoice-button"));
    cancel->setDestructive(true);
    cancel->setAppIcon(AppIcons::cancel);
    cancel->setOnPressed([this] { confirmCancel(); });
    cancel->setEnabled(!busy);
    out.append(cancel);
  }
  return out;
}

QWidget* PurchaseInvoiceDetailPane::buildLinesPanel(const PurchaseInvoice& invoice, bool mayReceive, QWidget* parent) {
  const PurchaseInvoicesState& s = cubit_->state();
  auto* panel = new DenseListPanel(QStringLiteral("بنود الفاتورة (") + formatNumber(double(invoice.lines.size())) +
                                       QStringLiteral(")"),
                                   nullptr, DenseListPanel::Sizing::fill, parent);
  panel->setObjectName(QStringLiteral("invoice-detail-lines"));
  const int controlHeight = purchasingControlHeight(layoutSize_);
  QList<QWidget*> rows;
  for (const PurchaseInvoiceLine& line : invoice.lines) {
    const int64_t remaining = line.remainingQty();
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("invoice-line-") + line.id);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(12, 8, 12, 8);
    rowLayout->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new AppText(s.productName(line.productId), AppTextStyles::bodyStrong(), row));
    auto* quantities = new AppText(QStringLiteral("المطلوب: ") + formatNumber(double(line.orderedQty)) +
                                       QStringLiteral(" · المستلم: ") + formatNumber(double(line.receivedQty)) +
                                       QStringLiteral(" · المتبقي: ") + formatNumber(double(remaining)),
                                   AppTextStyles::captionMuted(), row);
    quantities->setObjectName(QStringLiteral("invoice-line-quantities-") + line.id);
    quantities->setMaxLines(2);
    quantities->setKeepsWordsWhole(true);
    texts->addWidget(quantities);
    // Widened before multiplying, because the product of two 64-bit values can exceed 64 bits but
    // fits in 128. For example 5,000,000,000 units at 4,000,000,000 piastres give 2 × 10^19, above
    // the 64-bit limit of about 9.22 × 10^18, so the total becomes none and not a wrapped number.
    const __int128 lineTotal = static_cast<__int128>(line.orderedQty) * line.unitCostPiastres;
    const std::optional<int64_t> total =
        lineTotal > std::numeric_limits<int64_t>::max() || lineTotal < std::numeric_limits<int64_t>::min()
            ? std::nullopt
            : std::optional<int64_t>(static_cast<int64_t>(lineTotal));
    auto* costs = new AppText(purchasingFacts({purchasingFact(QStringLiteral("تكلفة الوحدة:"), purchasingMoneyInLine(line.unitCostPiastres)),
                                               purchasingFact(QStringLiteral("الإجمالي:"), purchasingMoneyInLine(total))}),
                              AppTextStyles::captionMuted(), row);
    costs->setObjectName(QStringLiteral("invoice-line-costs-") + line.id);
    costs->setMaxLines(2);
    costs->setKeepsWordsWhole(true);
    texts->addWidget(costs);
    rowLayout->addLayout(texts, 1);
    if (mayReceive && remaining > 0 && fields_.has(line.id)) {
      rowLayout->addWidget(new AppText(QStringLiteral("كمية الاستلام:"), AppTextStyles::label(), row), 0);
      auto* field = new QLineEdit(fields_.text(line.id), row);
      field->setObjectName(QStringLiteral("receive-qty-") + line.id);
      field->setAlignment(Qt::AlignCenter);
      field->setLayoutDirection(Qt::LeftToRight);
      // A hint for on-screen keyboards only; it does not stop other characters, so
      // readReceiveDraft() has to check the text.
      field->setInputMethodHints(Qt::ImhDigitsOnly);
      field->setFixedSize(88, controlHeight);
      field->setEnabled(!s.isSubmitting);
      // Copied because `line` refers to the invoice used for this build, which may be gone by the
      // time the user types.
      const QString lineId = line.id;
      // textEdited fires for the user's edits only. The text is stored without a rebuild, so the
      // input keeps its focus, and an earlier input mistake is withdrawn at the first change.
      connect(field, &QLineEdit::textEdited, this, [this, lineId](const QString& text) {
        fields_.setText(lineId, text);
        if (localError_) {
          localError_.reset();
          refreshBanner();
        }
      });
      rowLayout->addWidget(field, 0);
    } else if (line.orderedQty == line.receivedQty) {
      // A line with goods still due but no input, as when the user may not receive, gets neither
      // an input nor this badge.
      auto* done = new StatusBadge(QStringLiteral("مكتمل"), StatusTone::success, false, row);
      done->setObjectName(QStringLiteral("invoice-line-complete-") + line.id);
      rowLayout->addWidget(done, 0, Qt::AlignVCenter);
    }
    rows.append(row);
  }
  panel->setRows(rows);
  return panel;
}

QWidget* PurchaseInvoiceDetailPane::buildSummaryPanel(const PurchaseInvoice& invoice, bool mayReceive, bool mayCancel,
                                                      QWidget* parent) {
  const PurchaseInvoicesState& s = cubit_->state();
  auto* frame = new InvoiceSummaryFrame(parent);
  frame->setObjectName(QStringLiteral("invoice-detail-summary"));
  auto* outer = new QVBoxLayout(frame);
  // One pixel all round keeps the scroll area from covering the border painted by the frame.
  outer->setContentsMargins(1, 1, 1, 1);
  auto* scroll = new QScrollArea(frame);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // Neither the viewport nor the inner widget fills its background, so the surface painted by the
  // frame shows through.
  scroll->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->addWidget(new AppText(QStringLiteral("ملخص الفاتورة"), AppTextStyles::sectionTitle(), inner), 1);
  head->addWidget(purchaseInvoiceStatusBadge(invoice.status, inner), 0, Qt::AlignVCenter);
  column->addLayout(head);
  column->addWidget(
      purchasingLabelValueRow(QStringLiteral("المورد"), s.supplierName(invoice.supplierId), PurchasingValue::text, {}, inner));
  if (invoice.reference && !invoice.reference->isEmpty()) {
    column->addWidget(purchasingLabelValueRow(QStringLiteral("المرجع"), purchasingIsolated(*invoice.reference),
                                              PurchasingValue::figure, {}, inner));
  }
  column->addWidget(purchasingLabelValueRow(QStringLiteral("التاريخ"), purchasingIsolated(formatDateTime(invoice.createdAt)),
                                            PurchasingValue::figure, {}, inner));
  if (invoice.notes && !invoice.notes->isEmpty()) {
    column->addWidget(purchasingLabelValueRow(QStringLiteral("ملاحظات"), *invoice.notes, PurchasingValue::text, {}, inner));
  }
  auto* divider = new QFrame(inner);
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: #E3E0D9;"));
  column->addWidget(divider);
  column->addWidget(purchasingLabelValueRow(QStringLiteral("قيمة المطلوب"), purchasingMoney(invoice.orderedCostPiastres()),
                                            PurchasingValue::figure, {}, inner));
  column->addWidget(purchasingLabelValueRow(QStringLiteral("قيمة المستلم"), purchasingMoney(invoice.receivedCostPiastres()),
                                            PurchasingValue::figure, AppColors::success, inner));
  if (mayReceive || mayCancel) {
    column->addSpacing(6);
    for (QWidget* button : commandButtons(mayReceive, mayCancel, true, inner)) column->addWidget(button);
  }
  column->addStretch(1);
  scroll->setWidget(inner);
  outer->addWidget(scroll);
  return frame;
}

void PurchaseInvoiceDetailPane::submitReceive() {
  const PurchaseInvoicesState& s = cubit_->state();
  if (s.isSubmitting) return;
  const std::optional<PurchaseInvoice> invoice = s.invoiceById(invoiceId_);
  if (!invoice) return;
  const ReceiveDraft draft = readReceiveDraft(*invoice, fields_);
  if (draft.error) {
    // Kept in the pane and not in the cubit, and nothing is sent; only the banner is redrawn, so
    // the typed texts stay as they are.
    localError_ = draft.error;
    refreshBanner();
    return;
  }
  localError_.reset();
  refreshBanner();
  // The receipt can finish after the pane has been deleted, so the continuation holds a pointer
  // that then becomes null.
  QPointer<PurchaseInvoiceDetailPane> self(this);
  cubit_->receiveGoods(invoiceId_, draft.lines).then(continuationContext(this), [self](std::optional<PurchaseReceipt> receipt) {
    if (!self || !receipt) return;
    if (self->onInvoiceChanged_) self->onInvoiceChanged_();
    // Checked again because onInvoiceChanged_ is supplied from outside and may have removed the
    // pane.
    if (self) showSuccessMessage(self, QStringLiteral("تم استلام البضاعة وتحديث المخزون بنجاح"));
  });
}

void PurchaseInvoiceDetailPane::confirmCancel() {
  if (cubit_->state().isSubmitting) return;
  QPointer<PurchaseInvoiceDetailPane> self(this);
  cubit_->cancelInvoice(invoiceId_).then(continuationContext(this), [self](bool cancelled) {
    // A false answer ends here with no message of its own and without telling onInvoiceChanged_.
    if (!self || !cancelled) return;
    if (self->onInvoiceChanged_) self->onInvoiceChanged_();
    if (self) showSuccessMessage(self, QStringLiteral("تم إلغاء فاتورة الشراء"));
  });
}

// ---- PurchaseInvoiceDetailScreen

PurchaseInvoiceDetailScreen::PurchaseInvoiceDetailScreen(QString invoiceId, PurchasingPageContext context,
                                                         std::shared_ptr<PurchaseInvoicesCubit> invoicesCubit,
                                                         QWidget* parent)
    : PurchasingPage(QStringLiteral("purchase-invoice-detail-screen"), std::move(context),
                     QStringLiteral("invoice-detail-back"), AppRoutes::purchasing + QStringLiteral("?tab=invoices"),
                     parent),
      invoiceId_(std::move(invoiceId)) {
  holdOrMake(cubit_, std::move(invoicesCubit), context_.holders.invoices);
  startPage([this] {
    const PurchaseInvoicesState& s = cubit_->state();
    // A cubit handed over with a loaded list or a load under way is not asked again. After an
    // error the user starts the next try, through the refresh action or the error view.
    if (s.invoices.empty() && !s.isLoading && !s.error) (void)cubit_->load();
  });
}

// Reads the state, the width and the rights anew at each call, so the pane follows a resize or a
// change of rights when the page is next rendered.
void PurchaseInvoiceDetailScreen::render() {
  const PurchaseInvoicesState& s = cubit_->state();
  const PurchasingLayoutSize size = purchasingLayoutSizeFor(width());
  const PurchasingPermissions rights = context_.permissions();
  const std::optional<PurchaseInvoice> invoice = s.invoiceById(invoiceId_);
  PageHeaderOptions header;
  if (invoice) {
    header.title = invoice->reference && !invoice->reference->isEmpty()
                       ? QStringLiteral("فاتورة شراء #") + purchasingIsolated(*invoice->reference)
                       : QStringLiteral("فاتورة شراء");
    header.subtitle = s.supplierName(invoice->supplierId);
    auto* badge = purchaseInvoiceStatusBadge(invoice->status);
    badge->setObjectName(QStringLiteral("invoice-detail-status"));
    header.actions.append(badge);
  } else {
    header.title = QStringLiteral("تفاصيل فاتورة الشراء");
  }
  AppIconButton* refresh = refreshAction(QStringLiteral("invoice-detail-refresh"), [this] { (void)cubit_->load(); });
  refresh->setEnabled(!s.isLoading);
  header.actions.append(refresh);
  showPage(header, [&](QWidget* body) {
    // The pane stays across redraws, with the quantities typed into it.
    if (pane_) {
      pane_->setParent(body);
      pane_->update(size, rights.canReceiveGoods, rights.canManageInvoices);
    } else {
      // Made only when no pane exists. The empty callback means nothing else is told of a change,
      // which is why the pane tests onInvoiceChanged_ before calling it.
      pane_ = new PurchaseInvoiceDetailPane(cubit_, invoiceId_, size, rights.canReceiveGoods, rights.canManageInvoices,
                                            {}, body);
    }
    // setParent() hides a widget, so a pane carried over has to be shown again.
    pane_->show();
    return pane_.data();
  });
}

}  // namespace orvanta
