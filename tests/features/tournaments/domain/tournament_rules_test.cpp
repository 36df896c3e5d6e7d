/*
 * Table-driven checks of how seeds are paired in a first round, how winners move on, and how a
 * prize text becomes whole piastres. Bracket cases build their input with seeds and flatten the
 * result with pairings, so a whole round compares as a list of short strings. Prize cases compare
 * amount and message together, because a zero amount alone does not tell a text without a number
 * from a refused one.
 */
#include "features/tournaments/domain/services/bracket_service.h"
#include "features/tournaments/domain/services/prize_amount.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>

namespace orvanta {
namespace {

std::vector<TournamentPlayer> seeds(int count) {
  std::vector<TournamentPlayer> players;
  for (int i = 1; i <= count; ++i) players.push_back({QStringLiteral("p%1").arg(i), QStringLiteral("لاعب %1").arg(i)});
  return players;
}

// "1-2" for a match of seeds 1 and 2, "3" for a bye of seed 3.
std::vector<std::string> pairings(const std::vector<BracketMatch>& matches) {
  // playerOne is read without a check, so each match passed in must have it; an empty playerTwo
  // marks a bye. mid(1) drops the leading p, turning p12 into 12.
  std::vector<std::string> out;
  for (const BracketMatch& m : matches) {
    std::string text = m.playerOne->id.mid(1).toStdString();
    if (m.playerTwo) text += "-" + m.playerTwo->id.mid(1).toStdString();
    out.push_back(text);
  }
  return out;
}

TEST(BracketService, PairsSeedsInOrderFirstAndGivesTheRestByes) {
  const BracketService service;
  struct Case {
    int players;
    std::vector<std::string> firstRound;
    int rounds;
  };
  // With 5 players the bracket has 8 places, so 3 seeds get byes and the other 2 meet in the one
  // real match. That makes 4 entries, and 3 rounds take 8 places down to one winner.
  const Case cases[] = {
      {2, {"1-2"}, 1},
      {3, {"1-2", "3"}, 2},
      {5, {"1-2", "3", "4", "5"}, 3},
      {6, {"1-2", "3-4", "5", "6"}, 3},
      {7, {"1-2", "3-4", "5-6", "7"}, 3},
      {8, {"1-2", "3-4", "5-6", "7-8"}, 3},
      {9, {"1-2", "3", "4", "5", "6", "7", "8", "9"}, 4},
  };
  for (const Case& c : cases) {
    const std::vector<BracketMatch> round = service.generateFirstRound(seeds(c.players));
    EXPECT_EQ(pairings(round), c.firstRound) << c.players << " players";
    EXPECT_EQ(service.roundCountForBracketSize(BracketService::bracketSizeFor(c.players)), c.rounds) << c.players;
    for (size_t k = 0; k < round.size(); ++k) {
      EXPECT_EQ(round[k].round, 1);
      EXPECT_EQ(round[k].matchNumber, int(k) + 1);
      // A bye is decided at creation, with its lone player as winner; a real match starts without
      // one.
      EXPECT_EQ(round[k].winner, round[k].playerTwo ? std::nullopt : round[k].playerOne) << c.players << " match " << k;
    }
  }
  const std::vector<BracketMatch> full = service.generateFirstRound(seeds(64));
  EXPECT_EQ(full.size(), 32u);
  EXPECT_EQ(service.roundCountForBracketSize(64), 6);
}

TEST(BracketService, RefusesTooSmallBracketsAndFeedsWinnersByMatchNumber) {
  const BracketService service;
  for (int size : {0, 1}) {
    try {
      (void)service.roundCountForBracketSize(size);
      ADD_FAILURE() << size;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Bracket size must be at least 2");
    }
  }
  for (int players : {0, 1}) {
    try {
      (void)service.generateFirstRound(seeds(players));
      ADD_FAILURE() << players;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "At least two players are required");
    }
  }
  // Matches 1 and 2 feed match 1 of the next round, and odd numbers fill slot one. Match 7
  // therefore goes to (7 + 1) / 2 = 4, slot one.
  const std::pair<int, std::pair<int, bool>> feeds[] = {{1, {1, true}}, {2, {1, false}}, {3, {2, true}}, {4, {2, false}}, {7, {4, true}}};
  for (const auto& [match, next] : feeds) {
    EXPECT_EQ(BracketService::nextMatchNumber(match), next.first) << match;
    EXPECT_EQ(BracketService::feedsSlotOne(match), next.second) << match;
  }
}

TEST(PrizeAmount, ReadsTheFirstNumberOfTheTextOneWayOnlyOrRefusesIt) {
  const std::optional<QString> invalid = prizeAmountInvalidMessage();
  // A comma before three digits groups thousands, so 1,500 gives 150000 piastres; before one or
  // two digits it is a decimal mark, so 1,50 gives 150. Four digits fit neither reading and are
  // refused.
  const std::tuple<std::optional<QString>, int64_t, std::optional<QString>> cases[] = {
      {QStringLiteral("500"), 50000, std::nullopt},
      {QStringLiteral("جائزة 500 جنيه"), 50000, std::nullopt},
      {QStringLiteral("1,500 ج.م"), 150000, std::nullopt},
      {QStringLiteral("12,5"), 1250, std::nullopt},
      {QStringLiteral("1,50"), 150, std::nullopt},
      {QStringLiteral("12.5 جنيه ثم 100"), 1250, std::nullopt},
      {QStringLiteral("٢٬٥٠٠ جنيه"), 250000, std::nullopt},
      {QStringLiteral("۷٥٫٥"), 7550, std::nullopt},
      {QStringLiteral("جائزة 500."), 50000, std::nullopt},
      {QStringLiteral("1,250.75 EGP"), 125075, std::nullopt},
      {QStringLiteral("10,000,000"), 1000000000, std::nullopt},
      // Read one way by some and another by others: refused, never paid as either.
      {QStringLiteral("1.250,75"), 0, invalid},
      {QStringLiteral("١٫٢٥٠٬٧٥ جنيه"), 0, invalid},
      {QStringLiteral("1.2.3"), 0, invalid},
      {QStringLiteral("1,2345"), 0, invalid},
      {QStringLiteral("99999999999999999999"), 0, invalid},
      {QStringLiteral("كأس وميداليات"), 0, std::nullopt},
      {std::nullopt, 0, std::nullopt},
  };
  for (const auto& [text, piastres, problem] : cases) {
    EXPECT_EQ(readPrizeAmount(text), (PrizeAmount{piastres, problem})) << text.value_or(QStringLiteral("<none>")).toStdString();
  }
}

}  // namespace
}  // namespace orvanta
