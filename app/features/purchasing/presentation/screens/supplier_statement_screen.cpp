/*
 * Draws a supplier's account statement, both as a pane that can be embedded and as a page of its
 * own. The pane's rebuild() chooses the loading, error, empty or statement display from the
 * cubit's state, and its builders read the statement from that same state. The page's render()
 * puts the name, the balance and the actions in a header and makes a new pane under it. Page and
 * pane share one cubit; the page starts the first load, while the pane loads only when a retry is
 * pressed.
 */
#include "features/purchasing/presentation/screens/supplier_statement_screen.h"

#include "core/navigation/app_route.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/page_header.h"
#include "core/widgets/stat_strip.h"
#include "core/widgets/status_badge.h"
#include "features/purchasing/domain/entities/piastre_sum.h"
#include "features/purchasing/presentation/cubit/supplier_statement_cubit.h"
#include "features/purchasing/presentation/widgets/purchasing_parts.h"
#include "features/purchasing/presentation/widgets/supplier_payment_dialog.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Sums in piastres. An empty one means that there is no figure to show, which the stacked display
// writes as a dash and not as zero.
struct StatementTotals {
  std::optional<int64_t> received;
  std::optional<int64_t> paid;
};

// Adds up the entries by kind: whatever is not a receipt counts as paid. Receipts of 50000 and
// 20000 with a payment of 30000 give received 70000 and paid 30000; the difference, 40000, is not
// worked out here.
StatementTotals statementTotalsOf(const SupplierStatement& statement) {
  PiastreSum received;
  PiastreSum paid;
  for (const SupplierStatementEntry& entry : statement.entries) {
    (entry.kind == SupplierStatementEntryKind::receipt ? received : paid).add(entry.amountPiastres);
  }
  return {received.value(), paid.value()};
}

}  // namespace

// ---- SupplierStatementPane

SupplierStatementPane::SupplierStatementPane(std::shared_ptr<SupplierStatementCubit> cubit,
                                             PurchasingLayoutSize layoutSize, bool canRecordPayment, bool embedded,
                                             std::function<void()> onPaymentRecorded, QWidget* parent)
    : PurchasingHolderPane(cubit.get(), parent),
      cubit_(std::move(cubit)),
      layoutSize_(layoutSize),
      canRecordPayment_(canRecordPayment),
      embedded_(embedded),
      onPaymentRecorded_(std::move(onPaymentRecorded)) {
  // The first drawing comes last, because rebuild() reads the members set above. The base is
  // initialised before cubit_ takes over the pointer, so cubit.get() still finds the holder there.
  rebuild();
}

void SupplierStatementPane::openPayment() {
  // The pane can be gone by the time the form answers, since the page makes a new pane at each
  // render(). The QPointer is then null and the callback does nothing. An answer without a value
  // counts as no payment recorded.
  QPointer<SupplierStatementPane> self(this);
  showSupplierPaymentModal(this, cubit_, [self](std::optional<bool> recorded) {
    if (self && recorded.value_or(false) && self->onPaymentRecorded_) self->onPaymentRecorded_();
  });
}

QWidget* SupplierStatementPane::paymentButton(const QString& key, bool pill, QWidget* parent) {
  // Read once, when the button is built. It stays right because the pane is rebuilt on every
  // state, so the button is disabled while a submission runs and enabled again afterwards.
  const bool busy = cubit_->state().isSubmitting;
  AppButton* button = nullptr;
  // Both forms run openPayment(), so the choice changes only the look: the pill for the embedded
  // header, the filled button for the bottom bar and the supplier card.
  if (pill) {
    button = new ActionPill(QStringLiteral("تسجيل دفعة"), [this] { openPayment(); }, kPurchasingPayments,
                            ActionPillVariant::primary, parent);
  } else {
    button = new AppButton(QStringLiteral("تسجيل دفعة"), ButtonKind::filled, parent);
    button->setAppIcon(kPurchasingPayments);
    button->setOnPressed([this] { openPayment(); });
  }
  button->setObjectName(key);
  button->setEnabled(!busy);
  return button;
}

void SupplierStatementPane::rebuild() {
  QVBoxLayout* column = freshContent();
  const SupplierStatementState& s = cubit_->state();
  // The first three cases all require that there is no statement. A reload over a loaded one
  // (isLoading true, statement set) therefore reaches the last branch and keeps the old figures
  // visible. With neither a statement nor an error, loading wins over the empty display.
  if (s.isLoading && !s.statement) {
    auto* loading = new LoadingIndicator(QStringLiteral("جاري تحميل كشف الحساب..."), 28, content_);
    loading->setObjectName(QStringLiteral("statement-loading"));
    column->addWidget(loading, 1);
  } else if (s.error && !s.statement) {
    auto* error = new ErrorMessage(*s.error, [this] { (void)cubit_->load(); }, AppIcons::errorOutline, content_);
    error->setObjectName(QStringLiteral("statement-error"));
    column->addWidget(error, 1);
  } else if (!s.statement) {
    auto* empty = new EmptyState(AppIcons::receiptLong, QStringLiteral("اختر مورداً لعرض كشف الحساب"), {}, nullptr, content_);
    empty->setObjectName(QStringLiteral("statement-empty"));
    column->addWidget(empty, 1);
  } else {
    if (embedded_) column->addWidget(buildEmbeddedHeader(content_));
    // An error beside a loaded statement is shown above it and does not replace it. The retry
    // clears the error first and then loads again.
    if (s.error) {
      auto* banner = new CompactErrorMessage(*s.error, [this] {
        cubit_->clearError();
        (void)cubit_->load();
      }, content_);
      banner->setObjectName(QStringLiteral("statement-error-banner"));
      column->addWidget(banner);
    }
    // An embedded pane is stacked even in the expanded layout: its own header already gives the
    // name and phone that the supplier card would show, and it has only part of the window's
    // width.
    if (layoutSize_ == PurchasingLayoutSize::expanded && !embedded_) {
      column->addWidget(buildExpandedContent(content_), 1);
    } else {
      column->addWidget(buildStackedContent(content_), 1);
    }
    // The bar belongs to the compact layout only. On the page, wider layouts have the payment
    // action in the page's header instead.
    if (layoutSize_ == PurchasingLayoutSize::compact && canRecordPayment_) {
      auto* bar = paymentButton(QStringLiteral("record-supplier-payment-action"), false, content_);
      bar->setFixedHeight(purchasingControlHeight(layoutSize_));
      column->addWidget(bar);
    }
  }
}

// Needs a loaded statement, as do the other build functions below: they dereference the optional
// without a check, and rebuild() calls them only in its last branch.
QWidget* SupplierStatementPane::buildEmbeddedHeader(QWidget* parent) {
  const Supplier& supplier = cubit_->state().statement->supplier;
  auto* header = new QWidget(parent);
  header->setObjectName(QStringLiteral("statement-embedded-header"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(8);
  auto* name = new AppText(supplier.name, AppTextStyles::sectionTitle(), header);
  nameRow->addWidget(name, 0);
  auto* badge = supplier.isActive ? new StatusBadge(QStringLiteral("نشط"), StatusTone::success, true, header)
                                  : new StatusBadge(QStringLiteral("غير نشط"), StatusTone::neutral, true, header);
  badge->setObjectName(QStringLiteral("statement-active-badge"));
  nameRow->addWidget(badge, 0, Qt::AlignVCenter);
  nameRow->addStretch(1);
  texts->addLayout(nameRow);
  // The phone is optional, and without one the header has just the name row, with no empty line
  // under it.
  if (supplier.phone) {
    auto* phone = new AppText(QStringLiteral("هاتف: ") + purchasingIsolated(*supplier.phone),
                              AppTextStyles::captionMuted(), header);
    phone->setObjectName(QStringLiteral("statement-embedded-phone"));
    phone->setKeepsWordsWhole(true);
    texts->addWidget(phone);
  }
  row->addLayout(texts, 1);
  if (canRecordPayment_) row->addWidget(paymentButton(QStringLiteral("record-supplier-payment-action"), true, header), 0);
  return header;
}

QWidget* SupplierStatementPane::buildStackedContent(QWidget* parent) {
  const SupplierStatement& statement = *cubit_->state().statement;
  const StatementTotals totals = statementTotalsOf(statement);
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // The balance is asked of the statement and not taken as received minus paid, so it can be shown
  // even when one of the two totals has no value.
  const int64_t balance = statement.balancePiastres();
  auto* strip = new StatStrip(
      {{QStringLiteral("الرصيد المستحق"), formatMoney(Money::fromPiastres(balance)), QStringLiteral("ج.م"),
        purchasingOwedColor(balance)},
       {QStringLiteral("إجمالي الاستلامات"),
        totals.received ? formatMoney(Money::fromPiastres(*totals.received)) : QStringLiteral("—"), QStringLiteral("ج.م")},
       {QStringLiteral("إجمالي المدفوعات"),
        totals.paid ? formatMoney(Money::fromPiastres(*totals.paid)) : QStringLiteral("—"), QStringLiteral("ج.م")}},
      layoutSize_ == PurchasingLayoutSize::compact ? std::optional<int>(3) : std::nullopt, box);
  strip->setObjectName(QStringLiteral("statement-stats"));
  column->addWidget(strip);
  column->addWidget(buildEntriesPanel(box), 1);
  return box;
}

QWidget* SupplierStatementPane::buildExpandedContent(QWidget* parent) {
  const SupplierStatement& statement = *cubit_->state().statement;
  const StatementTotals totals = statementTotalsOf(statement);
  const Supplier& supplier = statement.supplier;
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);

  // Made without a parent: the layout hands its rows to info, and setWidget() below makes info the
  // scroll area's child.
  auto* info = new QWidget;
  auto* lines = new QVBoxLayout(info);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(6);
  lines->addWidget(purchasingLabelValueRow(QStringLiteral("الاسم"), supplier.name, PurchasingValue::text));
  if (supplier.phone) {
    lines->addWidget(purchasingLabelValueRow(QStringLiteral("الهاتف"), purchasingIsolated(*supplier.phone),
                                             PurchasingValue::figure));
  }
  if (supplier.notes) lines->addWidget(purchasingLabelValueRow(QStringLiteral("ملاحظات"), *supplier.notes, PurchasingValue::text));
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: #E3E0D9;"));
  lines->addWidget(divider);
  lines->addWidget(
      purchasingLabelValueRow(QStringLiteral("إجمالي الاستلامات"), purchasingMoney(totals.received), PurchasingValue::figure));
  lines->addWidget(
      purchasingLabelValueRow(QStringLiteral("إجمالي المدفوعات"), purchasingMoney(totals.paid), PurchasingValue::figure));
  const int64_t balance = statement.balancePiastres();
  // Only a balance above zero is coloured as a warning. For 0, or for -500 when the supplier has
  // been overpaid, an invalid QColor is passed, which names no colour.
  lines->addWidget(purchasingLabelValueRow(QStringLiteral("الرصيد المستحق"), purchasingMoney(balance), PurchasingValue::figure,
                                           balance > 0 ? AppColors::warning : QColor()));
  if (canRecordPayment_) {
    lines->addSpacing(8);
    // This button has a key of its own because the page's header shows another payment button,
    // "record-supplier-payment-action", at the same time.
    lines->addWidget(paymentButton(QStringLiteral("expanded-side-record-payment-button"), false, info));
  }
  lines->addStretch(1);
  // Notes can be long, so the details scroll inside the card. With setWidgetResizable(true) info
  // follows the width of the scroll area rather than keeping its own size.
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(info);
  auto* card = new CompactCard(scroll, QStringLiteral("بيانات المورد"), {12, 12, 12, 12}, box);
  card->setObjectName(QStringLiteral("statement-supplier-card"));
  // The card keeps a fixed width, so the entries panel, with the stretch of 1, takes up any change
  // in the page's width.
  card->setFixedWidth(PurchasingScreenUtilClamp::of(this).cwi(300));
  row->addWidget(card, 0);
  row->addWidget(buildEntriesPanel(box), 1);
  return box;
}

QWidget* SupplierStatementPane::buildEntriesPanel(QWidget* parent) {
  const SupplierStatement& statement = *cubit_->state().statement;
  auto* panel = new DenseListPanel(QStringLiteral("حركات الحساب (") +
                                       toArabicDigits(QString::number(statement.entries.size())) + QStringLiteral(")"),
                                   nullptr, DenseListPanel::Sizing::fill, parent);
  panel->setObjectName(QStringLiteral("statement-entries"));
  // Shown for a supplier whose statement is loaded but has no entries, unlike "statement-empty",
  // which stands for no statement at all.
  panel->setEmptyState(new EmptyState(AppIcons::history, QStringLiteral("لا توجد حركات مسجلة لهذا المورد")));
  std::vector<DenseListRow> rows;
  rows.reserve(statement.entries.size());
  // The rows keep the order of the statement's entries. Each one shows the balance that stood
  // after it, so sorting or filtering here would make the running balances look wrong.
  for (const SupplierStatementEntry& entry : statement.entries) {
    const bool receipt = entry.kind == SupplierStatementEntryKind::receipt;
    QString title = QStringLiteral("استلام بضاعة");
    QStringList facts{purchasingIsolated(formatDateTime(entry.at))};
    if (receipt) {
      // A receipt without a reference, or with an empty one, shows only its date and time.
      if (entry.reference && !entry.reference->isEmpty()) facts << purchasingFact(QStringLiteral("مرجع:"), purchasingIsolated(*entry.reference));
    } else {
      // For a payment the reference holds the way it was paid and not a document number. Only
      // "bank_transfer" gives the bank title; any other value, and a missing reference too, reads
      // as cash.
      title = entry.reference == QLatin1String("bank_transfer") ? QStringLiteral("دفعة سداد (تحويل بنكي)")
                                                                 : QStringLiteral("دفعة سداد (نقدي)");
    }
    const QColor tone = receipt ? AppColors::warning : AppColors::success;
    // The sign comes from the entry's kind: a receipt raises what is owed and gets a plus, a
    // payment lowers it and gets a minus. It is joined to the figure before purchasingIsolated(),
    // so that the two stay one piece within the Arabic text.
    const QString amount = purchasingIsolated((receipt ? QStringLiteral("+") : QStringLiteral("-")) +
                                              formatMoney(Money::fromPiastres(entry.amountPiastres))) +
                           QStringLiteral(" ج.م");
    DenseListRow row;
    row.id = entry.id;
    // A prefix that the row's id completes: an entry with the id 7 is found as
    // "statement-entry-7".
    row.key = QStringLiteral("statement-entry-");
    row.title = title;
    row.titleKey = QStringLiteral("statement-entry-title-");
    row.subtitle = purchasingFacts(facts);
    row.subtitleKey = QStringLiteral("statement-entry-facts-");
    row.subtitlePlacement = DenseListRow::Subtitle::keepWhole;
    row.statusColor = tone;
    row.trailing = purchasingTrailingFigureParts(QStringLiteral("statement-entry-amount-"), amount, tone,
                                                 QStringLiteral("الرصيد: ") + purchasingMoney(entry.runningBalancePiastres));
    row.titleWidth = 170;
    row.subtitleMaxLines = 2;
    rows.push_back(std::move(row));
  }
  auto* model = new DenseListModel(panel);
  model->setRows(std::move(rows));
  panel->setModel(model)->setObjectName(QStringLiteral("statement-entry-rows"));
  return panel;
}

// ---- SupplierStatementScreen

SupplierStatementScreen::SupplierStatementScreen(QString supplierId, PurchasingPageContext context,
                                                 std::shared_ptr<SupplierStatementCubit> provided, QWidget* parent)
    : PurchasingPage(QStringLiteral("supplier-statement-screen"), std::move(context),
                     QStringLiteral("supplier-statement-back"), AppRoutes::purchasing, parent),
      supplierId_(std::move(supplierId)) {
  // A holder handed in for another supplier is not this page's.
  if (provided && provided->supplierId() != supplierId_) provided.reset();
  // Uses the holder handed in, if it is still set after the check above, or else makes one. The
  // lambda reads the members context_ and supplierId_, because the constructor's parameters of
  // those values have already been moved from.
  holdOrMake<SupplierStatementCubit>(cubit_, std::move(provided),
                                     [this] { return context_.holders.statement(supplierId_); });
  startPage([this] {
    const SupplierStatementState& s = cubit_->state();
    // Loads only from a blank state. A holder handed in with a statement, or with a load under
    // way, is not asked again, and one that failed shows its error and waits for the user to
    // retry.
    if (!s.statement && !s.isLoading && !s.error) (void)cubit_->load();
  });
}

PurchasingLayoutSize SupplierStatementScreen::layoutSize() const { return purchasingLayoutSizeFor(width()); }

void SupplierStatementScreen::render() {
  const SupplierStatementState& s = cubit_->state();
  // Measured once per render, so the header and the pane agree on who shows the payment button:
  // the pane's bottom bar in the compact layout, the header's pill in the others.
  const PurchasingLayoutSize size = layoutSize();
  // Asked again at each render and not stored, so a change of rights shows at the next drawing.
  const PurchasingPermissions rights = context_.permissions();
  PageHeaderOptions header;
  if (s.statement) {
    header.title = s.statement->supplier.name;
    header.subtitle = QStringLiteral("الرصيد المستحق: ") + purchasingMoney(s.statement->balancePiastres());
  } else {
    header.title = QStringLiteral("كشف حساب المورد");
    header.subtitle = QStringLiteral("كشف حساب المورد");
  }
  AppIconButton* refresh = refreshAction(QStringLiteral("supplier-statement-refresh"), [this] { (void)cubit_->load(); });
  refresh->setEnabled(!s.isLoading);
  if (size != PurchasingLayoutSize::compact && rights.canPaySuppliers) {
    // No callback is passed here: the form works on the page's own cubit, whose new states bring
    // the page up to date.
    auto* pill = new ActionPill(QStringLiteral("تسجيل دفعة"), [this] { showSupplierPaymentModal(this, cubit_); },
                                kPurchasingPayments, ActionPillVariant::primary);
    pill->setObjectName(QStringLiteral("record-supplier-payment-action"));
    pill->setEnabled(!s.isSubmitting);
    header.actions.append(pill);
  }
  // Added after the pill, so refresh is the last action whether or not the pill is there.
  header.actions.append(refresh);
  // The lambda captures this function's locals by reference, so it may only run during showPage()
  // and must not be kept for later. The pane is not embedded, as the page's header already names
  // the supplier.
  showPage(header, [&](QWidget* body) {
    return new SupplierStatementPane(cubit_, size, rights.canPaySuppliers, false, {}, body);
  });
}

}  // namespace orvanta
