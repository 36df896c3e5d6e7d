#pragma once

#include "core/security/user.h"
#include "core/widgets/app_screen.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace orvanta {

class AppDialog;
class AppRouter;
class ParticipantDialog;
class ScoreDialog;
class TournamentDialog;
class TournamentRefundDialog;
class TournamentsCubit;
struct TournamentMatchModel;

// The knockout tournaments page ("/tournaments"): the list, the selected tournament's summary and
// players with their entry fees, and its bracket by rounds. Three columns from 1200 wide, the list
// above the summary and bracket from 760, one column under that. Every outcome of the state
// holder shows once as a message at the bottom, then the holder forgets it.
//
// Keys: "tournaments-screen", "tournaments-refresh", "tournaments-new", "tournaments-progress",
// "tournaments-loading", "tournaments-empty", "tournaments-list", "tournament-row-<id>",
// "tournament-summary", "tournament-register", "tournament-bracket", "tournament-capacity-note",
// "tournament-participants", "participant-row-<id>", "participant-refund-<id>",
// "participant-refunded-<id>", "tournament-bracket-panel", "bracket-round-<n>", "match-<id>",
// "match-result-<id>".
class TournamentsScreen : public AppScreen {
  Q_OBJECT

 public:
  static constexpr int kListColumnsFrom = 760;
  static constexpr int kThreeColumnsFrom = 1200;
  static constexpr int kListWidth = 320;
  static constexpr int kSummaryWidth = 360;
  static constexpr int kRoundWidth = 260;

  TournamentsScreen(std::shared_ptr<TournamentsCubit> cubit, std::optional<User> user, QWidget* leading = nullptr,
                    QWidget* parent = nullptr);

  [[nodiscard]] TournamentsCubit& cubit() const { return *cubit_; }
  // 0 under 760, 1 from 760, 2 from 1200 (-1 before the first layout).
  [[nodiscard]] int arrangement() const { return widthStep(); }
  [[nodiscard]] bool canRefund() const;
  // Whether a result of `match` decides a final that pays the prize.
  [[nodiscard]] bool paysPrize(const TournamentMatchModel& match) const;
  // The label of round `round` among the state's matches.
  [[nodiscard]] QString roundLabel(int64_t round) const;

  TournamentDialog* openNewTournament();
  ParticipantDialog* openRegister();
  ScoreDialog* openResult(const TournamentMatchModel& match);
  TournamentRefundDialog* openRefund(const QString& participantId);

 private:
  void render() override;
  void showOutcome();
  [[nodiscard]] QWidget* buildList();
  [[nodiscard]] QWidget* buildSummary();
  [[nodiscard]] QWidget* buildParticipants();
  [[nodiscard]] QWidget* buildBracket();
  [[nodiscard]] QString participantName(const std::optional<QString>& id) const;

  std::shared_ptr<TournamentsCubit> cubit_;
  std::optional<User> user_;
  QPointer<QWidget> leading_;
  QWidget* progress_ = nullptr;
  std::optional<QString> lastError_;
  std::optional<QString> lastMessage_;
  QString highlighted_;  // the row whose highlight has faded in
};

// The page of "/tournaments" in `router`: the screen over `cubit` for `user`, and a back button
// when the router can go back.
[[nodiscard]] QWidget* buildTournamentsPage(AppRouter& router, std::shared_ptr<TournamentsCubit> cubit,
                                            std::optional<User> user);

}  // namespace orvanta
