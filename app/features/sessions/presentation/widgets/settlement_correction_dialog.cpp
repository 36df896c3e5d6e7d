/*
 * Runs the correction of a settled session: the operator picks a full reversal or a partial credit
 * note, sees what it will do, and confirms. The inputs write into form_ and call render(), which
 * redraws the widgets from form_ and the cubit's state; the sums and most checks come from form_.
 * confirm() sends one of two requests through the cubit, whose state changes lead back to
 * render(). Once a correction is recorded the dialog closes with its result, and
 * showSettlementCorrectionDialog() hands that to the caller. While a request is under way the
 * inputs are locked.
 */
#include "features/sessions/presentation/widgets/settlement_correction_dialog.h"

#include "core/utils/id_generator.h"
#include "features/sessions/presentation/widgets/dialog_parts.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/continuation_context.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/money_entry.h"
#include "core/widgets/refund_allocation_section.h"
#include "features/sessions/domain/services/settlement_correction_receipt_builder.h"
#include "features/sessions/presentation/cubit/settlement_correction_cubit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

using Mode = SettlementCorrectionForm::Mode;
using PartialBy = SettlementCorrectionForm::PartialBy;

using dialog_parts::column;
using dialog_parts::wrapping;

QString linesText(const std::vector<SettlementCorrectionForm::CountedLine>& lines) {
  QStringList parts;
  for (const auto& c : lines) parts << c.line.name + QStringLiteral(" × ") + toArabicDigits(QString::number(c.count));
  return parts.join(QStringLiteral("، "));
}

// The preview's muted panel.
class PreviewPanel final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::surfaceMuted);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
  }
};

}  // namespace

QString settlementCorrectionFailureMessage(const Failure& failure) {
  // Scanned in order for the failure's code; a code that is not listed gets the general text at
  // the end, so a new code needs an entry here to have its own message.
  static const std::pair<const char*, const char*> kTexts[] = {
      {"VOID_REASON_REQUIRED", "اكتب سبب التصحيح"},
      {"NO_OPEN_SHIFT", "لا توجد وردية مفتوحة. افتح وردية أولاً لأن الرد نقدي"},
      {"SETTLEMENT_ALREADY_REVERSED", "تم عكس هذه التسوية من قبل"},
      {"SETTLEMENT_NOTHING_LEFT", "لا يوجد رصيد متبقٍ للتصحيح في هذه التسوية"},
      {"CORRECTION_EXCEEDS_REMAINING", "المبلغ أكبر من المتبقي في التسوية"},
      {"CREDIT_NOTE_LINE_EXCEEDS_QUANTITY", "الكمية أكبر من المتاح لهذا البند"},
      {"CREDIT_NOTE_LINE_NOT_FOUND", "هذا البند ليس من فاتورة الجلسة"},
      {"SETTLEMENT_NOT_FOUND", "لا توجد تسوية قابلة للتصحيح لهذه الجلسة"},
      {"PERMISSION_DENIED", "ليس لديك صلاحية تصحيح التسويات"},
      {"SETTLEMENT_SNAPSHOT_UNREADABLE", "تعذرت قراءة تفاصيل هذه التسوية، فلا يمكن تصحيحها من هنا"},
  };
  for (const auto& [code, text] : kTexts) {
    if (failure.code() == QLatin1String(code)) return QString::fromUtf8(text);
  }
  return QStringLiteral("تعذر تسجيل التصحيح. حاول مرة أخرى");
}

SettlementCorrectionDialog::SettlementCorrectionDialog(std::shared_ptr<SettlementCorrectionCubit> cubit, QString actorId,
                                                       QString sessionId, SettlementCorrectionSummary summary,
                                                       QWidget* parent)
    : AppDialog(QStringLiteral("تصحيح تسوية الجلسة"), column(), AppDialogSize::md, parent),
      cubit_(std::move(cubit)),
      actorId_(std::move(actorId)),
      sessionId_(std::move(sessionId)) {
  setObjectName(QStringLiteral("settlement-correction-dialog"));
  form_.summary = std::move(summary);
  // Made once for the dialog, not for each attempt, so a credit note sent again after a failure
  // carries the same id. A reversal is sent without it.
  form_.requestId = newUuidV4();
  // The cast is unchecked and relies on column() giving its widget a vertical box layout.
  auto* body = static_cast<QVBoxLayout*>(content()->layout());

  // A summary that allows only a reversal gets no mode switch, which is why render() tests mode_
  // before using it.
  if (!form_.summary.isReversalOnly()) {
    mode_ = new AppSegmentedControl(
        {AppSegment::of(0, QStringLiteral("عكس كامل")), AppSegment::of(1, QStringLiteral("إشعار دائن جزئي"))}, 0,
        [this](const QVariant& v) {
          if (cubit_->state().isSubmitting) return;
          // The segment values 0 and 1 are mapped back in render(), so both places must change
          // together.
          form_.mode = v.toInt() == 0 ? Mode::reversal : Mode::partial;
          render();
        });
    mode_->setObjectName(QStringLiteral("correction-mode"));
    mode_->buttons()[0]->setObjectName(QStringLiteral("correction-mode-reversal"));
    mode_->buttons()[1]->setObjectName(QStringLiteral("correction-mode-partial"));
    body->addWidget(mode_, 0, Qt::AlignLeading);
  }

  // Reversal: the hint and the units that physically came back.
  reversalPart_ = column(nullptr, 8);
  reversalPart_->layout()->addWidget(wrapping(
      QStringLiteral("العكس الكامل مالي فقط ولا يغيّر المخزون، إلا للأصناف التي تختارها هنا."), AppTextStyles::captionMuted()));
  const auto restockable = form_.restockableRows();
  if (!restockable.empty()) {
    reversalPart_->layout()->addWidget(
        wrapping(QStringLiteral("أصناف عادت فعلياً إلى المخزون (اختياري)"), AppTextStyles::bodyStrong()));
    // `true` ties the row to the counts of returned units; the rows of the credit note below pass
    // false and keep counts of their own.
    for (const auto& line : restockable) reversalPart_->layout()->addWidget(lineRow(line, true));
  }
  body->addWidget(reversalPart_);

  // Partial: by amount or by lines.
  partialPart_ = column(nullptr, 8);
  partialBy_ = new AppSegmentedControl(
      {AppSegment::of(0, QStringLiteral("بالمبلغ")), AppSegment::of(1, QStringLiteral("ببنود الفاتورة"))}, 0,
      [this](const QVariant& v) {
        if (cubit_->state().isSubmitting) return;
        form_.partialBy = v.toInt() == 0 ? PartialBy::amount : PartialBy::lines;
        render();
      },
      AppSegmentedLevel::secondary);
  partialBy_->setObjectName(QStringLiteral("correction-partial-by"));
  partialBy_->buttons()[0]->setObjectName(QStringLiteral("correction-by-amount"));
  partialBy_->buttons()[1]->setObjectName(QStringLiteral("correction-by-lines"));
  partialPart_->layout()->addWidget(partialBy_);
  // Set apart from addWidget() because layout() returns a plain QLayout, whose addWidget() takes
  // no alignment.
  partialPart_->layout()->setAlignment(partialBy_, Qt::AlignLeading);
  amountField_ = new AppTextField(QStringLiteral("correction-amount"), QStringLiteral("مبلغ الإشعار (ج.م)"));
  amountField_->setKeyboard(AppTextField::Keyboard::decimal);
  limitToMoneyEntry(amountField_);
  partialPart_->layout()->addWidget(amountField_);
  creditLines_ = column(nullptr, 8);
  const auto creditable = form_.creditableRows();
  if (form_.summary.lines.empty()) {
    creditLines_->layout()->addWidget(wrapping(QStringLiteral("لا توجد بنود منتجات يمكن ردها"), AppTextStyles::captionMuted()));
  }
  for (const auto& line : creditable) creditLines_->layout()->addWidget(lineRow(line, false));
  partialPart_->layout()->addWidget(creditLines_);
  partialPart_->layout()->addWidget(wrapping(
      QStringLiteral("الكميات المحددة تعامل كأنها رُدّت ولم تستهلك، وتعود للمخزون إذا كان الصنف قابلاً لذلك."),
      AppTextStyles::captionMuted()));
  body->addWidget(partialPart_);

  // The preview.
  preview_ = new PreviewPanel;
  preview_->setObjectName(QStringLiteral("correction-preview"));
  auto* previewLayout = new QVBoxLayout(preview_);
  previewLayout->setContentsMargins(14, 12, 14, 12);
  previewLayout->setSpacing(6);
  previewLayout->addWidget(wrapping(QStringLiteral("ما الذي سيحدث"), AppTextStyles::bodyStrong()));
  auto* rows = new QWidget;
  previewRows_ = new QVBoxLayout(rows);
  previewRows_->setContentsMargins(0, 0, 0, 0);
  previewRows_->setSpacing(4);
  previewLayout->addWidget(rows);
  previewLayout->addWidget(wrapping(QStringLiteral("التسوية الأصلية والجلسة تبقيان كما هما، ويسجل التصحيح بتاريخ اليوم."),
                                    AppTextStyles::captionMuted()));
  body->addWidget(preview_);

  // The parts are set here once; the allocation, total, error and enabled flag follow from
  // render(). Without tender parts there is no section, and render() skips it.
  if (!form_.summary.tenderParts.empty()) {
    RefundAllocationSection::Configuration config;
    for (const SettlementTenderPart& part : form_.summary.tenderParts) {
      config.parts.push_back({part.ordinal, part.method, part.amount, part.refunded});
    }
    allocation_ = new RefundAllocationSection(
        config,
        [this](int64_t ordinal, int64_t amount) {
          if (cubit_->state().isSubmitting) return;
          form_.editAllocation(ordinal, amount);
          render();
        },
        [this] {
          if (cubit_->state().isSubmitting) return;
          form_.resetAllocation();
          render();
        });
    allocation_->setObjectName(QStringLiteral("correction-allocation"));
    body->addWidget(allocation_);
  }

  reason_ = new AppTextArea(QStringLiteral("correction-reason"), QStringLiteral("سبب التصحيح (مطلوب)"), 2);
  body->addWidget(reason_);
  acknowledge_ = new QCheckBox(QStringLiteral("أفهم أن العكس الكامل لا يمكن التراجع عنه"));
  acknowledge_->setObjectName(QStringLiteral("correction-acknowledge"));
  body->addWidget(acknowledge_);
  error_ = wrapping(QString(), AppTextStyles::body());
  TextStyle errorStyle = AppTextStyles::body();
  errorStyle.color = AppColors::danger;
  error_->setStyle(errorStyle);
  error_->setObjectName(QStringLiteral("correction-error"));
  body->addWidget(error_);

  confirm_ = new AppButton(QStringLiteral("تأكيد التصحيح"), ButtonKind::filled);
  confirm_->setObjectName(QStringLiteral("correction-confirm"));
  confirm_->setDestructive(true);
  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::text);
  cancel_->setObjectName(QStringLiteral("correction-cancel"));
  setActions({confirm_, cancel_});

  // Closing is refused while a request is under way, because its result reaches the caller through
  // this dialog's own close.
  setOnClose([this] {
    if (!cubit_->state().isSubmitting) dismiss();
  });
  connect(cancel_, &QAbstractButton::clicked, this, [this] {
    if (!cubit_->state().isSubmitting) dismiss();
  });
  connect(confirm_, &QAbstractButton::clicked, this, [this] { confirm(); });
  // Text flows only from the amount and reason fields into form_; render() does not write it back,
  // so typing does not disturb the cursor.
  connect(amountField_, &AppTextField::textEdited, this, [this](const QString& text) {
    form_.amountText = text;
    render();
  });
  connect(reason_, &AppTextArea::textEdited, this, [this](const QString& text) {
    form_.reason = text;
    render();
  });
  connect(acknowledge_, &QCheckBox::toggled, this, [this](bool on) {
    form_.acknowledged = on;
    render();
  });
  // With `this` as context the connection ends with the dialog, even if the cubit lives longer.
  connect(cubit_.get(), &CubitSignals::stateChanged, this, [this] { render(); });
  // The first call hides the part that does not fit the starting mode and sets the state of the
  // buttons.
  render();
}

// Builds one line with its minus and plus buttons and files it under the line's ref in returnRows_
// or creditRows_, where render() finds it to update the count. A ref must occur once in a list,
// since a second row would take the first one's place in the map.
QWidget* SettlementCorrectionDialog::lineRow(const SettlementCorrectionForm::CountedLine& line, bool returned) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("correction-line-") + line.line.ref);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  QWidget* texts = column(row, 2);
  texts->layout()->addWidget(wrapping(line.line.name, AppTextStyles::body()));
  texts->layout()->addWidget(wrapping(toArabicDigits(QString::number(line.count)) + QStringLiteral(" × ") +
                                          formatMoney(Money::fromPiastres(line.line.unitPrice)),
                                      AppTextStyles::captionMuted()));
  layout->addWidget(texts, 1);
  LineRow parts;
  parts.row = row;
  parts.maximum = line.count;
  const QString key = row->objectName();
  parts.minus = new AppButton(QStringLiteral("−"), ButtonKind::outlined);
  parts.minus->setObjectName(key + QStringLiteral("-minus"));
  parts.count = new AppText(QStringLiteral("0"), AppTextStyles::bodyStrong());
  parts.count->setObjectName(key + QStringLiteral("-count"));
  parts.count->setMinimumWidth(24);
  parts.count->setAlignment(Qt::AlignCenter);
  parts.plus = new AppButton(QStringLiteral("+"), ButtonKind::outlined);
  parts.plus->setObjectName(key + QStringLiteral("-plus"));
  layout->addWidget(parts.minus);
  layout->addWidget(parts.count);
  layout->addWidget(parts.plus);
  const QString ref = line.line.ref;
  const int64_t maximum = line.count;
  // Both buttons use this step and each keeps a copy, so it holds the ref and the maximum by
  // value; `line` is gone by the time of a click.
  auto step = [this, ref, returned, maximum](int64_t by) {
    if (cubit_->state().isSubmitting) return;
    std::map<QString, int64_t>& counts = returned ? form_.returnedCounts : form_.creditedCounts;
    // A ref not yet in the map starts at 0. With a maximum of 3, plus at 3 gives clamp(4, 0, 3) =
    // 3, and minus at 0 stays 0.
    counts[ref] = std::clamp<int64_t>(counts[ref] + by, 0, maximum);
    render();
  };
  connect(parts.minus, &QAbstractButton::clicked, this, [step] { step(-1); });
  connect(parts.plus, &QAbstractButton::clicked, this, [step] { step(1); });
  (returned ? returnRows_ : creditRows_)[ref] = parts;
  return row;
}

// Needs all the widgets built, and sets them again on every call rather than tracking what
// changed. The allocation section is the exception: it gets a new configuration only when its
// content differs.
void SettlementCorrectionDialog::render() {
  const SettlementCorrectionState& state = cubit_->state();
  const bool busy = state.isSubmitting;
  const bool reversal = form_.mode == Mode::reversal;
  if (mode_) {
    mode_->setSelected(reversal ? 0 : 1);
    mode_->setEnabled(!busy);
  }
  reversalPart_->setVisible(reversal);
  partialPart_->setVisible(!reversal);
  partialBy_->setSelected(form_.partialBy == PartialBy::amount ? 0 : 1);
  partialBy_->setEnabled(!busy);
  amountField_->setVisible(form_.partialBy == PartialBy::amount);
  amountField_->setEnabled(!busy);
  creditLines_->setVisible(form_.partialBy == PartialBy::lines);
  // Both lists are updated, the hidden one too; counts chosen in one mode stay in form_ and are
  // still there after switching away and back.
  for (auto* rows : {&returnRows_, &creditRows_}) {
    const std::map<QString, int64_t>& counts = rows == &returnRows_ ? form_.returnedCounts : form_.creditedCounts;
    for (auto& [ref, parts] : *rows) {
      const auto it = counts.find(ref);
      const int64_t count = it == counts.end() ? 0 : it->second;
      parts.count->setText(QString::number(count));
      // The buttons stop at the same limits as the clamp in lineRow().
      parts.minus->setEnabled(!busy && count > 0);
      parts.plus->setEnabled(!busy && count < parts.maximum);
    }
  }
  renderPreview();

  if (allocation_) {
    const int64_t amount = form_.amount();
    // With nothing to pay back there is nothing to divide among the parts.
    allocation_->setVisible(amount > 0);
    if (amount > 0) {
      // Starting from the shown configuration keeps its parts. The four fields set here are the
      // four compared below; one more set here must join the comparison, or its change alone would
      // not be shown.
      RefundAllocationSection::Configuration config = allocation_->configuration();
      config.allocation = form_.allocation();
      config.total = amount;
      config.error = form_.allocationError();
      config.enabled = !busy;
      const RefundAllocationSection::Configuration& shown = allocation_->configuration();
      // Rebuilding the section while the operator types in it would take the focus away.
      if (config.allocation != shown.allocation || config.total != shown.total || config.error != shown.error ||
          config.enabled != shown.enabled) {
        allocation_->setConfiguration(config);
      }
    }
  }
  reason_->setEnabled(!busy);
  acknowledge_->setVisible(reversal);
  acknowledge_->setEnabled(!busy);
  // The message stays until the cubit's state no longer holds a failure; editing the form does not
  // clear it.
  error_->setVisible(state.failure.has_value());
  error_->setText(state.failure ? settlementCorrectionFailureMessage(*state.failure) : QString());
  confirm_->setEnabled(!busy && form_.canConfirm());
  cancel_->setEnabled(!busy);
}

void SettlementCorrectionDialog::renderPreview() {
  // takeAt() hands over the layout item, but its widget still belongs to the parent, so both are
  // deleted; otherwise old rows would stay on screen with the new ones.
  while (QLayoutItem* item = previewRows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  auto addRow = [this](const QString& label, const QString& value) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* name = new AppText(label, AppTextStyles::captionMuted());
    name->setFixedWidth(150);  // the values line up in one column
    layout->addWidget(name, 0, Qt::AlignTop);
    auto* text = wrapping(value, AppTextStyles::body());
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(text, 1);
    previewRows_->addWidget(row);
  };
  addRow(QStringLiteral("المبلغ المردود"), formatPiastresWithCurrency(form_.amount()));
  addRow(QStringLiteral("منه ضريبة"), formatPiastresWithCurrency(form_.tax()));
  addRow(QStringLiteral("طريقة الرد"), settlementMethodLabel(form_.summary.paymentMethod));
  addRow(QStringLiteral("درج النقدية"), form_.drawerAffected() ? QStringLiteral("يخرج المبلغ من درج الوردية الحالية")
                                                               : QStringLiteral("لا يتأثر درج النقدية"));
  const auto affected = form_.affectedLines();
  // A reversal shows the stock row even with no affected lines, to say that nothing goes back; a
  // credit note without lines leaves it out.
  if (!affected.empty() || form_.mode == Mode::reversal) {
    std::vector<SettlementCorrectionForm::CountedLine> back;
    std::vector<SettlementCorrectionForm::CountedLine> delivered;
    // Two juices that can be restocked and one sandwich that cannot give one row each: the first
    // under goods going back, the second under goods already delivered.
    for (const auto& c : affected) (c.line.restockable ? back : delivered).push_back(c);
    addRow(QStringLiteral("يعود للمخزون"), back.empty() ? QStringLiteral("لا شيء") : linesText(back));
    if (!delivered.empty()) addRow(QStringLiteral("لا يعود للمخزون (تم تسليمه)"), linesText(delivered));
  }
  const std::optional<int64_t> left = form_.remainingAfter();
  // No value from remainingAfter() shows as a dash, which keeps it apart from a remainder of zero.
  addRow(QStringLiteral("المتبقي بعد التصحيح"), left ? formatPiastresWithCurrency(*left) : QStringLiteral("—"));
}

void SettlementCorrectionDialog::confirm() {
  // Checked again here although render() disables the button: holdsRefusedEntry() plays no part in
  // the button's state, so a click can arrive while it reports a refused entry.
  if (cubit_->state().isSubmitting || holdsRefusedEntry(content()) || !form_.canConfirm()) return;
  const QString reason = form_.reason.trimmed();
  const bool mixed = form_.summary.isMixed();
  QFuture<bool> sent;
  if (form_.mode == Mode::reversal) {
    std::vector<CreditNoteLine> returned;
    for (const auto& c : form_.returnedLines()) returned.push_back({c.line.ref, c.count});
    // Sent only for a mixed settlement with an amount above zero; otherwise the reversal carries
    // no allocation.
    const std::optional<std::vector<RefundAllocationEntry>> allocation =
        mixed && form_.amount() > 0 ? std::optional(form_.validatedAllocation()) : std::nullopt;
    sent = cubit_->reverse(actorId_, allocation, reason, returned, sessionId_);
  } else {
    const bool byAmount = form_.partialBy == PartialBy::amount;
    // A credit note carries either an amount or lines. 50 pounds by amount goes as 5000 piastres
    // without lines; two units of one line go as that ref with 2 and no amount.
    std::optional<std::vector<CreditNoteLine>> lines;
    if (!byAmount) {
      lines.emplace();
      for (const auto& c : form_.creditedLines()) lines->push_back({c.line.ref, c.count});
    }
    sent = cubit_->creditNote(actorId_, mixed ? std::optional(form_.validatedAllocation()) : std::nullopt,
                              byAmount ? std::optional<int64_t>(form_.amount()) : std::nullopt, lines, reason,
                              form_.requestId, sessionId_);
  }
  // The reply can come after the dialog is gone, so the continuation holds a guarded pointer and
  // tests it before use.
  QPointer<SettlementCorrectionDialog> self(this);
  sent.then(continuationContext(this), [self](bool recorded) {
    // An attempt that was not recorded leaves the dialog open with the entries kept; render()
    // shows a failure held in the cubit's state, and the operator can try again.
    if (!self || !recorded || !self->cubit_->state().result) return;
    self->closeWith(QVariant::fromValue(*self->cubit_->state().result));
  });
}

// The cubit is closed together with the dialog, so each call needs one that nothing else still
// uses. The dialog is deleted after closing; the returned pointer must not be kept past that.
SettlementCorrectionDialog* showSettlementCorrectionDialog(
    QWidget* context, std::shared_ptr<SettlementCorrectionCubit> cubit, const QString& actorId,
    const QString& sessionId, const SettlementCorrectionSummary& summary,
    std::function<void(std::optional<SettlementCorrectionResult>)> done) {
  auto* dialog = new SettlementCorrectionDialog(cubit, actorId, sessionId, summary, context);
  dialog->openModal(false, [dialog, cubit, done = std::move(done)](std::optional<QVariant> value) {
    cubit->close();
    // deleteLater() rather than delete, as this runs as part of the dialog's own closing.
    dialog->deleteLater();
    if (!done) return;
    // A dialog closed without a recorded correction brings no such value, so `done` gets nullopt.
    if (value && value->canConvert<SettlementCorrectionResult>()) {
      done(value->value<SettlementCorrectionResult>());
    } else {
      done(std::nullopt);
    }
  });
  return dialog;
}

}  // namespace orvanta
