/*
 * Collects an opening quantity and cost for one product and passes them to the declaring use case,
 * closing with true once that succeeds. The constructor keeps the products that qualify and builds
 * the input fields only when there are some, so other methods have to allow for missing fields.
 * Edits lead to onInputsChanged, which shows the figures worked out by preview(). Submitting
 * validates the raw texts again and does not reuse the preview. While a save runs, saving_ blocks
 * closing and a second submission.
 */
#include "features/inventory/presentation/widgets/opening_stock_dialog.h"

#include "core/error/exceptions.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/arabic_format.h"
#include "core/utils/continuation_context.h"
#include "core/utils/digits.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/money_entry.h"
#include "features/inventory/presentation/widgets/product_field_row.h"
#include "features/inventory/presentation/widgets/product_form_rules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace orvanta {

namespace {

// A whole number of at least 1, digits in any of the three sets.
std::optional<int64_t> tryParsePositiveInt(const QString& text) {
  bool ok = false;
  // Digits are normalized first because toLongLong reads only plain ASCII digits. Text such as
  // "12.5", an empty string or a number beyond 64 bits clears ok, and "0" fails the range test
  // that follows.
  const qlonglong value = normalizeDigits(text).trimmed().toLongLong(&ok);
  if (!ok || value < 1) return std::nullopt;
  return value;
}

constexpr AppIcon kCalculateIcon{0xea5f};  // calculate
constexpr AppIcon kShieldIcon{0xe9e0};     // shield

// A panel with an optional icon at the start of its content.
QWidget* panel(const QString& key, QWidget* content, AppIcon icon = {}) {
  QWidget* inner = content;
  // Without an icon the content goes straight into the card. With one, a row wraps both and pins
  // the icon to the top, level with the start of a text that runs over several lines.
  if (!icon.isNull()) {
    inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* glyph = new AppIconView(icon, 20, AppColors::textSecondary);
    glyph->setObjectName(key + QStringLiteral("-icon"));
    row->addWidget(glyph, 0, Qt::AlignTop);
    row->addWidget(content, 1);
  }
  auto* card = new CompactCard(inner);
  card->setObjectName(key);
  return card;
}

}  // namespace

// Copies the qualifying products, so the caller's vector need not outlive the constructor. A
// missing actorId does not prevent opening; submit() reports it.
OpeningStockDialog::OpeningStockDialog(const std::vector<Product>& products, std::optional<QString> actorId,
                                       std::shared_ptr<DeclareOpeningStock> declareOpeningStock, QWidget* parent)
    : AppDialog(QStringLiteral("إعلان الرصيد الافتتاحي للمخزون"), new QWidget, AppDialogSize::lg, parent),
      actorId_(std::move(actorId)),
      declare_(std::move(declareOpeningStock)) {
  setObjectName(QStringLiteral("opening-stock-dialog"));
  setSubtitle(QStringLiteral("تحديد الكمية والتكلفة الافتتاحية بدون فواتير موردين سابقة"));
  for (const Product& p : products) {
    // Only products that are not deleted and have no known valuation qualify, which leaves out
    // those already valued.
    if (!p.isDeleted && p.inventoryValuationStatus == InventoryValuationStatus::unknown) eligible_.push_back(p);
  }
  auto* layout = new QVBoxLayout(content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);

  if (eligible_.empty()) {
    layout->addWidget(panel(QStringLiteral("opening-stock-empty-banner"),
                            new AppText(QStringLiteral("لا توجد منتجات غير مُقيَّمة لإعلان رصيدها الافتتاحي"))));
  } else {
    product_ = new QComboBox;
    product_->setObjectName(QStringLiteral("opening-stock-product-field"));
    // Entry i of the combo box must stay eligible_[i], because chosen() looks the product up by
    // index.
    for (const Product& p : eligible_) product_->addItem(p.name, p.id);
    // A long name is cut with an ellipsis instead of widening its half of the row.
    product_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    product_->setMinimumContentsLength(8);
    quantity_ = new AppTextField(QStringLiteral("opening-stock-quantity-field"), QStringLiteral("الكمية الافتتاحية *"));
    quantity_->setKeyboard(AppTextField::Keyboard::number);
    layout->addWidget(new ProductFieldRow(labelledControl(QStringLiteral("المنتج *"), product_), quantity_));

    costMode_ = new QComboBox;
    costMode_->setObjectName(QStringLiteral("opening-stock-cost-mode-field"));
    // The order matters: mode() takes index 1 as total cost and anything else as unit cost.
    costMode_->addItem(QStringLiteral("تكلفة الوحدة"));
    costMode_->addItem(QStringLiteral("التكلفة الإجمالية"));
    cost_ = new AppTextField(QStringLiteral("opening-stock-cost-field"), QStringLiteral("تكلفة الوحدة الافتتاحية *"));
    cost_->setKeyboard(AppTextField::Keyboard::decimal);
    limitToMoneyEntry(cost_);
    cost_->setSuffix(QStringLiteral("ج.م"));
    layout->addWidget(new ProductFieldRow(labelledControl(QStringLiteral("طريقة إدخال التكلفة *"), costMode_), cost_));

    status_ = new QComboBox;
    status_->setObjectName(QStringLiteral("opening-stock-status-field"));
    status_->addItem(QStringLiteral("تقدير افتتاحي"));
    reason_ = new AppTextField(QStringLiteral("opening-stock-reason-field"), QStringLiteral("ملاحظة / بيان الافتتاح (اختياري)"));
    reason_->lineEdit()->setPlaceholderText(QStringLiteral("مثال: جرد تأسيس المتجر"));
    layout->addWidget(new ProductFieldRow(labelledControl(QStringLiteral("حالة التقييم الافتتاحي *"), status_), reason_));

    auto* summaryBox = new QWidget;
    auto* summaryLayout = new QVBoxLayout(summaryBox);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    summaryTitle_ = new AppText({}, AppTextStyles::bodyStrong());
    summaryTitle_->setObjectName(QStringLiteral("opening-stock-summary-title"));
    summaryLine_ = new AppText({}, AppTextStyles::captionMuted());
    summaryLine_->setObjectName(QStringLiteral("opening-stock-summary-line"));
    summaryLayout->addWidget(summaryTitle_);
    summaryLayout->addWidget(summaryLine_);
    summary_ = panel(QStringLiteral("opening-stock-summary-panel"), summaryBox, kCalculateIcon);
    layout->addWidget(summary_);

    // Connected only after the combo boxes are filled and summary_ exists. Adding the first item
    // to an empty combo box already changes its current index, and the handlers use summary_.
    connect(product_, &QComboBox::currentIndexChanged, this, [this] { syncQuantityWithSelectedProduct(); });
    connect(costMode_, &QComboBox::currentIndexChanged, this, [this] {
      // Only the label changes with the mode. The typed amount stays and is read anew: 100 with
      // quantity 4 is a total of 400 as unit cost, but a unit average of 25 as total cost.
      cost_->setLabelText(mode() == OpeningCostInputMode::unitCost ? QStringLiteral("تكلفة الوحدة الافتتاحية *")
                                                                   : QStringLiteral("التكلفة الإجمالية الافتتاحية *"));
      onInputsChanged();
    });
    connect(quantity_, &AppTextField::textEdited, this, [this] { onInputsChanged(); });
    connect(cost_, &AppTextField::textEdited, this, [this] { onInputsChanged(); });
    // The first product is already selected at this point, so its quantity and unit are filled in
    // by hand once.
    syncQuantityWithSelectedProduct();
  }
  layout->addWidget(panel(
      QStringLiteral("opening-stock-info-panel"),
      new AppText(QStringLiteral("يُسجّل هذا الإجراء رصيداً وتقييماً افتتاحياً للمخزون فقط دون إنشاء فاتورة مورد أو مصروف نقدي."),
                  AppTextStyles::captionMuted()),
      kShieldIcon));
  layout->addStretch(1);

  submit_ = new AppButton(QStringLiteral("تأكيد الرصيد الافتتاحي"), ButtonKind::filled);
  submit_->setObjectName(QStringLiteral("opening-stock-submit-action"));
  submit_->setAppIcon(AppIcons::check);
  submit_->setOnPressed([this] { submit(); });
  submit_->setEnabled(!eligible_.empty());
  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel_->setObjectName(QStringLiteral("opening-stock-cancel-action"));
  cancel_->setOnPressed([this] { closeWith(false); });
  setActions({submit_, cancel_});
  // Closing is ignored during a save, so the dialog is still there to show a failure or to close
  // with true.
  setOnClose([this] {
    if (!saving_) closeWith(false);
  });
}

// Returns a pointer into eligible_, which stays valid because the vector is filled only in the
// constructor. It is null when there is no combo box or nothing is selected.
const Product* OpeningStockDialog::chosen() const {
  if (product_ == nullptr || product_->currentIndex() < 0) return nullptr;
  return &eligible_[static_cast<size_t>(product_->currentIndex())];
}

OpeningCostInputMode OpeningStockDialog::mode() const {
  return costMode_ != nullptr && costMode_->currentIndex() == 1 ? OpeningCostInputMode::totalCost
                                                                 : OpeningCostInputMode::unitCost;
}

// Selecting a product overwrites whatever quantity was typed: a recorded stock of 12 fills in
// "12", while zero or less leaves the field empty. A product without a unit gets the general piece
// label. The cost is kept, so the summary has to be recalculated at the end.
void OpeningStockDialog::syncQuantityWithSelectedProduct() {
  const Product* p = chosen();
  quantity_->setText(p != nullptr && p->quantity > 0 ? QString::number(static_cast<qint64>(p->quantity)) : QString());
  quantity_->setSuffix(p != nullptr && !p->unit.isEmpty() ? productUnitLabel(p->unit) : QStringLiteral("قطعة"));
  onInputsChanged();
}

// Returns nothing unless both quantity and cost can be used. At unit cost, 3 pieces at 250
// piastres give a total of 750 and an average of 250. At total cost, 1000 piastres for 3 pieces
// give an average of 333, as integer division drops the remainder.
std::optional<OpeningPreview> OpeningStockDialog::preview() const {
  if (quantity_ == nullptr) return std::nullopt;
  const std::optional<int64_t> quantity = tryParsePositiveInt(quantity_->text());
  const std::optional<int64_t> cost = moneyPiastresOf(cost_->text());
  if (!quantity || !cost || *cost < 0) return std::nullopt;
  int64_t total = *cost;
  if (mode() == OpeningCostInputMode::unitCost) {
    try {
      total = checkedCostMultiply(*quantity, *cost);
    } catch (const AppException&) {
      // A multiplication that is refused merely hides the summary while typing; costError() turns
      // the same exception into a message on submission.
      return std::nullopt;
    }
  }
  // The division cannot meet zero, because tryParsePositiveInt accepts nothing below 1.
  return OpeningPreview{*quantity, total, total / *quantity};
}

void OpeningStockDialog::onInputsChanged() {
  const std::optional<OpeningPreview> figures = preview();
  // The summary disappears as soon as an input becomes unusable, so no outdated figures stay
  // beside the new text.
  summary_->setVisible(figures.has_value());
  if (!figures) return;
  const Product* p = chosen();
  const QString unit = p != nullptr && !p->unit.isEmpty() ? productUnitLabel(p->unit) : QStringLiteral("قطعة");
  summaryTitle_->setText(QStringLiteral("إجمالي قيمة الافتتاح: ") + formatMoney(Money::fromPiastres(figures->totalPiastres)) +
                         QStringLiteral(" ج.م"));
  summaryLine_->setText(QStringLiteral("متوسط تكلفة الوحدة للعرض: ") +
                        formatMoney(Money::fromPiastres(figures->averagePiastres)) + QStringLiteral(" ج.م · الكمية: ") +
                        formatNumber(static_cast<double>(figures->quantity)) + QLatin1Char(' ') + unit);
}

// Returns the message for the first rule the cost breaks, or an empty string when it is
// acceptable. A cost of zero passes.
QString OpeningStockDialog::costError() const {
  const QString text = cost_->text().trimmed();
  if (text.isEmpty()) {
    return mode() == OpeningCostInputMode::unitCost ? QStringLiteral("الرجاء إدخال تكلفة الوحدة الافتتاحية")
                                                    : QStringLiteral("الرجاء إدخال التكلفة الإجمالية الافتتاحية");
  }
  const std::optional<int64_t> cost = moneyPiastresOf(text);
  if (!cost) return QStringLiteral("مبلغ غير صالح");
  if (*cost < 0) return QStringLiteral("لا يمكن أن تكون التكلفة سالبة");
  // Only unit cost is multiplied, so only this mode can fail here. An invalid quantity is skipped,
  // since submit() reports it on its own field.
  if (mode() == OpeningCostInputMode::unitCost) {
    if (const std::optional<int64_t> quantity = tryParsePositiveInt(quantity_->text())) {
      try {
        (void)checkedCostMultiply(*quantity, *cost);
      } catch (const AppException& e) {
        return shownMessage(e.message(), e.code());
      }
    }
  }
  return {};
}

// Locks or unlocks the whole form. The submit button also needs an eligible product, so unlocking
// cannot enable it on an empty form.
void OpeningStockDialog::setSaving(bool saving) {
  saving_ = saving;
  submit_->setText(saving ? QStringLiteral("جار الحفظ...") : QStringLiteral("تأكيد الرصيد الافتتاحي"));
  submit_->setEnabled(!saving && !eligible_.empty());
  cancel_->setEnabled(!saving);
  for (QWidget* input : std::initializer_list<QWidget*>{product_, quantity_, costMode_, cost_, status_, reason_}) {
    // The inputs are null when no product was eligible and the fields were never built.
    if (input != nullptr) input->setEnabled(!saving);
  }
}

// Validates, builds the parameters and sends them. The check for eligible products must come
// first, because the fields read below exist only when there are some.
void OpeningStockDialog::submit() {
  if (saving_ || eligible_.empty() || holdsRefusedEntry(content())) return;
  const QString quantityText = quantity_->text().trimmed();
  quantity_->setErrorText(quantityText.isEmpty()                   ? QStringLiteral("الرجاء إدخال الكمية الافتتاحية")
                          : !tryParsePositiveInt(quantityText)     ? QStringLiteral("أدخل كمية صحيحة أكبر من صفر")
                                                                   : QString());
  cost_->setErrorText(costError());
  // Both error texts are set before this return, so the user sees a bad quantity and a bad cost at
  // the same time.
  if (!quantity_->errorText().isEmpty() || !cost_->errorText().isEmpty() || chosen() == nullptr) return;
  if (!actorId_) {
    showFailureMessage(this, QStringLiteral("يجب تسجيل الدخول أولاً"));
    return;
  }
  const std::optional<int64_t> quantity = tryParsePositiveInt(quantityText);
  const std::optional<int64_t> cost = moneyPiastresOf(cost_->text());
  if (!quantity || !cost) return;
  DeclareOpeningStockParams params;
  params.productId = chosen()->id;
  params.quantity = *quantity;
  // Exactly one of the two cost fields is filled, with the amount as typed. For 1000 piastres over
  // 3 pieces the total of 1000 is sent, not the average of 333, which would only add up to 999.
  if (mode() == OpeningCostInputMode::unitCost) {
    params.unitCostPiastres = *cost;
  } else {
    params.totalValuePiastres = *cost;
  }
  params.performedBy = *actorId_;
  const QString note = reason_->text().trimmed();
  // A blank note leaves reason at its default instead of passing an empty text.
  if (!note.isEmpty()) params.reason = note;
  // Set before the call, so a second press finds saving_ already true and returns.
  setSaving(true);
  QPointer<OpeningStockDialog> self(this);
  declare_->call(params).then(continuationContext(this), [self](Result<StockMutationResult> result) {
    if (!self) return;
    // Success closes the dialog while it is still locked. A failure shows its message and unlocks
    // the form with the entries intact, so the user can correct them and submit again.
    if (result.isOk()) {
      self->closeWith(true);
      return;
    }
    showFailureMessage(self, QStringLiteral("فشل إعلان الرصيد الافتتاحي: ") + shownMessage(result.failure()));
    self->setSaving(false);
  });
}

}  // namespace orvanta
