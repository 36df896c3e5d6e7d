/*
 * Lets a user enter the counted quantity of one product and sends it as a stock count with a
 * reason and, for a gain, its total cost. Each edit of the quantity updates `difference_`, whose
 * sign decides what refresh shows, what validate asks for and what confirm sends. The request id
 * is made at the first confirmation that passes the checks and survives a failed attempt, so an
 * unchanged retry carries the same id, while an edit of any input drops it. The dialog closes with
 * true after a successful write and with false when it is cancelled.
 */
#include "features/inventory/presentation/widgets/stock_count_dialog.h"

#include "core/error/exceptions.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/arabic_format.h"
#include "core/utils/continuation_context.h"
#include "core/utils/digit_normalizer.h"
#include "core/utils/digits.h"
#include "core/utils/id_generator.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/money_entry.h"
#include "features/inventory/presentation/widgets/product_field_row.h"
#include "features/inventory/presentation/widgets/product_form_rules.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

constexpr AppIcon kRisingTrend{0xe8e5};   // trending_up
constexpr AppIcon kFallingTrend{0xe8e3};  // trending_down

}  // namespace

StockCountDialog::StockCountDialog(Product product, std::optional<QString> actorId,
                                   std::shared_ptr<PerformStockCount> performStockCount, QWidget* parent)
    : AppDialog(QStringLiteral("جرد / تعديل كمية المخزون"), new QWidget, AppDialogSize::lg, parent),
      product_(std::move(product)),
      actorId_(std::move(actorId)),
      performStockCount_(std::move(performStockCount)) {
  setObjectName(QStringLiteral("stock-count-dialog"));
  auto* layout = new QVBoxLayout(content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);

  auto* info = new DenseListPanel({}, nullptr, DenseListPanel::Sizing::shrinkWrap);
  info->setRows({new DenseRow({product_.name, QStringLiteral("الكمية الحالية في النظام: ") + formatNumber(product_.quantity) +
                                                  QLatin1Char(' ') + productUnitLabel(product_.unit)})});
  layout->addWidget(info);

  quantity_ = new AppTextField(QStringLiteral("stock-count-quantity"), QStringLiteral("الكمية الفعلية الموجودة حالياً *"));
  quantity_->setKeyboard(AppTextField::Keyboard::decimal);
  quantity_->setSuffix(productUnitLabel(product_.unit));
  quantity_->setText(QString::number(static_cast<qint64>(std::llround(product_.quantity))));
  reason_ = new AppTextField(QStringLiteral("stock-count-reason"), QStringLiteral("سبب التعديل *"));
  reason_->lineEdit()->setPlaceholderText(QStringLiteral("مثال: جرد دوري، تالف، خطأ توريد..."));
  layout->addWidget(new ProductFieldRow(quantity_, reason_));

  // The effect line and what comes with it, the gain's cost (and its zero confirmation) or the
  // loss note, appear once a quantity is typed. Their room is held from the start, as much as the
  // larger of the two takes, so the dialog keeps its size and nothing moves under the cursor.
  auto* variance = new QWidget;
  variance->setObjectName(QStringLiteral("stock-count-variance"));
  auto* varianceColumn = new QVBoxLayout(variance);
  varianceColumn->setContentsMargins(0, 0, 0, 0);
  varianceColumn->setSpacing(layout->spacing());
  effectRow_ = new QWidget;
  auto* effectLine = new QHBoxLayout(effectRow_);
  effectLine->setContentsMargins(0, 0, 0, 0);
  effectLine->setSpacing(6);
  trend_ = new AppIconView(kRisingTrend, 20, AppColors::success);
  trend_->setObjectName(QStringLiteral("stock-count-trend"));
  effectLine->addWidget(trend_);
  effect_ = new AppText({}, AppTextStyles::bodyStrong());
  effect_->setObjectName(QStringLiteral("stock-count-effect"));
  effectLine->addWidget(effect_, 1);
  varianceColumn->addWidget(effectRow_);
  cost_ = new AppTextField(QStringLiteral("stock-count-total-cost"), QStringLiteral("التكلفة الإجمالية للزيادة *"));
  cost_->setKeyboard(AppTextField::Keyboard::decimal);
  limitToMoneyEntry(cost_);
  cost_->setSuffix(QStringLiteral("ج.م"));
  varianceColumn->addWidget(cost_);
  zeroConfirm_ = new QCheckBox(QStringLiteral("أؤكد أن تكلفة الزيادة صفر"));
  zeroConfirm_->setObjectName(QStringLiteral("stock-count-zero-cost-confirm"));
  varianceColumn->addWidget(zeroConfirm_);
  lossNote_ = new AppText(QStringLiteral("تُحتسب تكلفة العجز من متوسط تكلفة المخزون"), AppTextStyles::captionMuted());
  varianceColumn->addWidget(lossNote_);
  // Takes up the room of hidden widgets, so the visible ones stay at the top of the reserved area.
  varianceColumn->addStretch(1);
  variance->ensurePolished();  // measured as the style will draw them
  const int gap = varianceColumn->spacing();
  const int effectHeight = effectRow_->sizeHint().height();
  // The gain case stacks three widgets with two gaps, the loss case two widgets with one. With
  // heights of 20 for the effect line, 60 for the cost, 20 for the checkbox and 16 for the note,
  // and a gap of 12, the gain needs 124 and the loss 48, so 124 is held. A widget added to either
  // case must be added to its sum.
  const int gainHeight = effectHeight + gap + cost_->sizeHint().height() + gap + zeroConfirm_->sizeHint().height();
  const int lossHeight = effectHeight + gap + lossNote_->sizeHint().height();
  variance->setMinimumHeight(std::max(gainHeight, lossHeight));
  layout->addWidget(variance);
  layout->addStretch(1);

  confirmButton_ = new AppButton(QStringLiteral("تأكيد التعديل"), ButtonKind::filled);
  confirmButton_->setObjectName(QStringLiteral("stock-count-confirm"));
  confirmButton_->setOnPressed([this] { confirm(); });
  cancelButton_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancelButton_->setObjectName(QStringLiteral("stock-count-cancel"));
  cancelButton_->setOnPressed([this] { closeWith(false); });
  setActions({confirmButton_, cancelButton_});
  // Closing is ignored while a write is running, so its outcome can still be shown here.
  setOnClose([this] {
    if (!submitting_) closeWith(false);
  });

  // Counting 15 against a stored 10 gives 5, a gain; counting 7 gives -3, a loss. Text that cannot
  // be read counts as 0 for this preview, and validate refuses it later. The zero confirmation is
  // cleared because it was given for the earlier gain.
  connect(quantity_, &AppTextField::textEdited, this, [this](const QString& text) {
    difference_ = tryParseDoubleInput(text).value_or(0) - product_.quantity;
    zeroConfirm_->setChecked(false);
    requestId_.reset();
    refresh();
  });
  // A new cost needs a new confirmation if it is zero again, and makes a different request.
  connect(cost_, &AppTextField::textEdited, this, [this] {
    zeroConfirm_->setChecked(false);
    requestId_.reset();
    refresh();
  });
  // The reason is part of what is sent, so changing it ends the old request id. Nothing shown
  // depends on it, so no refresh is needed.
  connect(reason_, &AppTextField::textEdited, this, [this] { requestId_.reset(); });
  // `clicked` comes from the user's action and not from the setChecked calls above, which reset
  // the id themselves.
  connect(zeroConfirm_, &QCheckBox::clicked, this, [this] { requestId_.reset(); });
  // Runs once every widget exists, to hide what the starting difference does not call for.
  refresh();
}

// Derives all visibility from `difference_` and the cost text. At zero both flags are false and
// the whole area is empty; the effect text then keeps its old words, unseen, until the next gain
// or loss.
void StockCountDialog::refresh() {
  const bool gain = difference_ > 0;
  const bool loss = difference_ < 0;
  effectRow_->setVisible(gain || loss);
  trend_->setIcon(gain ? kRisingTrend : kFallingTrend);
  trend_->setColor(gain ? AppColors::success : AppColors::danger);
  if (gain) effect_->setText(QStringLiteral("سيتم إضافة ") + formatNumber(difference_) + QStringLiteral(" وحدة للمخزون"));
  if (loss) effect_->setText(QStringLiteral("سيتم خصم ") + formatNumber(-difference_) + QStringLiteral(" وحدة من المخزون"));
  cost_->setVisible(gain);
  // Comparing optionals keeps the checkbox hidden for a blank or unreadable cost as well as for a
  // positive one; only an amount of exactly 0 piastres shows it.
  zeroConfirm_->setVisible(gain && moneyPiastresOf(cost_->text()) == std::optional<int64_t>(0));
  lossNote_->setVisible(loss);
}

// Checks every field before returning, so all errors show at once, and writes an empty text to a
// field that passes, which clears its earlier error.
bool StockCountDialog::validate() {
  bool ok = true;
  const QString quantityText = quantity_->text().trimmed();
  const std::optional<double> counted = tryParseDoubleInput(quantityText);
  QString quantityError;
  if (quantityText.isEmpty()) {
    quantityError = QStringLiteral("الرجاء إدخال الكمية الفعلية");
  } else if (!counted) {
    quantityError = QStringLiteral("رقم غير صالح");
  } else if (!std::isfinite(*counted)) {
    quantityError = QStringLiteral("خطأ");
  } else if (*counted < 0) {
    // From here the number is known to be finite. Zero is allowed, as a count may find nothing
    // left.
    quantityError = QStringLiteral("لا يمكن أن تكون الكمية سالبة");
  } else if (std::trunc(*counted) != *counted) {
    // A count of 12.5 is cut to 12, differs from itself and is refused; 12.0 passes.
    quantityError = QStringLiteral("الكمية المعدودة يجب أن تكون عدداً صحيحاً بدون كسور");
  }
  quantity_->setErrorText(quantityError);
  ok = ok && quantityError.isEmpty();

  const QString reasonError = reason_->text().trimmed().isEmpty() ? QStringLiteral("الرجاء إدخال سبب التعديل") : QString();
  reason_->setErrorText(reasonError);
  ok = ok && reasonError.isEmpty();

  QString costError;
  // A cost is asked of a gain only. For a loss the error stays empty, so text left in the hidden
  // cost field cannot block the confirmation.
  if (difference_ > 0) {
    const QString text = cost_->text().trimmed();
    const std::optional<int64_t> cost = moneyPiastresOf(text);
    if (text.isEmpty()) {
      costError = QStringLiteral("الرجاء إدخال التكلفة الإجمالية للزيادة");
    } else if (!cost || *cost < 0) {
      costError = QStringLiteral("قيمة التكلفة غير صالحة");
    } else if (*cost == 0 && !zeroConfirm_->isChecked()) {
      costError = QStringLiteral("أكّد أن تكلفة الزيادة صفر");
    }
  }
  cost_->setErrorText(costError);
  return ok && costError.isEmpty();
}

// Sets the flag and the widgets together; confirm and the close handler rely on the flag, not on
// the disabled buttons.
void StockCountDialog::setSubmitting(bool submitting) {
  submitting_ = submitting;
  confirmButton_->setText(submitting ? QStringLiteral("جار التعديل...") : QStringLiteral("تأكيد التعديل"));
  confirmButton_->setEnabled(!submitting);
  cancelButton_->setEnabled(!submitting);
  for (QWidget* input : std::initializer_list<QWidget*>{quantity_, reason_, cost_, zeroConfirm_}) input->setEnabled(!submitting);
}

void StockCountDialog::confirm() {
  if (submitting_ || holdsRefusedEntry(content())) return;
  // Comes before the field checks, so a count that changes nothing gets this one message instead
  // of a request for a reason.
  if (difference_ == 0) {
    showFailureMessage(this, QStringLiteral("الكمية الفعلية تطابق الكمية الحالية، لا يوجد تعديل"));
    return;
  }
  if (!validate()) return;
  if (!actorId_) {
    showFailureMessage(this, QStringLiteral("يجب تسجيل الدخول أولاً"));
    return;
  }
  // Kept when already set, so pressing confirm again after a failure repeats the same request
  // rather than starting another.
  if (!requestId_) requestId_ = newUuidV4();
  PerformStockCountParams params;
  params.productId = product_.id;
  // The counted total is sent, not the difference: 15 for a stock of 10, not 5. validate has
  // already accepted this text, so the fallback of 0 is not used.
  params.countedQuantity = tryParseDoubleInput(quantity_->text()).value_or(0);
  params.reason = reason_->text().trimmed();
  params.actorId = *actorId_;
  params.requestId = *requestId_;
  // For a loss both cost fields stay at their defaults.
  if (difference_ > 0) {
    params.totalCostPiastres = moneyPiastresOf(cost_->text());
    // The confirmation counts only together with a zero cost, so a tick is never sent with another
    // amount.
    params.zeroCostConfirmed = params.totalCostPiastres == std::optional<int64_t>(0) && zeroConfirm_->isChecked();
  }
  // Set before the call, so a second press returns at the top of confirm while the first write is
  // pending.
  setSubmitting(true);
  // The dialog may be destroyed before the write ends; the guarded pointer is then null and the
  // continuation does nothing.
  QPointer<StockCountDialog> self(this);
  performStockCount_->call(params).then(continuationContext(this), [self](QFuture<Result<InventoryMovement>> done) {
    if (!self) return;
    try {
      // Taking the future itself lets the continuation run after an exception too; result() throws
      // it again here, which leads to the catch below.
      const Result<InventoryMovement> result = done.result();
      if (result.isOk()) {
        self->closeWith(true);
        return;
      }
      showFailureMessage(self, QStringLiteral("فشل التعديل: ") + result.failure().message());
    } catch (...) {
      showFailureMessage(self, QStringLiteral("حدث خطأ: ") + errorText(std::current_exception()));
    }
    // Reached after a failed result or an exception, as success has already returned. The inputs
    // are enabled again with their text kept, ready for a retry.
    self->setSubmitting(false);
  });
}

}  // namespace orvanta
