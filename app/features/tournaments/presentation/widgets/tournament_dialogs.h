#pragma once

#include "core/database/payment_method.h"
#include "core/database/tables/tournament_matches_table.h"
#include "core/database/tables/tournaments_table.h"
#include "core/widgets/app_dialog.h"

#include <memory>
#include <optional>

namespace orvanta {

class AppButton;
class AppText;
class AppTextField;
class TournamentPaymentPicker;
class TournamentsCubit;

// The checks of the tournament forms; each gives the message shown under its field, or none.
namespace tournament_form {
// Trimmed: empty gives `emptyMessage`, one character "اكتب ٢ حروف على الأقل".
[[nodiscard]] std::optional<QString> requiredTextError(const QString& text, const QString& emptyMessage);
[[nodiscard]] std::optional<QString> maxPlayersError(const QString& text);
// Empty is no fee; otherwise a money amount not below zero. `piastres` gets the amount.
[[nodiscard]] std::optional<QString> entryFeeError(const QString& text, int64_t* piastres = nullptr);
// Empty passes; otherwise 7 to 15 digits once every other character is dropped.
[[nodiscard]] std::optional<QString> phoneError(const QString& text);
[[nodiscard]] std::optional<QString> seedError(const QString& text, int64_t maxPlayers);
[[nodiscard]] std::optional<QString> scoreError(const QString& text);
}  // namespace tournament_form

// "بطولة جديدة": name, game, maximum players, entry fee and prize. Keys: "tournament-name",
// "tournament-game", "tournament-max-players", "tournament-entry-fee", "tournament-prize",
// "tournament-create", "tournament-dialog-cancel".
class TournamentDialog : public AppDialog {
  Q_OBJECT

 public:
  explicit TournamentDialog(std::shared_ptr<TournamentsCubit> cubit, QWidget* parent = nullptr);
  void submit();

 private:
  std::shared_ptr<TournamentsCubit> cubit_;
  AppTextField* name_;
  AppTextField* game_;
  AppTextField* maxPlayers_;
  AppTextField* entryFee_;
  AppTextField* prize_;
};

// "تسجيل لاعب": name, phone, seed and, when the tournament charges a fee, the payment method. Every
// press in one dialog carries the request id made when it opened, so a repeated press never
// charges twice. Keys: "participant-name", "participant-phone", "participant-seed",
// "participant-register", "participant-cancel".
class ParticipantDialog : public AppDialog {
  Q_OBJECT

 public:
  ParticipantDialog(std::shared_ptr<TournamentsCubit> cubit, const TournamentModel& tournament,
                    std::optional<QString> employeeId, QWidget* parent = nullptr);
  [[nodiscard]] const QString& requestId() const { return requestId_; }
  [[nodiscard]] AppButton* registerButton() const { return register_; }
  [[nodiscard]] TournamentPaymentPicker* paymentPicker() const { return picker_; }
  void submit();

 private:
  void refresh();

  std::shared_ptr<TournamentsCubit> cubit_;
  TournamentModel tournament_;
  std::optional<QString> employeeId_;
  QString requestId_;
  std::optional<PaymentMethodKind> method_;
  AppTextField* name_;
  AppTextField* phone_;
  AppTextField* seed_;
  TournamentPaymentPicker* picker_ = nullptr;
  AppButton* register_;
};

// "تسجيل النتيجة": the two scores and, for the final of a tournament with a prize, the payout
// method and the amount the prize text pays, shown before "حفظ". Keys: "score-one", "score-two",
// "score-save", "score-cancel", "score-prize-amount".
class ScoreDialog : public AppDialog {
  Q_OBJECT

 public:
  ScoreDialog(std::shared_ptr<TournamentsCubit> cubit, const TournamentMatchModel& match, const QString& playerOne,
              const QString& playerTwo, std::optional<QString> employeeId, bool paysPrize,
              const std::optional<QString>& prize, QWidget* parent = nullptr);
  [[nodiscard]] AppButton* saveButton() const { return save_; }
  [[nodiscard]] TournamentPaymentPicker* payoutPicker() const { return picker_; }
  void submit();

 private:
  void refresh();

  std::shared_ptr<TournamentsCubit> cubit_;
  TournamentMatchModel match_;
  std::optional<QString> employeeId_;
  bool paysPrize_;
  std::optional<PaymentMethodKind> method_;
  AppTextField* one_;
  AppTextField* two_;
  TournamentPaymentPicker* picker_ = nullptr;
  AppButton* save_;
};

// Opens `dialog` over its parent's window without blocking; a press outside closes it.
void openTournamentDialog(AppDialog* dialog);

}  // namespace orvanta
