#pragma once

#include <QString>

#include <optional>
#include <ostream>
#include <vector>

namespace orvanta {

// One player as the bracket sees it: the participant's row id and name.
struct TournamentPlayer {
  QString id;
  QString name;

  friend bool operator==(const TournamentPlayer&, const TournamentPlayer&) = default;
};

// One first-round pairing. A match whose slot two is empty is a bye: its winner is the slot-one
// player and it is complete as soon as it exists.
struct BracketMatch {
  int round = 1;
  int matchNumber = 1;
  std::optional<TournamentPlayer> playerOne;
  std::optional<TournamentPlayer> playerTwo;
  std::optional<TournamentPlayer> winner;

  friend bool operator==(const BracketMatch&, const BracketMatch&) = default;
};

void PrintTo(const BracketMatch& match, std::ostream* os);

// The geometry of a knockout bracket. A bracket of size S (the smallest power of two not below
// the player count) has log2 S rounds; round r holds S / 2^r matches, so S - 1 in all. The winner
// of match n of round r moves to match nextMatchNumber(n) of round r + 1, into slot one when n is
// odd and slot two when it is even; the last round is the final. Stateless.
class BracketService {
 public:
  // 1 doubled until it is not below `playerCount`.
  [[nodiscard]] static int bracketSizeFor(int playerCount);
  [[nodiscard]] static int nextMatchNumber(int matchNumber) { return (matchNumber - 1) / 2 + 1; }
  [[nodiscard]] static bool feedsSlotOne(int matchNumber) { return matchNumber % 2 == 1; }

  // 1 for size 2, 3 for 8, 6 for 64. A size below 2 throws std::invalid_argument.
  [[nodiscard]] int roundCountForBracketSize(int bracketSize) const;

  // The S / 2 first-round matches for players in seed order (lowest seed first). With n players the
  // first n - S/2 matches pair the seeds in order (1 against 2, 3 against 4, ...); each later match
  // holds one player in slot one and is that player's bye. So every match has a player in slot
  // one and no two empty slots meet. Fewer than two players throw std::invalid_argument.
  [[nodiscard]] std::vector<BracketMatch> generateFirstRound(const std::vector<TournamentPlayer>& players) const;
};

}  // namespace orvanta
