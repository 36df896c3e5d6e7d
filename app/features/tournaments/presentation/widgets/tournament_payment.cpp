/*
 * Lets the user choose a payment method and confirms the refund of an entry fee. The picker keeps
 * one selection, mirrors it in its chips and hint, and reports presses through a callback. The
 * refund dialog takes its method from the recorded fee and asks for a reason; on confirmation it
 * hands the actor, participant and reason to the cubit. It redraws itself from the cubit's state,
 * so the running write and its error appear through refresh(), while the future's answer decides
 * whether it closes.
 */
#include "features/tournaments/presentation/widgets/tournament_payment.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/continuation_context.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/flow_layout.h"
#include "features/tournaments/presentation/cubit/tournaments_cubit.h"
#include "l10n/app_localizations.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

QString tournamentPaymentLabel(const AppLocalizations* texts, const QString& storedMethod) {
  // Without localisations the label falls back to Arabic.
  const bool english = texts && texts->isEnglish();
  if (storedMethod == QLatin1String("cash")) return english ? QStringLiteral("Cash") : QStringLiteral("نقداً");
  if (storedMethod == QLatin1String("card")) return english ? QStringLiteral("Card") : QStringLiteral("بطاقة");
  // Any token other than "cash" and "card" gets the e-wallet label, so a new payment method needs
  // its own case above.
  return english ? QStringLiteral("E-wallet") : QStringLiteral("محفظة إلكترونية");
}

// ---- Picker ----

TournamentPaymentPicker::TournamentPaymentPicker(const QString& label, std::optional<PaymentMethodKind> selected,
                                                 std::function<void(PaymentMethodKind)> onChosen, QWidget* parent)
    : QWidget(parent), selected_(selected), onChosen_(std::move(onChosen)) {
  setObjectName(QStringLiteral("tournament-payment-picker"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(new AppText(label, AppTextStyles::label(), this));
  auto* chips = new QWidget(this);
  auto* flow = new FlowLayout(chips, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  const AppLocalizations* texts = AppLocalizations::of(this);
  for (PaymentMethodKind method : {PaymentMethodKind::cash, PaymentMethodKind::card, PaymentMethodKind::eWallet}) {
    const QString token = paymentMethodToken(method);
    auto* chip = new AppChoiceChip(tournamentPaymentLabel(texts, token), chips);
    chip->setObjectName(QStringLiteral("tournament-payment-") + token.toLower());
    // The method is captured by value, because the loop variable is gone by the time a chip is
    // pressed.
    connect(chip, &QAbstractButton::clicked, this, [this, method] { choose(method); });
    chips_.emplace_back(method, chip);
    flow->addWidget(chip);
  }
  column->addWidget(chips);
  hint_ = new AppText(AppLocalizations::pick(this, QStringLiteral("اختر طريقة الدفع للمتابعة"),
                                             QStringLiteral("Choose a payment method to continue")),
                      AppTextStyles::captionMuted(), this);
  hint_->setObjectName(QStringLiteral("tournament-payment-hint"));
  column->addWidget(hint_);
  // Comes last because setSelected() uses both chips_ and hint_. It does not call the callback, so
  // a starting selection is shown without being reported to the owner.
  setSelected(selected_);
}

void TournamentPaymentPicker::setSelected(std::optional<PaymentMethodKind> method) {
  selected_ = method;
  // An empty optional equals no method, so passing none clears the chips and brings the hint back.
  for (auto& [m, chip] : chips_) chip->setSelected(selected_ == m);
  hint_->setVisible(!selected_);
}

void TournamentPaymentPicker::choose(PaymentMethodKind method) {
  // The picker is updated before the callback runs, so an owner that looks at it from there sees
  // the new choice. Pressing the selected chip again reports it again.
  setSelected(method);
  if (onChosen_) onChosen_(method);
}

// ---- Refund ----

TournamentRefundDialog::TournamentRefundDialog(QString actorUserId, std::shared_ptr<TournamentsCubit> cubit,
                                               EntryFeeStatus fee, QString participantId, QString participantName,
                                               QWidget* parent)
    : AppDialog(QStringLiteral("استرداد رسوم الاشتراك"), new QWidget, AppDialogSize::sm, parent),
      actorUserId_(std::move(actorUserId)),
      cubit_(std::move(cubit)),
      fee_(std::move(fee)),
      participantId_(std::move(participantId)) {
  setObjectName(QStringLiteral("tournament-refund-dialog"));
  const bool english = AppLocalizations::pick(parent, QStringLiteral("ar"), QStringLiteral("en")) == QLatin1String("en");
  if (english) {
    titleText()->setText(QStringLiteral("Refund entry fee"));
  }
  const AppLocalizations* texts = AppLocalizations::of(parent);
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // The amount as every screen writes it; the inactive English sentence keeps the plain form.
  const QString amount = english ? Money::fromPiastres(fee_.amount).format() : formatPiastresWithCurrency(fee_.amount);
  const QString method = tournamentPaymentLabel(texts, fee_.paymentMethod);
  auto* summary = new AppText(
      english ? amount + QStringLiteral(" will be returned to ") + participantName +
                    QStringLiteral(" on the original payment method: ") + method + QLatin1Char('.')
              : QStringLiteral("سيتم رد ") + amount + QStringLiteral(" إلى ") + participantName +
                    QStringLiteral(" على طريقة الدفع الأصلية: ") + method + QLatin1Char('.'),
      AppTextStyles::body(), content());
  summary->setObjectName(QStringLiteral("tournament-refund-summary"));
  summary->setMaxLines(0);
  column->addWidget(summary);
  // Decides the wording alone: it tells the user beforehand whether the refund takes money out of
  // the current shift's drawer.
  const bool cash = fee_.paymentMethod == QLatin1String("cash");
  auto* drawer = new AppText(
      cash ? (english ? QStringLiteral("The amount leaves the cash drawer of the current shift.")
                      : QStringLiteral("المبلغ يخرج من درج النقدية في الوردية الحالية."))
           : (english ? QStringLiteral("Nothing leaves the cash drawer because the original payment was not cash.")
                      : QStringLiteral("لا يخرج أي مبلغ من درج النقدية لأن الدفع الأصلي لم يكن نقداً.")),
      AppTextStyles::captionMuted(), content());
  drawer->setObjectName(QStringLiteral("tournament-refund-drawer"));
  drawer->setMaxLines(0);
  column->addWidget(drawer);
  reason_ = new AppTextArea(QStringLiteral("tournament-refund-reason"),
                            english ? QStringLiteral("Refund reason (required)") : QStringLiteral("سبب الاسترداد (مطلوب)"),
                            3, content());
  // Each edit is checked again, so the confirm button follows the text as it is typed.
  connect(reason_, &AppTextArea::textEdited, this, [this] { refresh(); });
  column->addWidget(reason_);
  error_ = new AppText({}, AppTextStyles::body().withColor(AppColors::danger), content());
  error_->setObjectName(QStringLiteral("tournament-refund-error"));
  error_->setMaxLines(0);
  column->addWidget(error_);

  confirm_ = new AppButton(english ? QStringLiteral("Confirm refund") : QStringLiteral("تأكيد الاسترداد"),
                           ButtonKind::filled);
  confirm_->setObjectName(QStringLiteral("tournament-refund-confirm"));
  confirm_->setDestructive(true);
  confirm_->setOnPressed([this] { submit(); });
  cancel_ = new AppButton(english ? QStringLiteral("Cancel") : QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel_->setObjectName(QStringLiteral("tournament-refund-cancel"));
  cancel_->setOnPressed([this] { closeWith(false); });
  setActions({confirm_, cancel_});
  // A close request is ignored while the refund is being written, so the dialog stays to show how
  // it ended.
  setOnClose([this] { if (!cubit_->state().isSubmitting) closeWith(false); });
  // The dialog shares ownership of the cubit, so the cubit lives at least as long as this
  // connection needs it.
  connect(cubit_.get(), &CubitSignals::stateChanged, this, [this] { refresh(); });
  // The first call sets the starting state: the reason is empty, so confirm is disabled, and an
  // error already held by the cubit is shown.
  refresh();
  reason_->textEdit()->setFocus();
}

// The one place that sets what is enabled and visible, called on edits and on state changes.
// During a write the reason, both buttons and the close button are locked together.
void TournamentRefundDialog::refresh() {
  const TournamentsState& s = cubit_->state();
  reason_->setEnabled(!s.isSubmitting);
  // A reason made of spaces counts as empty; submit() applies the same test to the trimmed text.
  confirm_->setEnabled(!s.isSubmitting && !reason_->text().trimmed().isEmpty());
  cancel_->setEnabled(!s.isSubmitting);
  closeButton()->setEnabled(!s.isSubmitting);
  error_->setText(s.error.value_or(QString()));
  error_->setVisible(s.error.has_value());
}

void TournamentRefundDialog::submit() {
  const QString reason = reason_->text().trimmed();
  if (reason.isEmpty() || cubit_->state().isSubmitting) return;
  // The dialog can be deleted before the answer arrives, so the continuation checks a guarded
  // pointer.
  QPointer<TournamentRefundDialog> self(this);
  cubit_->refundEntryFee({actorUserId_, participantId_, reason})
      .then(continuationContext(this), [self](bool ok) {
        // A false answer keeps the dialog open with the typed reason, so the user can try again.
        if (self && ok) self->closeWith(true);
      });
}

TournamentRefundDialog* showTournamentRefundDialog(QWidget* context, const QString& actorUserId,
                                                   std::shared_ptr<TournamentsCubit> cubit, const EntryFeeStatus& fee,
                                                   const QString& participantId, const QString& participantName,
                                                   std::function<void(bool)> done) {
  // A null context gives a dialog without a parent; otherwise it belongs to the context's
  // top-level window.
  auto* dialog = new TournamentRefundDialog(actorUserId, std::move(cubit), fee, participantId, participantName,
                                            context ? context->window() : nullptr);
  // The returned pointer is valid until the dialog closes, after which it is deleted.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->openModal(true, [done = std::move(done)](std::optional<QVariant> value) {
    // `done` gets true just for a completed refund; cancelling, or closing without a value, gives
    // false.
    if (done) done(value && value->toBool());
  });
  return dialog;
}

}  // namespace orvanta
