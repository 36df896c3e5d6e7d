/*
 * Merges one customer record into another through a dialog: pick the customer who stays, compare
 * the figures before and after, give a reason, confirm. The cubit holds the progress of the work.
 * chooseSurvivor and refresh ask it for a preview, its stateChanged signal leads back to render,
 * and render sets the widgets from the cubit's state, the chosen survivor and the reason text. The
 * preview cards are a separate panel that render builds anew for each different preview. Success
 * with a receipt closes the dialog instead of drawing it again.
 */
#include "features/customers/presentation/widgets/customer_merge_dialog.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/customer_picker.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/retail_shell.h"
#include "features/customers/presentation/cubit/customer_cubits.h"

#include <QBoxLayout>
#include <QProgressBar>
#include <QResizeEvent>

namespace orvanta {

namespace {

// The kinds choose both the rows and their sources: without packages the minutes row is left out,
// and without sessions the visits and spending come from the shop counters, so the two always
// speak of the same activity.
QWidget* figuresCard(const QString& label, const CustomerMergeFigures& f, const EditionKinds& kinds) {
  auto* panel = new DenseListPanel(label + QStringLiteral(": ") + f.name, nullptr, DenseListPanel::Sizing::shrinkWrap);
  auto line = [](const QString& title, const QString& value) {
    return new DenseRow({title, {}, {}, nullptr, new AppText(value, AppTextStyles::bodyStrong())});
  };
  auto money = [](int64_t p) { return formatMoneyWithCurrency(Money::fromPiastres(p)); };
  // The unit literal brings its own leading space, so the number and the word are joined as they
  // are.
  auto count = [](int64_t n, const char* unit) {
    return formatNumber(static_cast<double>(n)) + QString::fromUtf8(unit);
  };
  QList<QWidget*> rows{line(QStringLiteral("الدين"), money(f.debtPiastres)),
                       line(QStringLiteral("نقاط الولاء"), count(f.points, " نقطة"))};
  if (kinds.packages) rows.append(line(QStringLiteral("دقائق الباقات"), count(f.packageMinutes, " دقيقة")));
  rows.append(line(QStringLiteral("الزيارات"), count(kinds.sessions ? f.visits : f.shopVisits, " زيارة")));
  rows.append(line(QStringLiteral("الإنفاق"), money(kinds.sessions ? f.spendPiastres : f.shopSpendPiastres)));
  rows.append(line(QStringLiteral("حد الائتمان"), money(f.creditLimitPiastres)));
  panel->setRows(rows);
  return panel;
}

}  // namespace

CustomerMergePreviewPanel::CustomerMergePreviewPanel(const CustomerMergePreview& preview, QWidget* parent,
                                                     const EditionKinds& kinds)
    : QWidget(parent) {
  setObjectName(QStringLiteral("customer-merge-preview"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  cardsBox_ = new QWidget;
  // arrange casts this layout back to QBoxLayout to turn its direction, so cardsBox_ must keep a
  // layout of that type.
  new QBoxLayout(QBoxLayout::TopToBottom, cardsBox_);
  cardsBox_->layout()->setContentsMargins(0, 0, 0, 0);
  cardsBox_->layout()->setSpacing(8);
  cards_ = {figuresCard(QStringLiteral("العميل الأصلي"), preview.source, kinds),
            figuresCard(QStringLiteral("الباقي قبل الدمج"), preview.survivor, kinds),
            figuresCard(QStringLiteral("الباقي بعد الدمج"), preview.result, kinds)};
  // The same stretch of 1 for each card shares the width evenly when they stand in a row.
  for (QWidget* card : cards_) static_cast<QBoxLayout*>(cardsBox_->layout())->addWidget(card, 1);
  layout->addWidget(cardsBox_);
  for (const auto& warning : preview.warnings) {
    auto* text = new AppText(warning, AppTextStyles::body().withColor(AppColors::warningText));
    text->setObjectName(QStringLiteral("customer-merge-warning"));
    layout->addWidget(text);
  }
  arrange();
}

void CustomerMergePreviewPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

void CustomerMergePreviewPanel::arrange() {
  // The limit is inclusive: at 620 the cards stand side by side, at 619 they are stacked.
  sideBySide_ = width() >= kSideBySideWidth;
  static_cast<QBoxLayout*>(cardsBox_->layout())
      ->setDirection(sideBySide_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

CustomerMergeDialog::CustomerMergeDialog(QString actorId, QString sourceId, std::shared_ptr<CustomerMergeCubit> cubit,
                                         QWidget* parent)
    : AppDialog(QStringLiteral("دمج العملاء"), new QWidget, AppDialogSize::lg, parent),
      actorId_(std::move(actorId)),
      sourceId_(std::move(sourceId)),
      cubit_(std::move(cubit)) {
  setObjectName(QStringLiteral("customer-merge-dialog"));
  layout_ = new QVBoxLayout(content());
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(12);
  layout_->addWidget(new AppText(QStringLiteral("يبقى السجل باسم العميل الأصلي ويظهر في ملف العميل الباقي."),
                                 AppTextStyles::body().withColor(AppColors::textSecondary)));

  // The picker's callbacks can outlive the dialog while a search is pending. A QPointer turns null
  // when the dialog is destroyed, so both callbacks test it before touching a member.
  QPointer<CustomerMergeDialog> self(this);
  picker_ = new CustomerPicker(
      [self](const QString& query) -> Future<QList<CustomerPickItem>> {
        if (!self) return emptyCustomerSearch(query);
        // The customers found are reduced to id, name and phone. A std::exception thrown on the
        // way becomes a failed Result, so the picker is handed a Result in both cases.
        return self->cubit_->searchSurvivors(self->actorId_, query, self->sourceId_)
            .then([](std::vector<Customer> found) {
              QList<CustomerPickItem> items;
              for (const auto& c : found) items.push_back({c.id, c.name, c.phone});
              return Result<QList<CustomerPickItem>>(items);
            })
            .onFailed([](const std::exception& e) {
              return Result<QList<CustomerPickItem>>(UnexpectedFailure(QString::fromUtf8(e.what())));
            });
      },
      [self](std::optional<CustomerPickItem> item) {
        if (self) self->chooseSurvivor(item);
      },
      {}, std::nullopt, QStringLiteral("اختر العميل الباقي"));
  picker_->setObjectName(QStringLiteral("customer-merge-picker"));
  picker_->setOffersWalkIn(false);  // a walk-in has no record to keep
  layout_->addWidget(picker_);

  chosenRow_ = new QWidget;
  auto* chosen = new QHBoxLayout(chosenRow_);
  chosen->setContentsMargins(0, 0, 0, 0);
  chosenText_ = new AppText({}, AppTextStyles::bodyStrong());
  changeSurvivor_ = new AppButton(QStringLiteral("تغيير العميل"), ButtonKind::text);
  changeSurvivor_->setObjectName(QStringLiteral("customer-merge-change-survivor"));
  // No survivor means starting the choice again: the preview is cleared and render swaps this row
  // for the picker.
  changeSurvivor_->setOnPressed([this] { chooseSurvivor(std::nullopt); });
  chosen->addWidget(chosenText_, 1);
  chosen->addWidget(changeSurvivor_);
  layout_->addWidget(chosenRow_);

  progress_ = new QProgressBar;
  // Equal minimum and maximum of 0 make QProgressBar show a moving busy bar, as there is no
  // measurable progress.
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(4);
  layout_->addWidget(progress_);

  previewSlot_ = new QWidget;
  // The slot keeps its place in the column, so render can replace the preview without disturbing
  // the widgets below it.
  previewSlot_->setLayout(new QVBoxLayout);
  previewSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  layout_->addWidget(previewSlot_);

  failureBox_ = new QWidget;
  auto* failure = new QHBoxLayout(failureBox_);
  failure->setContentsMargins(0, 0, 0, 0);
  failureText_ = new AppText({}, AppTextStyles::body().withColor(AppColors::danger));
  failureText_->setObjectName(QStringLiteral("customer-merge-failure"));
  refreshPreview_ = new AppButton(QStringLiteral("تحديث المعاينة"), ButtonKind::text);
  refreshPreview_->setObjectName(QStringLiteral("customer-merge-refresh-preview"));
  refreshPreview_->setOnPressed([this] { refresh(); });
  failure->addWidget(failureText_, 1);
  failure->addWidget(refreshPreview_);
  layout_->addWidget(failureBox_);

  reason_ = new AppTextArea(QStringLiteral("customer-merge-reason"), QStringLiteral("سبب الدمج (مطلوب)"), 2);
  // The confirm button depends on this text, so each edit draws again. render only enables or
  // disables the field and leaves its text alone.
  connect(reason_, &AppTextArea::textEdited, this, [this] { render(); });
  layout_->addWidget(reason_);

  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel_->setOnPressed([this] { dismiss(); });
  confirm_ = new AppButton(QStringLiteral("تأكيد الدمج"), ButtonKind::filled);
  confirm_->setObjectName(QStringLiteral("customer-merge-confirm"));
  // The reason goes out as typed; trimming serves only the emptiness test in render. The returned
  // value is dropped because the outcome arrives through stateChanged.
  confirm_->setOnPressed([this] { (void)cubit_->confirm(actorId_, reason_->text()); });
  setActions({cancel_, confirm_});
  // Closing is ignored in the same two statuses in which render disables the cancel button, so a
  // running preview or merge can't be left by either way.
  setOnClose([this] {
    const auto status = cubit_->state().status;
    if (status != CustomerMergeStatus::loadingPreview && status != CustomerMergeStatus::submitting) dismiss();
  });

  connect(cubit_.get(), &CubitSignals::stateChanged, this, [this] {
    // Both the status and the receipt are needed, since the receipt is the dialog's result. A
    // success without one is drawn like any other state.
    if (cubit_->state().status == CustomerMergeStatus::success && cubit_->state().receipt) {
      closeWith(QVariant::fromValue(*cubit_->state().receipt));
      return;
    }
    render();
  });
  // The signal reports changes only, so the state the cubit already has is drawn here once.
  render();
}

// The cubit ends with the dialog even if someone else still shares the pointer, so it should not
// be handed on for later use.
CustomerMergeDialog::~CustomerMergeDialog() { cubit_->close(); }

void CustomerMergeDialog::chooseSurvivor(const std::optional<CustomerPickItem>& survivor) {
  // confirm is given no survivor id, so the survivor shown must not change while a merge is being
  // submitted.
  if (cubit_->state().status == CustomerMergeStatus::submitting) return;
  survivor_ = survivor;
  if (!survivor_) {
    // A preview left standing would describe a customer who is no longer chosen.
    cubit_->clearPreview();
  } else {
    refresh();
  }
  // survivor_ is not part of the cubit's state, so the switch between picker and chosen row has to
  // be drawn here, whatever the cubit emits.
  render();
}

void CustomerMergeDialog::refresh() {
  if (survivor_) (void)cubit_->loadPreview(actorId_, sourceId_, survivor_->id);
}

void CustomerMergeDialog::render() {
  const CustomerMergeState& s = cubit_->state();
  const bool busy = s.status == CustomerMergeStatus::loadingPreview || s.status == CustomerMergeStatus::submitting;
  picker_->setVisible(!survivor_);
  chosenRow_->setVisible(survivor_.has_value());
  if (survivor_) chosenText_->setText(QStringLiteral("العميل الباقي: ") + survivor_->name);
  progress_->setVisible(busy);
  // render runs on each keystroke in the reason. Comparing with the last preview shown keeps the
  // cards from being rebuilt when nothing in them changed.
  if (s.preview != shownPreview_) {
    // takeAt hands over the layout item but not its widget, so both are deleted; it returns null
    // once the slot is empty, which ends the loop.
    while (QLayoutItem* item = previewSlot_->layout()->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    if (s.preview) {
      // The new panel has no parent yet, so the edition's kinds are looked up from the dialog.
      previewSlot_->layout()->addWidget(new CustomerMergePreviewPanel(*s.preview, nullptr, RetailShellScope::kindsOf(this)));
    }
    shownPreview_ = s.preview;
  }
  failureBox_->setVisible(s.failure.has_value());
  if (s.failure) failureText_->setText(s.failure->message());
  changeSurvivor_->setEnabled(!busy);
  refreshPreview_->setEnabled(!busy);
  cancel_->setEnabled(!busy);
  reason_->setEnabled(!busy);
  confirm_->setText(s.status == CustomerMergeStatus::submitting ? QStringLiteral("جارٍ الدمج...")
                                                                : QStringLiteral("تأكيد الدمج"));
  // Only the preview status allows confirming, so loading, submitting and a cleared preview all
  // block it. A reason of blanks alone trims to empty and blocks it too.
  confirm_->setEnabled(s.status == CustomerMergeStatus::preview && !reason_->text().trimmed().isEmpty());
}

}  // namespace orvanta
