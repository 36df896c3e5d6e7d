#pragma once

#include "core/database/payment_method.h"
#include "core/widgets/app_dialog.h"
#include "features/tournaments/domain/entities/entry_fee_status.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class AppButton;
class AppChoiceChip;
class AppLocalizations;
class AppText;
class AppTextArea;
class TournamentsCubit;

// How a stored payment method reads: "cash" "نقداً", "card" "بطاقة", anything else "محفظة
// إلكترونية" (the English texts under the English catalogue; Arabic without one).
[[nodiscard]] QString tournamentPaymentLabel(const AppLocalizations* texts, const QString& storedMethod);

// The choice of cash, card or e-wallet for an entry fee or a prize; never mixed or on account. A
// chip is never deselected; a press on the chosen one reports it again. Keys:
// "tournament-payment-cash", "tournament-payment-card", "tournament-payment-ewallet",
// "tournament-payment-hint".
class TournamentPaymentPicker : public QWidget {
  Q_OBJECT

 public:
  TournamentPaymentPicker(const QString& label, std::optional<PaymentMethodKind> selected,
                          std::function<void(PaymentMethodKind)> onChosen, QWidget* parent = nullptr);

  void setSelected(std::optional<PaymentMethodKind> method);
  [[nodiscard]] const std::optional<PaymentMethodKind>& selected() const { return selected_; }
  void choose(PaymentMethodKind method);

 private:
  std::optional<PaymentMethodKind> selected_;
  std::function<void(PaymentMethodKind)> onChosen_;
  std::vector<std::pair<PaymentMethodKind, AppChoiceChip*>> chips_;
  AppText* hint_;
};

// "استرداد رسوم الاشتراك": says what goes back and from where, asks for the reason and refunds
// through the state holder; closes with true once refunded, stays open with the holder's error
// otherwise. Keys: "tournament-refund-reason", "tournament-refund-confirm", "tournament-refund-cancel",
// "tournament-refund-error", "tournament-refund-summary", "tournament-refund-drawer".
class TournamentRefundDialog : public AppDialog {
  Q_OBJECT

 public:
  TournamentRefundDialog(QString actorUserId, std::shared_ptr<TournamentsCubit> cubit, EntryFeeStatus fee,
                         QString participantId, QString participantName, QWidget* parent = nullptr);

  [[nodiscard]] AppButton* confirmButton() const { return confirm_; }
  void submit();

 private:
  void refresh();

  QString actorUserId_;
  std::shared_ptr<TournamentsCubit> cubit_;
  EntryFeeStatus fee_;
  QString participantId_;
  AppTextArea* reason_;
  AppText* error_;
  AppButton* confirm_;
  AppButton* cancel_;
};

// Opens the refund dialog over `context`'s window without blocking; `done(true)` only after a
// refund succeeded.
TournamentRefundDialog* showTournamentRefundDialog(QWidget* context, const QString& actorUserId,
                                                   std::shared_ptr<TournamentsCubit> cubit, const EntryFeeStatus& fee,
                                                   const QString& participantId, const QString& participantName,
                                                   std::function<void(bool)> done = {});

}  // namespace orvanta
