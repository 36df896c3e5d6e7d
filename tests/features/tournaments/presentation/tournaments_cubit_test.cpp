/*
 * Drives the tournaments cubit through the fixture's repository and checks the state it leaves
 * after each awaited call. Loading fills the list and picks a selection, and the selection decides
 * whose participants, entry fees and matches the state holds. Writes return true or false, set
 * either a message or an error, and on success show the changed data without a separate load by
 * the caller. Some tests write through the fixture instead of the cubit, so the state can only
 * learn of those rows by reading them again.
 */
#include "features/tournaments/presentation/cubit/tournaments_cubit.h"

#include "features/tournaments/tournament_fixture.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::await;

class TournamentsCubitTest : public testing::TournamentFixture {
 protected:
  std::shared_ptr<TournamentsCubit> newCubit() { return std::make_shared<TournamentsCubit>(tournaments); }
};

TEST_F(TournamentsCubitTest, LoadingSelectsTheFirstTournamentAndReadsOnlyItsDetails) {
  auto cubit = newCubit();
  await(cubit->loadTournaments());
  EXPECT_EQ(cubit->state().selectedTournamentId, std::nullopt);
  EXPECT_EQ(cubit->state().selectedTournament(), nullptr);
  EXPECT_FALSE(cubit->state().isLoading);

  const TournamentModel older = newTournament();
  // Moving the clock gives the two tournaments different creation times, so which one is newer,
  // and so selected first, does not hang on a tie.
  clock->advanceSeconds(60);
  const TournamentModel newer = newTournament(8, 1000);
  join(newer.id, QStringLiteral("أحمد"));
  join(older.id, QStringLiteral("منى"));
  await(cubit->loadTournaments());
  ASSERT_EQ(cubit->state().tournaments.size(), 2u);
  EXPECT_EQ(cubit->state().selectedTournamentId, newer.id);
  EXPECT_EQ(cubit->state().participants.size(), 1u);
  EXPECT_EQ(cubit->state().participants[0].name, QStringLiteral("أحمد"));
  EXPECT_EQ(cubit->state().entryFees.size(), 1u);

  // A selection survives a reload, which reads its details again.
  await(cubit->selectTournament(older.id));
  // This join does not go through the cubit, so the count of 2 below is reached only if the reload
  // reads the details of the kept selection again.
  join(older.id, QStringLiteral("سارة"));
  await(cubit->loadTournaments());
  EXPECT_EQ(cubit->state().selectedTournamentId, older.id);
  EXPECT_EQ(cubit->state().participants.size(), 2u);
  EXPECT_TRUE(cubit->state().entryFees.empty());
}

TEST_F(TournamentsCubitTest, TheNewestSelectionWinsOverAnOlderOneStillReading) {
  const TournamentModel a = newTournament();
  const TournamentModel b = newTournament();
  join(a.id, QStringLiteral("أحمد"));
  auto cubit = newCubit();
  // Both selections start before either is awaited. Only a has a participant, so a non-empty list
  // at the end would mean the older read had overwritten the newer one.
  auto first = cubit->selectTournament(a.id);
  auto second = cubit->selectTournament(b.id);
  await(first);
  await(second);
  EXPECT_EQ(cubit->state().selectedTournamentId, b.id);
  EXPECT_TRUE(cubit->state().participants.empty());
}

TEST_F(TournamentsCubitTest, WritesReportTheirOwnMessagesAndReloadWhatChanged) {
  auto cubit = newCubit();
  await(cubit->loadTournaments());
  // The new tournament becomes the selection without a call to selectTournament, and the steps
  // below rely on that. Its prize text of 300 comes back later as an expense of 30000 piastres.
  EXPECT_TRUE(await(cubit->createTournament({QStringLiteral("كأس"), QStringLiteral("FIFA"), 2, 1000, QStringLiteral("300")})));
  ASSERT_EQ(cubit->state().tournaments.size(), 1u);
  const QString id = cubit->state().tournaments[0].id;
  EXPECT_EQ(cubit->state().selectedTournamentId, id);
  EXPECT_TRUE(cubit->state().participants.empty());
  EXPECT_EQ(cubit->state().message, QStringLiteral("تم إنشاء البطولة"));

  // A blank name is refused after a successful create, which also shows that a failure clears the
  // earlier success message.
  EXPECT_FALSE(await(cubit->createTournament({QStringLiteral(" "), QStringLiteral("FIFA"), 2, 0, std::nullopt})));
  EXPECT_EQ(cubit->state().error, QStringLiteral("اكتب اسم البطولة"));  // the rule's own text, no prefix
  EXPECT_EQ(cubit->state().message, std::nullopt);
  EXPECT_FALSE(cubit->state().isSubmitting);

  EXPECT_TRUE(await(cubit->registerParticipant(player(id, QStringLiteral("أحمد")))));
  EXPECT_EQ(cubit->state().error, std::nullopt);  // the next state cleared the failure
  EXPECT_EQ(cubit->state().message, QStringLiteral("تم تسجيل اللاعب"));
  EXPECT_TRUE(await(cubit->registerParticipant(player(id, QStringLiteral("منى")))));
  EXPECT_EQ(cubit->state().participants.size(), 2u);
  EXPECT_EQ(cubit->state().entryFees.size(), 2u);

  EXPECT_TRUE(await(cubit->generateBracket(id)));
  EXPECT_EQ(cubit->state().matches.size(), 1u);
  EXPECT_EQ(cubit->state().selectedTournament()->status, "active");
  EXPECT_EQ(cubit->state().message, QStringLiteral("تم إنشاء شجرة المباريات"));

  RecordResultParams final;
  // The match id comes from the state, so generateBracket must have reloaded the matches by now.
  // With two players this single match is the final, and its result completes the tournament and
  // pays the prize.
  final.matchId = cubit->state().matches[0].id;
  final.playerOneScore = 3;
  final.playerTwoScore = 1;
  final.employeeId = admin;
  final.paymentMethod = PaymentMethodKind::eWallet;
  EXPECT_TRUE(await(cubit->recordResult(final)));
  EXPECT_EQ(cubit->state().selectedTournament()->status, "completed");
  EXPECT_EQ(cubit->state().matches[0].status, "completed");
  EXPECT_EQ(moneyRows("expense").at(0).amount, 30000);

  const QString ahmed = cubit->state().participants[0].id;
  EXPECT_TRUE(await(cubit->refundEntryFee({admin, ahmed, QStringLiteral("انسحب")})));
  EXPECT_TRUE(cubit->state().entryFees.at(ahmed).refunded);
  EXPECT_EQ(cubit->state().message, QStringLiteral("تم استرداد رسوم الاشتراك"));
  // A second refund for the same participant must fail with the rule's own text.
  EXPECT_FALSE(await(cubit->refundEntryFee({admin, ahmed, QStringLiteral("مرة أخرى")})));
  EXPECT_EQ(cubit->state().error, QStringLiteral("تم استرداد رسوم هذا اللاعب من قبل"));
  EXPECT_TRUE(cubit->state().entryFees.at(ahmed).refunded);  // the lists stay on a failure
  cubit->clearMessages();
  EXPECT_EQ(cubit->state().error, std::nullopt);
}

TEST_F(TournamentsCubitTest, AResultOrRefundWithoutASelectedTournamentTouchesNothing) {
  auto cubit = newCubit();
  RecordResultParams any;
  // Nothing was loaded or selected, so the missing selection is reported before the made-up match
  // id can matter.
  any.matchId = testing::newId();
  EXPECT_FALSE(await(cubit->recordResult(any)));
  EXPECT_EQ(cubit->state().error, QStringLiteral("اختر بطولة أولاً"));
  EXPECT_FALSE(await(cubit->refundEntryFee({admin, testing::newId(), QStringLiteral("x")})));
  EXPECT_EQ(cubit->state().error, QStringLiteral("اختر بطولة أولاً"));
  EXPECT_FALSE(cubit->state().isSubmitting);
}

TEST_F(TournamentsCubitTest, AnErrorOfNoKnownKindCarriesTheOperationsName) {
  const TournamentModel t = newTournament();
  auto cubit = newCubit();
  await(cubit->loadTournaments());
  // A write the engine refuses for a reason no rule of the repository knows.
  sync([](AppDatabase& d) {
    // The trigger makes SQLite abort each insert into tournament_participants. Being TEMP, it
    // exists only on the connection that created it, so the cubit's write has to use that same
    // connection to hit it.
    d.execute("CREATE TEMP TRIGGER refuse_players BEFORE INSERT ON tournament_participants "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  });
  EXPECT_FALSE(await(cubit->registerParticipant(player(t.id, QStringLiteral("لاعب جديد")))));
  // Stops the test here when no error is set, since the next line dereferences it. Only the prefix
  // is compared there, as the rest is the text of the underlying error.
  ASSERT_TRUE(cubit->state().error.has_value());
  EXPECT_TRUE(cubit->state().error->startsWith(QStringLiteral("فشل تسجيل اللاعب: "))) << cubit->state().error->toStdString();
}

}  // namespace
}  // namespace orvanta
