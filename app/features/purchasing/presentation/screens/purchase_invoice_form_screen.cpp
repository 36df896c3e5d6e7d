/*
 * Lets a user put together a purchase invoice: pick products by search or barcode, correct
 * quantities and costs, then send it through the cubit. The draft keeps the figures as typed
 * texts, and totals and validation parse them again each time they are needed. render() throws the
 * page away and builds it from the cubit's state, the draft and the page's own texts, so whatever
 * must outlast a redraw is stored outside the widgets. Typing a figure takes a lighter path that
 * rewrites only the total labels, unless the shown message has changed. Submitting validates
 * first, and the page is left only once the cubit reports the invoice as created.
 */
#include "features/purchasing/presentation/screens/purchase_invoice_form_screen.h"

#include "core/navigation/app_route.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/continuation_context.h"
#include "core/utils/digit_normalizer.h"
#include "core/utils/money.h"
#include "core/utils/money_entry_limit.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/money_entry.h"
#include "core/widgets/page_header.h"
#include "features/purchasing/domain/entities/piastre_sum.h"
#include "features/purchasing/domain/entities/purchase_invoice.h"
#include "features/purchasing/presentation/cubit/purchase_invoices_cubit.h"
#include "features/purchasing/presentation/widgets/purchasing_parts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <limits>

namespace orvanta {

namespace {

// Both render() and refreshTotals() take the header text from here, so a full redraw and an
// in-place update show the same wording. The total may be empty and is handed on that way to
// purchasingMoney.
QString draftLinesSubtitle(const PurchaseInvoiceDraft& draft) {
  return formatNumber(double(draft.lines().size())) + QStringLiteral(" بنود · الإجمالي: ") +
         purchasingMoney(draft.totalPiastres());
}

QString quotedName(const QString& name) { return QStringLiteral("\"") + name + QStringLiteral("\""); }

// What a card of the form holds: its fields in a column 10 apart, in a widget the card takes.
struct FormCardContent {
  QWidget* inner;
  QVBoxLayout* column;
};

// The widget starts without a parent, so the caller has to pass it on to formCard once the column
// is filled. The column belongs to the widget, being built on it.
FormCardContent formCardContent() {
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  return {inner, column};
}

QWidget* formCard(QWidget* inner, const QString& title, const QString& key, QWidget* parent) {
  auto* card = new CompactCard(inner, title, {12, 12, 12, 12}, parent);
  card->setObjectName(key);
  return card;
}

}  // namespace

// ---- the draft

std::optional<int64_t> DraftInvoiceLine::parsedCostPiastres() const {
  // An empty result means the text could not be parsed. The sign is not checked here: both callers
  // test for a cost below zero themselves.
  const Result<Money> parsed = Money::parse(costText.trimmed());
  if (parsed.isFailure()) return std::nullopt;
  return parsed.value().piastres();
}

std::optional<int64_t> DraftInvoiceLine::lineTotalPiastres() const {
  // Text that cannot be read counts as 0, so a half-typed line adds 0 instead of blanking the
  // totals: quantity "" with cost "5" gives 0. Past this check an empty result can come only from
  // purchaseLineTotal, and totalPiastres() relies on that difference.
  const int64_t qty = tryParseIntInput(quantityText).value_or(0);
  const int64_t cost = parsedCostPiastres().value_or(0);
  if (qty < 1 || cost < 0) return 0;
  return purchaseLineTotal(qty, cost);
}

void PurchaseInvoiceDraft::addOrIncrement(const Product& product) {
  // Lines are found by product id, which keeps one line per product. The setters, remove() and the
  // total labels all address a line by that id alone.
  auto line = std::find_if(lines_.begin(), lines_.end(),
                           [&](const DraftInvoiceLine& l) { return l.product.id == product.id; });
  if (line != lines_.end()) {
    const std::optional<int64_t> qty = tryParseIntInput(line->quantityText);
    // "4" becomes 5, while "", "abc", "0" and "-2" all restart at 1. The largest int64_t also goes
    // back to 1, because adding one to it would overflow. The result is written over the typed
    // text; the line's cost text is left as it is.
    const int64_t next = qty && *qty >= 1 && *qty < std::numeric_limits<int64_t>::max() ? *qty + 1 : 1;
    line->quantityText = QString::number(next);
    return;
  }
  // A new line proposes the product's cost price as text, in the same form the user edits, so it
  // goes through parsedCostPiastres() like a typed cost.
  lines_.push_back({product, QStringLiteral("1"), Money::fromPiastres(product.costPrice).format()});
}

void PurchaseInvoiceDraft::remove(const QString& productId) {
  std::erase_if(lines_, [&](const DraftInvoiceLine& l) { return l.product.id == productId; });
}

void PurchaseInvoiceDraft::setQuantityText(const QString& productId, const QString& text) {
  // The text is stored unchecked, so the field can pass through states such as empty while it is
  // edited. Reading and refusing it is left to lineTotalPiastres() and validate(). An id with no
  // line changes nothing.
  for (DraftInvoiceLine& line : lines_) {
    if (line.product.id == productId) line.quantityText = text;
  }
}

void PurchaseInvoiceDraft::setCostText(const QString& productId, const QString& text) {
  for (DraftInvoiceLine& line : lines_) {
    if (line.product.id == productId) line.costText = text;
  }
}

// One line without a total makes the whole total empty, since a sum that left it out would pass
// for the full amount. Unreadable lines do not cause this, as they count as 0.
std::optional<int64_t> PurchaseInvoiceDraft::totalPiastres() const {
  PiastreSum sum;
  for (const DraftInvoiceLine& line : lines_) {
    const std::optional<int64_t> total = line.lineTotalPiastres();
    if (!total) return std::nullopt;
    sum.add(*total);
  }
  return sum.value();
}

// Checks run in a fixed order, supplier, then presence of lines, then each line from the top, and
// the first failure is the only one reported. On failure the lines gathered so far are cleared and
// supplierId stays unset, so a submission with an error carries no partial invoice.
PurchaseInvoiceDraft::Submission PurchaseInvoiceDraft::validate(const std::vector<Supplier>& activeSuppliers,
                                                                const std::optional<QString>& selectedSupplierId) const {
  Submission out;
  const Supplier* supplier = nullptr;
  for (const Supplier& s : activeSuppliers) {
    if (selectedSupplierId && s.id == *selectedSupplierId) supplier = &s;
  }
  // With nothing chosen, or a chosen supplier that is no longer active, the first active one is
  // used. buildSupplierCard() falls back to index 0 of the same list, so the invoice goes to the
  // supplier the dropdown shows; change both together.
  if (!supplier && !activeSuppliers.empty()) supplier = &activeSuppliers.front();
  if (!supplier || supplier->id.isEmpty()) {
    out.error = QStringLiteral("اختر مورداً نشطاً للفاتورة");
    return out;
  }
  if (lines_.empty()) {
    out.error = QStringLiteral("فاتورة الشراء تحتاج بنداً واحداً على الأقل");
    return out;
  }
  for (const DraftInvoiceLine& line : lines_) {
    // Unreadable text turns into 0 here and is refused with the same message as a typed 0.
    const int64_t qty = tryParseIntInput(line.quantityText).value_or(0);
    if (qty < 1) {
      out.error = QStringLiteral("كمية البند ") + quotedName(line.product.name) + QStringLiteral(" يجب أن تكون أكبر من الصفر");
      out.lines.clear();
      return out;
    }
    const std::optional<int64_t> cost = line.parsedCostPiastres();
    // A cost of exactly 0 is accepted; only unreadable or negative costs are refused.
    if (!cost || *cost < 0) {
      out.error = QStringLiteral("تكلفة الوحدة للبند ") + quotedName(line.product.name) + QStringLiteral(" غير صحيحة");
      out.lines.clear();
      return out;
    }
    // Quantity and cost can each be acceptable while their product is not, so the line's total
    // needs a check of its own.
    if (!purchaseLineTotal(qty, *cost)) {
      // The shared limit message is joined on without its first word, as this sentence already has
      // a subject. mid() cuts by length and does not look at the text, so that message has to keep
      // opening with this very word and space.
      out.error = QStringLiteral("إجمالي البند ") + quotedName(line.product.name) + QStringLiteral(" ") +
                  moneyEntryLimitMessage().mid(QStringLiteral("المبلغ ").size());
      out.lines.clear();
      return out;
    }
    out.lines.push_back({line.product.id, qty, *cost});
  }
  out.supplierId = supplier->id;
  return out;
}

BarcodeMatch matchBarcode(const QString& typed, const std::vector<Product>& products) {
  BarcodeMatch match;
  // The converted text is returned even when no product matches, because submitBarcode() shows it
  // in its message. An empty converted text tells the caller that nothing was entered.
  match.converted = normalizeOptionalDigits(typed).value_or(QString());
  if (match.converted.isEmpty()) return match;
  const QString wanted = match.converted.toLower();
  for (const Product& product : products) {
    if (!product.barcode) continue;
    // The comparison ignores case and spaces around the stored barcode, so a stored " Ab12 " is
    // compared as "ab12". It needs the whole code, unlike the search, and the first product in
    // list order wins if two share one.
    if (product.barcode->trimmed().toLower() == wanted) {
      match.product = product;
      break;
    }
  }
  return match;
}

std::vector<Product> productsMatching(const std::vector<Product>& products, const QString& query) {
  // A blank query keeps the whole list in its order. Otherwise a product stays if the query
  // appears anywhere in its name or its barcode, ignoring case; one without a barcode can match by
  // name only.
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return products;
  std::vector<Product> out;
  for (const Product& product : products) {
    if (product.name.toLower().contains(q) || (product.barcode && product.barcode->toLower().contains(q))) {
      out.push_back(product);
    }
  }
  return out;
}

// ---- the page

PurchaseInvoiceFormScreen::PurchaseInvoiceFormScreen(PurchasingPageContext context,
                                                     std::shared_ptr<PurchaseInvoicesCubit> invoicesCubit,
                                                     QWidget* parent)
    : PurchasingPage(QStringLiteral("purchase-invoice-form-screen"), std::move(context),
                     QStringLiteral("invoice-form-back"), AppRoutes::purchasing + QStringLiteral("?tab=invoices"),
                     parent) {
  // The holder is looked up in context_, the base's member, because the context parameter was
  // already moved from in the initializer list.
  holdOrMake(cubit_, std::move(invoicesCubit), context_.holders.invoices);
  startPage([this] {
    const PurchaseInvoicesState& s = cubit_->state();
    // A holder that already has suppliers or products, or is loading them, is used as it is, so
    // opening the form does not start a second load.
    if (s.suppliers.empty() && s.products.empty() && !s.isLoading) (void)cubit_->load();
  });
}

void PurchaseInvoiceFormScreen::render() {
  // The page is drawn anew; the field that had the focus gets it back, with its cursor.
  const PurchasingFocusMemo focus = PurchasingFocusMemo::capture(this);
  const PurchaseInvoicesState& s = cubit_->state();
  const PurchasingLayoutSize size = purchasingLayoutSizeFor(width());
  const PurchasingScreenUtilClamp scale = PurchasingScreenUtilClamp::of(this);
  // These labels belong to the page about to be replaced. buildLinesPanel() fills the list again
  // for the new one, and refreshTotals() must not find old entries in it.
  lineTotals_.clear();
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  PageHeaderOptions options;
  options.title = QStringLiteral("فاتورة شراء جديدة");
  options.subtitle = draftLinesSubtitle(draft_);
  options.leading = back_;
  if (size != PurchasingLayoutSize::compact) options.actions.append(createButton(true, page));
  header_ = new PageHeader(options, page);
  column->addWidget(header_);
  // The back button is one widget reused by each new header. Qt hides a widget when its parent
  // changes, so it has to be shown again after the move.
  back_->show();

  auto* area = new QWidget(page);
  auto* areaLayout = new QVBoxLayout(area);
  const int pad = scale.cwi(16);
  areaLayout->setContentsMargins(pad, pad, pad, pad);
  areaLayout->setSpacing(12);
  // The page's own message hides the cubit's error while both exist.
  const std::optional<QString> shown = localError_ ? localError_ : s.error;
  if (shown) {
    auto* banner = new CompactErrorMessage(*shown, [this] {
      // Closing the banner clears both sources, otherwise the cubit's error would appear in place
      // of the dismissed one. The page's message is not part of the cubit's state, hence the
      // direct render().
      localError_.reset();
      localErrorFromDraft_ = false;
      cubit_->clearError();
      render();
    }, area);
    banner->setObjectName(QStringLiteral("invoice-form-banner"));
    areaLayout->addWidget(banner);
  }

  // The loading view appears only while there are no products yet. A later reload leaves the form
  // usable on screen.
  if (s.isLoading && s.products.empty()) {
    auto* loading = new LoadingIndicator(QStringLiteral("جاري تحميل الموردين والمنتجات..."), 28, area);
    loading->setObjectName(QStringLiteral("invoice-form-loading"));
    areaLayout->addWidget(loading, 1);
  } else if (size == PurchasingLayoutSize::expanded) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* first = new QVBoxLayout;
    first->setSpacing(12);
    first->addWidget(buildSupplierCard(area));
    first->addWidget(buildPickerCard(true, area), 1);
    row->addLayout(first, 2);
    row->addWidget(buildLinesPanel(true, area), 3);
    areaLayout->addLayout(row, 1);
  } else {
    auto* scroll = new QScrollArea(area);
    scroll->setObjectName(QStringLiteral("invoice-form-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->setSpacing(12);
    innerLayout->addWidget(buildSupplierCard(inner));
    innerLayout->addWidget(buildPickerCard(false, inner));
    innerLayout->addWidget(buildLinesPanel(false, inner));
    innerLayout->addStretch(1);
    scroll->setWidget(inner);
    areaLayout->addWidget(scroll, 1);
  }
  column->addWidget(area, 1);
  // In the compact layout the header has no create button, so this bar holds the only one. Its
  // spinner is turned off, so the fixed height below applies to the button itself and not to a box
  // around it.
  if (size == PurchasingLayoutSize::compact) {
    auto* bar = new QWidget(page);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(pad, 8, pad, 8);
    QWidget* create = createButton(false, bar);
    create->setFixedHeight(48);
    barLayout->addWidget(create, 1);
    column->addWidget(bar);
  }
  setBody(page);

  // Has to follow setBody(), when the new fields are in place, just as the capture has to run
  // while the old ones still exist.
  focus.restore(page);
}

QWidget* PurchaseInvoiceFormScreen::createButton(bool spinner, QWidget* parent) {
  const bool busy = cubit_->state().isSubmitting;
  auto* button = new AppButton(QStringLiteral("إنشاء فاتورة الشراء"), ButtonKind::filled, parent);
  button->setObjectName(QStringLiteral("create-invoice-submit-button"));
  button->setAppIcon(AppIcons::check);
  button->setOnPressed([this] { submitInvoice(); });
  button->setEnabled(!busy);
  // The caller gets the bare button, or while submitting a box with a spinner beside it. The
  // object name stays on the button in both cases, so looking it up by name works either way.
  if (!spinner || !busy) return button;
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(new Spinner(16, 2, box));
  button->setParent(box);
  row->addWidget(button);
  return box;
}

QWidget* PurchaseInvoiceFormScreen::buildSupplierCard(QWidget* parent) {
  const PurchaseInvoicesState& s = cubit_->state();
  const bool busy = s.isSubmitting;
  const int controlHeight = purchasingControlHeight(purchasingLayoutSizeFor(width()));
  const auto [inner, column] = formCardContent();
  const std::vector<Supplier> active = s.activeSuppliers();
  if (active.empty()) {
    auto* none = new AppText(QStringLiteral("لا يوجد موردون نشطون حالياً. أضف مورداً أولاً من تبويب الموردين."),
                             AppTextStyles::body().withColor(AppColors::warningText), inner);
    none->setObjectName(QStringLiteral("invoice-no-active-suppliers"));
    none->setMaxLines(3);
    column->addWidget(none);
  } else {
    column->addWidget(new AppText(QStringLiteral("المورد *"), AppTextStyles::label(), inner));
    auto* dropdown = new QComboBox(inner);
    dropdown->setObjectName(QStringLiteral("invoice-supplier-dropdown"));
    dropdown->setFixedHeight(controlHeight);
    int current = 0;
    for (size_t i = 0; i < active.size(); ++i) {
      dropdown->addItem(active[i].name, active[i].id);
      if (selectedSupplierId_ && active[i].id == *selectedSupplierId_) current = static_cast<int>(i);
    }
    dropdown->setCurrentIndex(current);
    dropdown->setEnabled(!busy);
    // activated is emitted for a user's choice and not for setCurrentIndex(), so showing the first
    // supplier by default does not record it as selected. selectedSupplierId_ stays unset until
    // the user picks one.
    connect(dropdown, &QComboBox::activated, this,
            [this, dropdown](int index) { selectedSupplierId_ = dropdown->itemData(index).toString(); });
    column->addWidget(dropdown);
  }
  auto* fields = new QHBoxLayout;
  fields->setSpacing(10);
  auto* reference = new AppTextField(QStringLiteral("invoice-reference-field"), QStringLiteral("رقم مرجع الفاتورة"), inner);
  reference->lineEdit()->setPlaceholderText(QStringLiteral("INV-001"));
  reference->lineEdit()->setLayoutDirection(Qt::LeftToRight);
  reference->lineEdit()->setFixedHeight(controlHeight);
  // Each render creates new fields, so the reference and notes live in referenceText_ and
  // notesText_ and are put back here. The edit handlers only store the text; no redraw is needed,
  // as nothing else on the page shows it.
  reference->setText(referenceText_);
  reference->setEnabled(!busy);
  connect(reference, &AppTextField::textEdited, this, [this](const QString& text) { referenceText_ = text; });
  auto* notes = new AppTextField(QStringLiteral("invoice-notes-field"), QStringLiteral("ملاحظات"), inner);
  notes->lineEdit()->setFixedHeight(controlHeight);
  notes->setText(notesText_);
  notes->setEnabled(!busy);
  connect(notes, &AppTextField::textEdited, this, [this](const QString& text) { notesText_ = text; });
  fields->addWidget(reference, 1);
  fields->addWidget(notes, 1);
  column->addLayout(fields);
  return formCard(inner, QStringLiteral("بيانات الفاتورة والمورد"), QStringLiteral("invoice-supplier-card"), parent);
}

QWidget* PurchaseInvoiceFormScreen::buildPickerCard(bool fill, QWidget* parent) {
  const PurchaseInvoicesState& s = cubit_->state();
  const bool busy = s.isSubmitting;
  const int controlHeight = purchasingControlHeight(purchasingLayoutSizeFor(width()));
  const auto [inner, column] = formCardContent();
  auto* search = new AppTextField(QStringLiteral("invoice-product-search-field"), QString(), inner);
  search->lineEdit()->setPlaceholderText(QStringLiteral("ابحث عن منتج بالاسم أو الباركود..."));
  search->lineEdit()->setFixedHeight(controlHeight);
  search->setText(searchQuery_);
  auto* searchIcon = new AppIconButton(AppIcons::search, QString());
  // The icon lets mouse events through, so it is decoration and not a button of its own.
  searchIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
  search->addLeading(searchIcon);
  // Each edit redraws the page to filter the list, which replaces this very field. The focus memo
  // in render() is what lets the user go on typing.
  connect(search, &AppTextField::textEdited, this, [this](const QString& text) {
    searchQuery_ = text;
    render();
  });
  column->addWidget(search);

  auto* barcodeRow = new QHBoxLayout;
  barcodeRow->setSpacing(8);
  auto* barcode = new AppTextField(QStringLiteral("invoice-barcode-field"), QString(), inner);
  barcode->lineEdit()->setPlaceholderText(QStringLiteral("إدخال باركود سريع..."));
  barcode->lineEdit()->setLayoutDirection(Qt::LeftToRight);
  barcode->lineEdit()->setFixedHeight(controlHeight);
  auto* scannerIcon = new AppIconButton(kPurchasingScanner, QString());
  scannerIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
  scannerIcon->setFocusPolicy(Qt::NoFocus);
  barcode->addLeading(scannerIcon);
  barcode->setText(barcodeText_);
  barcode->setEnabled(!busy);
  connect(barcode, &AppTextField::textEdited, this, [this](const QString& text) { barcodeText_ = text; });
  connect(barcode, &AppTextField::submitted, this, [this] { submitBarcode(); });
  barcodeRow->addWidget(barcode, 1);
  auto* add = new ActionPill(QStringLiteral("إضافة بالباركود"), [this] { submitBarcode(); }, AppIcons::add,
                             ActionPillVariant::secondary, inner);
  add->setObjectName(QStringLiteral("invoice-barcode-add-button"));
  add->setEnabled(!busy);
  barcodeRow->addWidget(add, 0, Qt::AlignBottom);
  column->addLayout(barcodeRow);

  auto* list = new DenseListPanel({}, nullptr, DenseListPanel::Sizing::fill, inner);
  list->setObjectName(QStringLiteral("invoice-product-list"));
  list->setEmptyState(new EmptyState(AppIcons::inventory2, QStringLiteral("لا توجد منتجات مطابقة")));
  // Rows are built as the list shows them: a catalogue of thousands makes no row it does not draw.
  const auto pickable = std::make_shared<const std::vector<Product>>(productsMatching(s.products, searchQuery_));
  auto* model = new DenseListModel(list);
  // The row builder is called after this function has returned, so it shares ownership of the
  // filtered list. That list is a copy taken at this render; later changes to the state or the
  // query show up with the next one.
  model->setSource(static_cast<int>(pickable->size()), [this, busy, pickable](int i) {
    const Product& product = (*pickable)[static_cast<size_t>(i)];
    const QString subtitle =
        product.barcode ? purchasingFacts({purchasingFact(QStringLiteral("باركود:"), purchasingIsolated(*product.barcode)),
                                           purchasingMoneyInLine(product.costPrice)})
                        : purchasingFact(QStringLiteral("تكلفة افتراضية:"), purchasingMoneyInLine(product.costPrice));
    DenseListRow row;
    row.id = product.id;
    row.key = QStringLiteral("pick-product-");
    row.title = product.name;
    row.titleKey = QStringLiteral("pick-product-name-");
    // The barcode and the cost wrap onto a second line, under the name where the card is narrow,
    // rather than cutting the cost.
    row.subtitle = subtitle;
    row.subtitleKey = QStringLiteral("pick-product-facts-");
    row.subtitlePlacement = DenseListRow::Subtitle::keepWhole;
    row.titleWidth = 170;
    row.subtitleMaxLines = 2;
    ListPart add = ListPart::button(QStringLiteral("pick-product-add-"), AppIcons::add, QStringLiteral("إضافة"));
    // The whole row is the target: the add part is marked inert and the product is added through
    // row.onTap, which is set only when no submission is running.
    add.inert = true;
    row.trailing.push_back(std::move(add));
    row.tappable = !busy;
    // product is captured by value, so the tap does not depend on the list the reference points
    // into.
    if (!busy) row.onTap = [this, product] { addProduct(product); };
    return row;
  });
  list->setModel(model)->setObjectName(QStringLiteral("invoice-product-rows"));
  // Outside the expanded layout this card sits in a scrolling page, so the list is capped to leave
  // the lines panel within reach. In the expanded layout it stretches, with a minimum height only.
  if (!fill) list->setMaximumHeight(qRound(PurchasingScreenUtilClamp::of(this).ch(240)));
  else list->setMinimumHeight(160);
  column->addWidget(list, 1);
  return formCard(inner, QStringLiteral("اختيار المنتجات (بحث أو باركود)"), QStringLiteral("invoice-picker-card"),
                  parent);
}

QWidget* PurchaseInvoiceFormScreen::buildLinesPanel(bool fill, QWidget* parent) {
  const bool busy = cubit_->state().isSubmitting;
  auto* total = new AppText(QStringLiteral("الإجمالي: ") + purchasingMoney(draft_.totalPiastres()),
                            AppTextStyles::bodyStrong().withTabularFigures());
  total->setObjectName(QStringLiteral("invoice-lines-total"));
  total->setKeepsWordsWhole(true);
  // Kept so that refreshTotals() can change the text without rebuilding the panel; render() points
  // it at the new label each time.
  linesTotal_ = total;
  auto* panel = new DenseListPanel(QStringLiteral("بنود الفاتورة (") + formatNumber(double(draft_.lines().size())) +
                                       QStringLiteral(")"),
                                   total, fill ? DenseListPanel::Sizing::fill : DenseListPanel::Sizing::shrinkWrap,
                                   parent);
  panel->setObjectName(QStringLiteral("invoice-lines-panel"));
  panel->setEmptyState(new EmptyState(AppIcons::receiptLong, QStringLiteral("أضف منتجات من القائمة أو بالباركود لتكوين الفاتورة")));
  const int controlHeight = purchasingControlHeight(purchasingLayoutSizeFor(width()));
  QList<QWidget*> rows;
  for (const DraftInvoiceLine& line : draft_.lines()) {
    const QString productId = line.product.id;
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("invoice-line-") + productId);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new AppText(line.product.name, AppTextStyles::bodyStrong(), row));
    auto* lineTotal = new AppText(QStringLiteral("الإجمالي: ") + purchasingMoney(line.lineTotalPiastres()),
                                  AppTextStyles::captionMuted().withTabularFigures(), row);
    lineTotal->setObjectName(QStringLiteral("invoice-line-total-") + productId);
    lineTotal->setKeepsWordsWhole(true);
    lineTotals_.emplace_back(productId, lineTotal);
    texts->addWidget(lineTotal);
    layout->addLayout(texts, 1);

    // A line's figure: left to right at the control height, written into the draft as typed.
    const auto figureField = [&](const QString& key, const QString& label, const QString& text, int fieldWidth,
                                 const std::function<void(AppTextField*)>& kind,
                                 void (PurchaseInvoiceDraft::*write)(const QString&, const QString&)) {
      auto* field = new AppTextField(key + productId, label, row);
      field->setText(text);
      kind(field);
      field->lineEdit()->setLayoutDirection(Qt::LeftToRight);
      field->lineEdit()->setFixedHeight(controlHeight);
      field->setFixedWidth(fieldWidth);
      field->setEnabled(!busy);
      // The handler captures the product id and not the line, since lines can be added or removed.
      // The draft is written first because both the recheck and the totals read it. A full redraw
      // happens only if the message changed; otherwise the labels are updated and the field being
      // typed in stays untouched.
      connect(field, &AppTextField::textEdited, this, [this, productId, write](const QString& typed) {
        (draft_.*write)(productId, typed);
        if (recheckDraftError()) render();
        else refreshTotals();
      });
      layout->addWidget(field, 0);
    };
    figureField(QStringLiteral("invoice-line-qty-"), QStringLiteral("الكمية"), line.quantityText, 82,
                [](AppTextField* qty) { qty->setKeyboard(AppTextField::Keyboard::number); },
                &PurchaseInvoiceDraft::setQuantityText);
    figureField(QStringLiteral("invoice-line-cost-"), QStringLiteral("التكلفة (ج.م)"), line.costText, 110,
                [](AppTextField* cost) {
                  cost->setKeyboard(AppTextField::Keyboard::decimal);
                  limitToMoneyEntry(cost);
                },
                &PurchaseInvoiceDraft::setCostText);
    auto* remove = new AppIconButton(kPurchasingDelete, QStringLiteral("حذف البند"), row);
    remove->setObjectName(QStringLiteral("invoice-line-remove-") + productId);
    remove->setIconColor(AppColors::danger);
    remove->setEnabled(!busy);
    connect(remove, &QAbstractButton::clicked, this, [this, productId] {
      // The recheck's answer can be ignored, as the page is redrawn anyway to drop the row. It
      // still has to run first, so a message about the removed line is gone from that redraw.
      draft_.remove(productId);
      (void)recheckDraftError();
      render();
    });
    layout->addWidget(remove, 0, Qt::AlignVCenter);
    rows.append(row);
  }
  panel->setRows(rows);
  return panel;
}

// Rewrites the header, the panel's total and each line's total in place. It adds or removes no
// rows, so a change in the set of lines needs render() instead.
void PurchaseInvoiceFormScreen::refreshTotals() {
  if (header_) header_->setSubtitle(draftLinesSubtitle(draft_));
  if (linesTotal_) linesTotal_->setText(QStringLiteral("الإجمالي: ") + purchasingMoney(draft_.totalPiastres()));
  for (const auto& [productId, label] : lineTotals_) {
    if (!label) continue;
    for (const DraftInvoiceLine& line : draft_.lines()) {
      if (line.product.id == productId) label->setText(QStringLiteral("الإجمالي: ") + purchasingMoney(line.lineTotalPiastres()));
    }
  }
}

bool PurchaseInvoiceFormScreen::recheckDraftError() {
  // Only a message that came from validate() is brought up to date. One about an unknown barcode
  // has nothing to do with the figures and stays as it is.
  if (!localErrorFromDraft_) return false;
  const std::optional<QString> now = draft_.validate(cubit_->state().activeSuppliers(), selectedSupplierId_).error;
  // Returns true when the banner must be redrawn. If line A is corrected and line B is also wrong,
  // the message moves on to B; if nothing else is wrong, it becomes empty and the flag drops with
  // it. An unchanged message returns false and spares the redraw.
  if (now == localError_) return false;
  localError_ = now;
  localErrorFromDraft_ = now.has_value();
  return true;
}

void PurchaseInvoiceFormScreen::addProduct(const Product& product) {
  if (cubit_->state().isSubmitting) return;
  // Adding a product drops the page's message of either kind without checking the draft again. A
  // line that is still wrong is reported at the next submit.
  localError_.reset();
  localErrorFromDraft_ = false;
  draft_.addOrIncrement(product);
  render();
}

void PurchaseInvoiceFormScreen::submitBarcode() {
  if (cubit_->state().isSubmitting) return;
  const BarcodeMatch match = matchBarcode(barcodeText_, cubit_->state().products);
  // A blank entry does nothing and leaves a message already shown in place.
  if (match.converted.isEmpty()) return;
  if (match.product) {
    // Cleared before addProduct(), whose render() fills the barcode field from this text. When no
    // product matches, the text is kept so the user can correct it.
    barcodeText_.clear();
    addProduct(*match.product);
    return;
  }
  localError_ = QStringLiteral("لم يتم العثور على منتج بالباركود: ") + match.converted;
  // Marks the message as not coming from the draft; otherwise the next edit of a figure would
  // replace it with validate()'s result.
  localErrorFromDraft_ = false;
  render();
}

void PurchaseInvoiceFormScreen::submitInvoice() {
  const PurchaseInvoicesState& s = cubit_->state();
  if (s.isSubmitting || holdsRefusedEntry(this)) return;
  const PurchaseInvoiceDraft::Submission submission = draft_.validate(s.activeSuppliers(), selectedSupplierId_);
  if (submission.error) {
    localError_ = submission.error;
    // From here on, edits to the lines keep this message current through recheckDraftError().
    localErrorFromDraft_ = true;
    render();
    return;
  }
  localError_.reset();
  localErrorFromDraft_ = false;
  // Reference and notes of nothing but spaces are sent as absent, not as empty texts.
  const QString reference = referenceText_.trimmed();
  const QString notes = notesText_.trimmed();
  // The answer may arrive after the page has gone, so it is reached through a QPointer that turns
  // null. If the invoice was not created, the page stays open with the draft unchanged.
  QPointer<PurchaseInvoiceFormScreen> self(this);
  cubit_
      ->createInvoice(submission.supplierId, submission.lines,
                      reference.isEmpty() ? std::nullopt : std::optional<QString>(reference),
                      notes.isEmpty() ? std::nullopt : std::optional<QString>(notes))
      .then(continuationContext(this), [self](bool created) {
        if (self && created) self->leave();
      });
  // Takes down a banner whose message was cleared above, which is the page's own field and not
  // part of the cubit's state.
  render();
}

}  // namespace orvanta
