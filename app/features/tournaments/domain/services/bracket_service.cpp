/*
 * Works out the shape of a knockout bracket and deals players into its first round.
 * generateFirstRound takes its match count from bracketSizeFor, and roundCountForBracketSize
 * expects a size of that same kind, a power of two. Nothing is stored between calls.
 */
#include "features/tournaments/domain/services/bracket_service.h"

#include <stdexcept>

namespace orvanta {

void PrintTo(const BracketMatch& m, std::ostream* os) {
  auto name = [](const std::optional<TournamentPlayer>& p) { return p ? p->name.toStdString() : std::string("-"); };
  *os << "BracketMatch{round " << m.round << ", match " << m.matchNumber << ": " << name(m.playerOne) << " vs "
      << name(m.playerTwo) << ", winner " << name(m.winner) << "}";
}

int BracketService::bracketSizeFor(int playerCount) {
  // For 5 players the size goes 1, 2, 4, 8. A count of 1 or less stays at 1, which
  // roundCountForBracketSize refuses.
  int size = 1;
  while (size < playerCount) size *= 2;
  return size;
}

int BracketService::roundCountForBracketSize(int bracketSize) const {
  if (bracketSize < 2) throw std::invalid_argument("Bracket size must be at least 2");
  int rounds = 0;
  for (int size = bracketSize; size > 1; size /= 2) ++rounds;
  return rounds;
}

std::vector<BracketMatch> BracketService::generateFirstRound(const std::vector<TournamentPlayer>& players) const {
  if (players.size() < 2) throw std::invalid_argument("At least two players are required");
  const int count = static_cast<int>(players.size());
  const int matchCount = bracketSizeFor(count) / 2;
  // Each match takes one player and the first pairedMatches take a second, so exactly count
  // players are used and next stays in range. With 5 players there are 4 matches and 5 - 4 = 1
  // pair: 1 against 2, then byes for 3, 4 and 5.
  const int pairedMatches = count - matchCount;
  std::vector<BracketMatch> matches;
  matches.reserve(static_cast<size_t>(matchCount));
  size_t next = 0;
  for (int k = 1; k <= matchCount; ++k) {
    BracketMatch match;
    match.matchNumber = k;
    match.playerOne = players[next++];
    if (k <= pairedMatches) {
      match.playerTwo = players[next++];
    } else {
      match.winner = match.playerOne;
    }
    matches.push_back(std::move(match));
  }
  return matches;
}

}  // namespace orvanta
