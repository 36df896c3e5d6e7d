/*
 * Runs the tournament repository against a database and checks both its answers and the rows it
 * leaves behind. The tests follow a tournament's course: creation, registration with an entry fee,
 * the bracket, the results, the prize after the final, and refunds. Money is checked in three
 * places that must agree: the transaction, its tagged note and the audit entry. A refused call is
 * followed in many tests by a count or a second read, to show that nothing of it was stored. The
 * fixture's helpers unwrap a result with ok or take its failure with failureOf.
 */
#include "features/tournaments/data/repositories/tournament_repository.h"

#include "core/database/tables/audit_logs_table.h"
#include "core/utils/ordered_json.h"

#include "features/tournaments/tournament_fixture.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::newId;

// Adds lookups and default parameters to the shared fixture. The lookups read again on each call,
// so a model taken earlier in a test does not follow later changes.
class TournamentRepositoryTest : public testing::TournamentFixture {
 protected:
  std::vector<TournamentMatchModel> matches(const QString& tournamentId) { return ok(tournaments->getMatches(tournamentId)); }

  // A missing match records a failure but does not stop the test, which goes on with an empty
  // model.
  TournamentMatchModel match(const QString& tournamentId, int round, int number) {
    for (const TournamentMatchModel& m : matches(tournamentId)) {
      if (m.roundNumber == round && m.matchNumber == number) return m;
    }
    ADD_FAILURE() << "no match " << round << "/" << number;
    return {};
  }

  // The defaults are an employee and a card, which needs no open shift. A test overrides only the
  // field it is about.
  RecordResultParams result(const QString& matchId, int64_t one, int64_t two) const {
    RecordResultParams p;
    p.matchId = matchId;
    p.playerOneScore = one;
    p.playerTwoScore = two;
    p.employeeId = employee;
    p.paymentMethod = PaymentMethodKind::card;
    return p;
  }

  // Reads the row from the table, not through the repository. The lookup is dereferenced
  // unchecked, so the id must exist.
  TournamentModel tournament(const QString& id) {
    return sync([&](AppDatabase& d) { return *d.tournaments().lookup("WHERE id = ?", {id}); });
  }

  std::vector<AuditLogModel> auditRows(const char* action) {
    return sync([&](AppDatabase& d) { return d.auditLogs().list("WHERE action = ?", {QString::fromLatin1(action)}); });
  }
};

TEST_F(TournamentRepositoryTest, CreateChecksItsValuesInOrderAndStoresADraft) {
  struct Case {
    const char* name;
    const char* game;
    int64_t maxPlayers, entryFee;
    const char* message;
  };
  // Each row mends the field that the row before was refused for and leaves the later ones wrong,
  // which pins the order of the checks. The first row has four bad values and gets the name's
  // message. Of the player counts, 1 is below the minimum of 2 and 65 is above the limit, while 64
  // passes and lets the fee of -1 be reported.
  const Case cases[] = {{"  ", "", 1, -1, "اكتب اسم البطولة"},
                        {"كأس", " ", 1, -1, "اكتب اسم اللعبة"},
                        {"كأس", "FIFA", 1, -1, "عدد اللاعبين يجب أن يكون 2 أو أكثر"},
                        {"كأس", "FIFA", 65, -1, "عدد اللاعبين كبير جدًا للنسخة الحالية"},
                        {"كأس", "FIFA", 64, -1, "رسوم الاشتراك لا يمكن أن تكون سالبة"}};
  for (const Case& c : cases) {
    EXPECT_EQ(failureOf(tournaments->createTournament(
                  {QString::fromUtf8(c.name), QString::fromUtf8(c.game), c.maxPlayers, c.entryFee, std::nullopt})),
              ValidationFailure(QString::fromUtf8(c.message)))
        << c.message;
  }
  // A NUL or another control character, named by the field that holds it.
  const QString nul(QChar(0));
  // The tab and the line separator U+2028 stand inside the text, where trimming cannot remove
  // them. They are refused although they count as white space.
  const std::pair<CreateTournamentParams, const char*> controls[] = {
      {{QStringLiteral("كأس") + nul, QStringLiteral("FIFA"), 8, 0, std::nullopt}, "لا يُسمح برموز غير مرئية في اسم البطولة"},
      {{QStringLiteral("كأس"), QStringLiteral("FI\tFA"), 8, 0, std::nullopt}, "لا يُسمح برموز غير مرئية في اللعبة"},
      {{QStringLiteral("كأس"), QStringLiteral("FIFA"), 8, 0, QStringLiteral("500") + nul}, "لا يُسمح برموز غير مرئية في الجائزة"},
      {{QStringLiteral("كأس") + QChar(0x2028) + QStringLiteral("الربيع"), QStringLiteral("FIFA"), 8, 0, std::nullopt},
       "لا يُسمح برموز غير مرئية في اسم البطولة"},
  };
  for (const auto& [params, message] : controls) {
    EXPECT_EQ(failureOf(tournaments->createTournament(params)), ValidationFailure(QString::fromUtf8(message))) << message;
  }
  // Past the table's lengths: the field's own message, not a failed write.
  const QString emoji = QStringLiteral("🏆");
  // Lengths are counted in UTF-16 units, and the trophy takes two. So 101 of them make 202 and are
  // refused under the limit of 200, while the 100 stored further down make exactly 200.
  const std::pair<CreateTournamentParams, const char*> lengths[] = {
      {{QString(5000, QLatin1Char('x')), QStringLiteral("FIFA"), 8, 0, std::nullopt}, "اسم البطولة لا يتجاوز 200 حرف"},
      {{emoji.repeated(101), QStringLiteral("FIFA"), 8, 0, std::nullopt}, "اسم البطولة لا يتجاوز 200 حرف"},
      {{QStringLiteral("كأس"), QString(101, QLatin1Char('g')), 8, 0, std::nullopt}, "اسم اللعبة لا يتجاوز 100 حرف"},
  };
  for (const auto& [params, message] : lengths) {
    EXPECT_EQ(failureOf(tournaments->createTournament(params)), ValidationFailure(QString::fromUtf8(message))) << message;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM tournaments"), 0);
  const TournamentModel longest = ok(tournaments->createTournament(
      {emoji.repeated(100), QString(100, QLatin1Char('g')), 2, 0, std::nullopt}));
  EXPECT_EQ(longest.name, emoji.repeated(100));
  // RETURNING gives back one row for the deleted tournament, so the delete is done and checked in
  // one statement. The table must be empty again for the size of 1 expected at the end.
  ASSERT_EQ(count("DELETE FROM tournaments RETURNING 1"), 1);
  // Name and game are stored trimmed, and a prize of spaces becomes no prize. Two players is the
  // smallest size accepted.
  const TournamentModel t =
      ok(tournaments->createTournament({QStringLiteral(" كأس الربيع "), QStringLiteral(" FIFA "), 2, 0, QStringLiteral("  ")}));
  EXPECT_EQ(t.name, QStringLiteral("كأس الربيع"));
  EXPECT_EQ(t.game, "FIFA");
  EXPECT_EQ(t.status, "draft");
  EXPECT_EQ(t.prize, std::nullopt);
  EXPECT_EQ(ok(tournaments->getTournaments()).size(), 1u);
}

TEST_F(TournamentRepositoryTest, ARepeatedSubmitRegistersOnePlayerAndTakesOneFee) {
  // The tournament's name imitates a field of the fee's note, and the player's name holds a
  // separator too, to test how the note is put together.
  const TournamentModel t = newTournament(8, 2500, std::nullopt, QStringLiteral("كأس|participant_id=x ليلي"));
  RegisterParticipantParams p = player(t.id, QStringLiteral(" أحمد|علي "));
  const TournamentParticipantModel first = ok(tournaments->registerParticipant(p));
  // The same parameters carry the same request id, so the second call returns the first
  // participant instead of a duplicate name failure.
  const TournamentParticipantModel again = ok(tournaments->registerParticipant(p));
  EXPECT_EQ(again, first);
  EXPECT_EQ(first.name, QStringLiteral("أحمد|علي"));
  EXPECT_EQ(first.seed, 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM tournament_participants"), 1);

  const std::vector<TransactionModel> fees = moneyRows("sale");
  ASSERT_EQ(fees.size(), 1u);
  const TransactionModel& fee = fees[0];
  EXPECT_EQ(fee.amount, 2500);
  EXPECT_EQ(fee.tax, 0);
  EXPECT_EQ(fee.discount, 0);
  EXPECT_EQ(fee.paymentMethod, "card");
  EXPECT_EQ(fee.shiftId, std::nullopt);  // card without an open shift
  EXPECT_EQ(fee.employeeId, employee);
  EXPECT_EQ(fee.customerId, std::nullopt);
  // The key comes from the request id, which ties the fee to the submit and not to the player's
  // name.
  EXPECT_EQ(fee.idempotencyKey, QStringLiteral("tournament-entry:") + p.requestId);
  // Names cannot add fields to the tag.
  EXPECT_EQ(fee.notes, QStringLiteral("tournament_entry_fee|tournament_id=") + t.id + "|participant_id=" + first.id +
                           QStringLiteral("|tournament=كأس participant_id=x ليلي|player=أحمد علي"));
  const std::vector<AuditLogModel> audits = auditRows("collect_tournament_entry_fee");
  ASSERT_EQ(audits.size(), 1u);
  EXPECT_EQ(audits[0].entityType, "transaction");
  EXPECT_EQ(audits[0].entityId, fee.id);
  EXPECT_EQ(audits[0].oldValue, std::nullopt);
  // The audit entry keeps the pipe in the player's name, since JSON needs no such replacement. The
  // text is compared whole, so the order of its keys is fixed too.
  EXPECT_EQ(*audits[0].newValue, QStringLiteral(R"({"tournament_id":"%1","participant_id":"%2","participant_name":"أحمد|علي","amount":2500,"tax":0,"payment_method":"card","shift_id":null})")
                                     .arg(t.id, first.id));
  const std::map<QString, EntryFeeStatus> statuses = ok(tournaments->getEntryFeeStatuses(t.id));
  EXPECT_EQ(statuses, (std::map<QString, EntryFeeStatus>{{first.id, {fee.id, 2500, QStringLiteral("card"), false}}}));

  const TournamentModel other = newTournament(8, 2500);
  RegisterParticipantParams reused = player(other.id, QStringLiteral("منى"));
  // A request id is unique across tournaments. Reusing it for another player elsewhere is a
  // conflict, and does not quietly return the first registration.
  reused.requestId = p.requestId;
  EXPECT_EQ(failureOf(tournaments->registerParticipant(reused)), ConflictFailure(QStringLiteral("رقم الطلب مستخدم لتسجيل آخر")));
}

TEST_F(TournamentRepositoryTest, AFeeNeedsAnEmployeeWithTheRightToSellAndACashCardOrWalletMethod) {
  const TournamentModel t = newTournament(8, 1000);
  struct Case {
    const char* name;
    std::optional<QString> employeeId;
    std::optional<PaymentMethodKind> method;
    Failure expected;
  };
  const Failure unsupported = ValidationFailure(QStringLiteral("لا يُقبل الدفع المختلط. اختر نقداً أو بطاقة أو محفظة"),
                                                QStringLiteral("PAYMENT_METHOD_UNSUPPORTED"));
  // The first row lacks both employee and method and gets the employee's message, so that check
  // comes first. The cash row is complete and fails only because no shift is open.
  const Case cases[] = {
      {"nobody, no method", std::nullopt, std::nullopt, ValidationFailure(QStringLiteral("يجب تحديد الموظف لتحصيل اشتراك البطولة"))},
      {"no method", employee, std::nullopt,
       ValidationFailure(QStringLiteral("اختر طريقة الدفع: نقداً أو بطاقة أو محفظة"), QStringLiteral("PAYMENT_METHOD_REQUIRED"))},
      {"mixed", employee, PaymentMethodKind::mixed, unsupported},
      {"on account", employee, PaymentMethodKind::onAccount, unsupported},
      {"cash without a shift", employee, PaymentMethodKind::cash,
       DatabaseFailure(QStringLiteral("لا توجد وردية مفتوحة. افتح وردية قبل أي حركة نقدية"), QStringLiteral("NO_OPEN_SHIFT"))},
  };
  for (const Case& c : cases) {
    RegisterParticipantParams p = player(t.id, QStringLiteral("أحمد"));
    p.employeeId = c.employeeId;
    p.paymentMethod = c.method;
    EXPECT_EQ(failureOf(tournaments->registerParticipant(p)), c.expected) << c.name;
  }
  // Taken away only after the table, whose rows expect other failures. The next call pays by card,
  // so no shift is needed and the missing right is what refuses it.
  deny(employee, Permission::createSale);
  EXPECT_EQ(failureOf(tournaments->registerParticipant(player(t.id, QStringLiteral("أحمد")))).code(), "PERMISSION_DENIED");
  // The same player's name was tried in each call above. None of them may leave a participant or a
  // fee behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM tournament_participants"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions"), 0);

  openShift();
  RegisterParticipantParams cash = player(t.id, QStringLiteral("أحمد"));
  // The employee has just lost the right to sell, so the administrator collects this fee.
  cash.employeeId = admin;
  cash.paymentMethod = PaymentMethodKind::cash;
  ok(tournaments->registerParticipant(cash));
  EXPECT_NE(moneyRows("sale").at(0).shiftId, std::nullopt);

  // A free tournament takes no money and asks for neither.
  const TournamentModel free = newTournament(8, 0);
  RegisterParticipantParams walkIn = player(free.id, QStringLiteral("منى"));
  walkIn.employeeId.reset();
  walkIn.paymentMethod.reset();
  // Without a fee even the request id may be empty. The count stays at the one cash fee from
  // above.
  walkIn.requestId.clear();
  ok(tournaments->registerParticipant(walkIn));
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions"), 1);
}

TEST_F(TournamentRepositoryTest, NamesSeedsPhonesAndPlacesAreCheckedBeforeAnyoneJoins) {
  const TournamentModel t = newTournament(4);
  // Seeds 1, 2 and 4 leave a gap at 3 and one free place, so the cases below are not refused
  // because the tournament is full.
  for (int seed : {1, 2, 4}) {
    RegisterParticipantParams p = player(t.id, QStringLiteral("Seed %1").arg(seed));
    p.seed = seed;
    ok(tournaments->registerParticipant(p));
  }
  struct Case {
    const char* name;
    std::optional<int64_t> seed;
    std::optional<QString> phone;
    const char* message;
  };
  // The phones with 5 and 16 digits fall outside the accepted range. The last one has only 7
  // digits but 51 characters, one over the limit of 50. Seed 5 is too high because the tournament
  // takes 4 players, and " seed 1 " matches "Seed 1" once trimmed and compared without case.
  const Case cases[] = {{"  ", {}, {}, "اكتب اسم اللاعب"},
                        {" A ", {}, {}, "اسم اللاعب يجب أن يكون حرفين على الأقل"},
                        {"منى", {}, QStringLiteral("12345"), "رقم الهاتف غير صحيح"},
                        {"منى", {}, QStringLiteral("1234567890123456"), "رقم الهاتف غير صحيح"},
                        {" seed 1 ", {}, {}, "هذا اللاعب مسجل بالفعل في البطولة"},
                        {"منى", 0, {}, "الترتيب يجب أن يبدأ من 1"},
                        {"منى", 5, {}, "الترتيب يجب أن يكون بين 1 و 4"},
                        {"منى", 2, {}, "هذا الترتيب مستخدم بالفعل"},
                        {"", {}, {}, "اسم اللاعب لا يتجاوز 200 حرف"},
                        {"منى", {}, QStringLiteral("1234567") + QString(44, QLatin1Char('-')), "رقم الهاتف لا يتجاوز 50 حرفًا"}};
  for (const Case& c : cases) {
    // An empty name in the table stands for one of 201 letters, one over the limit. The blank name
    // is tested by the row of spaces instead.
    RegisterParticipantParams p = player(t.id, *c.name ? QString::fromUtf8(c.name) : QString(201, QLatin1Char('n')));
    p.seed = c.seed;
    p.phone = c.phone;
    EXPECT_EQ(failureOf(tournaments->registerParticipant(p)).message(), QString::fromUtf8(c.message)) << c.message;
  }
  RegisterParticipantParams phoned = player(t.id, QStringLiteral("منى"));
  // Only the outer spaces go. The plus sign, the inner space and the dashes are stored as typed.
  phoned.phone = QStringLiteral(" +20 100-123-4567 ");
  const TournamentParticipantModel fourth = ok(tournaments->registerParticipant(phoned));
  EXPECT_EQ(fourth.seed, 3);  // the smallest free seed
  EXPECT_EQ(fourth.phone, QStringLiteral("+20 100-123-4567"));
  // Four of four places are now taken, so a valid new name is a conflict.
  EXPECT_EQ(failureOf(tournaments->registerParticipant(player(t.id, QStringLiteral("سادس")))),
            ConflictFailure(QStringLiteral("اكتمل عدد اللاعبين في البطولة")));

  const TournamentModel wide = newTournament(8);
  RegisterParticipantParams last = player(wide.id, QStringLiteral("ثامن"));
  // The highest seed may be given out first: the limit is the tournament's size, not the number of
  // players so far. An empty phone is stored as none.
  last.seed = 8;
  last.phone = QStringLiteral("");
  EXPECT_EQ(ok(tournaments->registerParticipant(last)).phone, std::nullopt);
  // Names differ without regard to the letter case of any script, not only ASCII's.
  ok(tournaments->registerParticipant(player(wide.id, QStringLiteral("ÉCOLE"))));
  EXPECT_EQ(failureOf(tournaments->registerParticipant(player(wide.id, QStringLiteral(" école ")))).message(),
            QStringLiteral("هذا اللاعب مسجل بالفعل في البطولة"));
  EXPECT_EQ(failureOf(tournaments->registerParticipant(player(wide.id, QStringLiteral("سا") + QChar(0) + QStringLiteral("مي")))),
            ValidationFailure(QStringLiteral("لا يُسمح برموز غير مرئية في اسم اللاعب")));
  EXPECT_EQ(failureOf(tournaments->registerParticipant(player(newId(), QStringLiteral("منى")))),
            NotFoundFailure(QStringLiteral("البطولة غير موجودة")));
}

TEST_F(TournamentRepositoryTest, ABracketOfThreeHoldsAByeWhoseWinnerAlreadyWaitsInTheFinal) {
  const TournamentModel t = newTournament();
  // Nobody has registered yet. A bracket needs at least two players.
  EXPECT_EQ(failureOf(tournaments->generateBracket(t.id)),
            ValidationFailure(QStringLiteral("سجل لاعبين على الأقل قبل إنشاء الشجرة")));
  const auto players = fill(t.id, 3);
  const std::vector<TournamentMatchModel> built = ok(tournaments->generateBracket(t.id));
  // Three players fill a bracket of four places: two matches in round one and the final. They come
  // back in playing order, so index 2 is the final.
  ASSERT_EQ(built.size(), 3u);
  EXPECT_EQ(built[0].status, "pending");
  EXPECT_EQ(built[0].playerOneParticipantId, players[0].id);
  EXPECT_EQ(built[0].playerTwoParticipantId, players[1].id);
  // The bye is completed as it is built, with a winner but no score, since nobody played it.
  EXPECT_EQ(built[1].status, "completed");
  EXPECT_EQ(built[1].winnerParticipantId, players[2].id);
  EXPECT_EQ(built[1].playerOneScore, std::nullopt);
  EXPECT_EQ(built[2].roundNumber, 2);
  // The first match of round one feeds the first place in the final and the second match feeds the
  // second. The first place stays empty until the opener is played.
  EXPECT_EQ(built[2].playerOneParticipantId, std::nullopt);
  EXPECT_EQ(built[2].playerTwoParticipantId, players[2].id);
  EXPECT_EQ(tournament(t.id).status, "active");
}

TEST_F(TournamentRepositoryTest, FivePlayersPlayThroughToAWinnerAndARebuildStartsOver) {
  const TournamentModel t = newTournament();
  const auto p = fill(t.id, 5);
  ok(tournaments->generateBracket(t.id));
  // Five players need a bracket of eight places, with 4 + 2 + 1 = 7 matches. Three of the four
  // opening matches are byes.
  EXPECT_EQ(matches(t.id).size(), 7u);
  // Seeds 1 and 2 meet; 3, 4 and 5 wait in round two.
  EXPECT_EQ(match(t.id, 2, 1).playerTwoParticipantId, p[2].id);
  EXPECT_EQ(match(t.id, 2, 2).playerOneParticipantId, p[3].id);
  EXPECT_EQ(match(t.id, 2, 2).playerTwoParticipantId, p[4].id);

  const TournamentMatchModel opener = ok(tournaments->recordResult(result(match(t.id, 1, 1).id, 2, 1)));
  EXPECT_EQ(opener.winnerParticipantId, p[0].id);
  EXPECT_EQ(opener.status, "completed");
  // Recording a result also moves the winner on: match 1 of round one fills the first place of
  // match 1 in round two.
  EXPECT_EQ(match(t.id, 2, 1).playerOneParticipantId, p[0].id);
  // With 0 to 3 the second player wins, so the third seed goes on. The 1 to 0 below sends the
  // fourth seed to meet him.
  EXPECT_EQ(ok(tournaments->recordResult(result(match(t.id, 2, 1).id, 0, 3))).winnerParticipantId, p[2].id);
  ok(tournaments->recordResult(result(match(t.id, 2, 2).id, 1, 0)));
  const TournamentMatchModel final = match(t.id, 3, 1);
  EXPECT_EQ(final.playerOneParticipantId, p[2].id);
  EXPECT_EQ(final.playerTwoParticipantId, p[3].id);
  ok(tournaments->recordResult(result(final.id, 5, 4)));
  // The final has no next match to fill, so its result completes the tournament and names the
  // winner.
  EXPECT_EQ(tournament(t.id).status, "completed");
  EXPECT_EQ(tournament(t.id).winnerParticipantId, p[2].id);

  // A finished tournament may be built again. The count of 7 shows that the old matches are
  // replaced and not added to, and the byes are placed afresh.
  ok(tournaments->generateBracket(t.id));
  EXPECT_EQ(tournament(t.id).status, "active");
  EXPECT_EQ(count("SELECT COUNT(*) FROM tournament_matches WHERE player_one_score IS NOT NULL"), 0);
  EXPECT_EQ(match(t.id, 2, 2).playerOneParticipantId, p[3].id);
  EXPECT_EQ(matches(t.id).size(), 7u);
}

TEST_F(TournamentRepositoryTest, AResultNeedsBothPlayersAWinnerAndAnOpenMatch) {
  const TournamentModel t = newTournament();
  fill(t.id, 3);
  ok(tournaments->generateBracket(t.id));
  const QString opener = match(t.id, 1, 1).id;
  struct Case {
    QString matchId;
    int64_t one, two;
    Failure expected;
  };
  // The final still waits for the opener's winner, so it lacks a player. The bye has only one
  // player too, yet it is refused as already completed, so that check comes before the one for
  // both players.
  const Case cases[] = {
      {newId(), 1, 0, NotFoundFailure(QStringLiteral("المباراة غير موجودة"))},
      {match(t.id, 2, 1).id, 1, 0, ValidationFailure(QStringLiteral("لا يمكن تسجيل النتيجة قبل تحديد اللاعبين"))},
      {opener, -1, 0, ValidationFailure(QStringLiteral("نتيجة المباراة لا يمكن أن تكون سالبة"))},
      {opener, 1, 1, ValidationFailure(QStringLiteral("مباريات خروج المغلوب لا تقبل التعادل"))},
      {match(t.id, 1, 2).id, 1, 0,
       ConflictFailure(QStringLiteral("تم تسجيل نتيجة هذه المباراة بالفعل"), QStringLiteral("MATCH_ALREADY_COMPLETED"))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureOf(tournaments->recordResult(result(c.matchId, c.one, c.two))), c.expected) << c.expected.message().toStdString();
  }
  ok(tournaments->recordResult(result(opener, 0, 3)));
  // The reversed score would change the winner. It is refused, and the first result stays.
  EXPECT_EQ(failureOf(tournaments->recordResult(result(opener, 3, 0))).code(), "MATCH_ALREADY_COMPLETED");
  EXPECT_EQ(match(t.id, 1, 1).playerTwoScore, 3);
}

TEST_F(TournamentRepositoryTest, TheFinalPaysItsPrizeOnceWithTheRightToSpend) {
  const TournamentModel t = newTournament(2, 0, QStringLiteral("جائزة 500 جنيه"));
  const auto p = fill(t.id, 2);
  ok(tournaments->generateBracket(t.id));
  // With two players the only match is both opener and final, so its result triggers the prize.
  const QString final = match(t.id, 1, 1).id;

  RecordResultParams nobody = result(final, 2, 0);
  // An employee id made of spaces counts as no employee.
  nobody.employeeId = QStringLiteral(" ");
  EXPECT_EQ(failureOf(tournaments->recordResult(nobody)),
            ValidationFailure(QStringLiteral("يجب تحديد الموظف لتسجيل مصروف جائزة البطولة")));
  RecordResultParams cash = result(final, 2, 0);
  cash.paymentMethod = PaymentMethodKind::cash;
  EXPECT_EQ(failureOf(tournaments->recordResult(cash)).code(), "NO_OPEN_SHIFT");
  // Taken away after the two refusals above, so that those are not about permission. Recording the
  // final needs this right because the prize is booked as an expense.
  deny(employee, Permission::addExpense);
  EXPECT_EQ(failureOf(tournaments->recordResult(result(final, 2, 0))).code(), "PERMISSION_DENIED");
  // Nothing of a refused final is kept.
  EXPECT_EQ(match(t.id, 1, 1).status, "pending");
  EXPECT_EQ(tournament(t.id).status, "active");
  EXPECT_TRUE(moneyRows("expense").empty());

  RecordResultParams paid = result(final, 2, 0);
  paid.employeeId = admin;
  ok(tournaments->recordResult(paid));
  const std::vector<TransactionModel> prizes = moneyRows("expense");
  ASSERT_EQ(prizes.size(), 1u);
  // The number is read out of the prize text and stored in hundredths: 500 becomes 50000.
  EXPECT_EQ(prizes[0].amount, 50000);
  EXPECT_EQ(prizes[0].paymentMethod, "card");
  EXPECT_EQ(prizes[0].employeeId, admin);
  EXPECT_EQ(prizes[0].idempotencyKey, std::nullopt);
  EXPECT_EQ(prizes[0].notes, QStringLiteral("tournament_prize|tournament_id=") + t.id +
                                 QStringLiteral("|tournament=بطولة فيفا|winner=لاعب 1"));
  const std::vector<AuditLogModel> audits = auditRows("record_tournament_prize");
  ASSERT_EQ(audits.size(), 1u);
  EXPECT_EQ(*audits[0].newValue, QStringLiteral(R"({"tournament_id":"%1","winner_participant_id":"%2","winner_name":"لاعب 1","amount":50000,"payment_method":"card","shift_id":null})")
                                     .arg(t.id, p[0].id));
  EXPECT_EQ(tournament(t.id).status, "completed");

  // Building again reopens the tournament, and its new final completes it a second time. The prize
  // was already paid, so the count of expenses stays at 1.
  ok(tournaments->generateBracket(t.id));
  // The id is read again, as the test does not rely on a rebuild keeping the old one.
  paid.matchId = match(t.id, 1, 1).id;
  ok(tournaments->recordResult(paid));
  EXPECT_EQ(tournament(t.id).status, "completed");
  EXPECT_EQ(moneyRows("expense").size(), 1u);
}

TEST_F(TournamentRepositoryTest, APrizeIsPaidAsTypedAndOneThatReadsTwoWaysIsRefusedAtCreation) {
  // A point before the thousands and a comma before the decimals is refused at creation, before a
  // row is stored, so it cannot hold up the final later.
  CreateTournamentParams european{QStringLiteral("كأس"), QStringLiteral("FIFA"), 2, 0, QStringLiteral("1.250,75 جنيه")};
  EXPECT_EQ(failureOf(tournaments->createTournament(european)), ValidationFailure(QStringLiteral("مبلغ الجائزة غير صالح")));
  EXPECT_EQ(count("SELECT COUNT(*) FROM tournaments"), 0);

  const TournamentModel t = newTournament(2, 0, QStringLiteral("1,250.75 EGP"));
  fill(t.id, 2);
  ok(tournaments->generateBracket(t.id));
  ok(tournaments->recordResult(result(match(t.id, 1, 1).id, 1, 0)));
  const std::vector<TransactionModel> prizes = moneyRows("expense");
  ASSERT_EQ(prizes.size(), 1u);
  // The comma only groups the digits, so 1,250.75 is 1250.75 and is stored as 125075 hundredths.
  EXPECT_EQ(prizes[0].amount, 125075);
}

TEST_F(TournamentRepositoryTest, APrizeIsFoundByItsOwnTagNotByAnotherTournamentsName) {
  const TournamentModel second = newTournament(2, 0, QStringLiteral("300"));
  // The first tournament's name contains the second one's tag, and its prize is paid first. A
  // search for that tag anywhere in the notes would find this expense and take the second prize
  // for paid.
  const TournamentModel first = newTournament(2, 0, QStringLiteral("200"), QStringLiteral("tournament_id=") + second.id);
  for (const TournamentModel& t : {first, second}) {
    fill(t.id, 2);
    ok(tournaments->generateBracket(t.id));
    ok(tournaments->recordResult(result(match(t.id, 1, 1).id, 1, 0)));
  }
  const std::vector<TransactionModel> prizes = moneyRows("expense");
  ASSERT_EQ(prizes.size(), 2u);
  // In the order the finals were played: 200 and then 300, each in hundredths.
  EXPECT_EQ(prizes[0].amount, 20000);
  EXPECT_EQ(prizes[1].amount, 30000);

  // A prize without an amount pays nothing and asks for nobody.
  const TournamentModel cup = newTournament(2, 0, QStringLiteral("كأس"));
  fill(cup.id, 2);
  ok(tournaments->generateBracket(cup.id));
  RecordResultParams noOne = result(match(cup.id, 1, 1).id, 1, 0);
  noOne.employeeId.reset();
  noOne.paymentMethod.reset();
  ok(tournaments->recordResult(noOne));
  EXPECT_EQ(tournament(cup.id).status, "completed");
  EXPECT_EQ(moneyRows("expense").size(), 2u);
}

TEST_F(TournamentRepositoryTest, AFeeIsRefundedOnceAsAReturnByAnActorWithTheRight) {
  const TournamentModel t = newTournament(8, 1500);
  const TournamentParticipantModel ahmed = join(t.id, QStringLiteral("أحمد"));
  const TransactionModel fee = moneyRows("sale").at(0);

  // The blank reason is refused even for the administrator, who has the right to refund.
  EXPECT_EQ(failureOf(tournaments->refundEntryFee({admin, ahmed.id, QStringLiteral("   ")})),
            ValidationFailure(QStringLiteral("سبب الاسترداد مطلوب")));
  // No right was taken away here: the employee does not hold this one to begin with.
  EXPECT_EQ(failureOf(tournaments->refundEntryFee({employee, ahmed.id, QStringLiteral("انسحب")})).code(), "PERMISSION_DENIED");
  EXPECT_EQ(failureOf(tournaments->refundEntryFee({admin, newId(), QStringLiteral("انسحب")})),
            NotFoundFailure(QStringLiteral("اللاعب غير موجود")));

  // The shift opens after the fee was taken, so a shift on the return cannot have been copied from
  // the sale.
  openShift();
  ok(tournaments->refundEntryFee({admin, ahmed.id, QStringLiteral(" انسحب|مريض ")}));
  const std::vector<TransactionModel> returns = moneyRows("return");
  ASSERT_EQ(returns.size(), 1u);
  const TransactionModel& back = returns[0];
  // The return is a negative amount against the sale it points to, while the audit entry below
  // gives the same sum as a positive 1500.
  EXPECT_EQ(back.amount, -1500);
  EXPECT_EQ(back.tax, 0);
  EXPECT_EQ(back.paymentMethod, "card");
  EXPECT_NE(back.shiftId, std::nullopt);  // a card refund joins the open shift
  EXPECT_EQ(back.employeeId, admin);
  EXPECT_EQ(back.originalSaleId, fee.id);
  // The key is built from the fee's id, so one fee has one refund key, whoever asks and for
  // whatever reason.
  EXPECT_EQ(back.idempotencyKey, QStringLiteral("tournament-refund:") + fee.id);
  // The pipe in the reason becomes a space here, as names do in the fee's note. The audit entry
  // keeps the trimmed reason with its pipe.
  EXPECT_EQ(back.notes, QStringLiteral("tournament_entry_fee_refund|tournament_id=") + t.id + "|participant_id=" + ahmed.id +
                            QStringLiteral("|reason=انسحب مريض"));
  const std::vector<AuditLogModel> audits = auditRows("tournamentRefund");
  ASSERT_EQ(audits.size(), 1u);
  EXPECT_EQ(audits[0].entityId, back.id);
  EXPECT_EQ(*audits[0].newValue, QStringLiteral(R"({"participant_id":"%1","tournament_id":"%2","fee_transaction_id":"%3","amount":1500,"payment_method":"card","reason":"انسحب|مريض"})")
                                     .arg(ahmed.id, t.id, fee.id));
  EXPECT_TRUE(ok(tournaments->getEntryFeeStatuses(t.id)).at(ahmed.id).refunded);

  // A second refund is refused with its own code, not answered with the first return as a repeated
  // registration is.
  EXPECT_EQ(failureOf(tournaments->refundEntryFee({admin, ahmed.id, QStringLiteral("مرة أخرى")})),
            ConflictFailure(QStringLiteral("تم استرداد رسوم هذا اللاعب من قبل"), QStringLiteral("TOURNAMENT_ALREADY_REFUNDED")));
  const TournamentModel free = newTournament(8, 0);
  // This player exists but paid nothing, which is a different failure from an unknown player.
  EXPECT_EQ(failureOf(tournaments->refundEntryFee({admin, join(free.id, QStringLiteral("منى")).id, QStringLiteral("x")})),
            NotFoundFailure(QStringLiteral("لا توجد رسوم اشتراك مدفوعة لهذا اللاعب"), QStringLiteral("TOURNAMENT_FEE_NOT_FOUND")));
  EXPECT_EQ(moneyRows("return").size(), 1u);
}

TEST_F(TournamentRepositoryTest, ACashFeeGoesBackOnlyFromAnOpenShift) {
  openShift();
  const TournamentModel t = newTournament(8, 1000);
  RegisterParticipantParams cash = player(t.id, QStringLiteral("أحمد"));
  cash.paymentMethod = PaymentMethodKind::cash;
  const TournamentParticipantModel ahmed = ok(tournaments->registerParticipant(cash));
  // The shift is closed directly in the table, after the cash fee was taken in it. A shift that
  // was open at the sale is not enough: the refund asks for one open now.
  sql("UPDATE shifts SET closed_at = ?", {DateTime::now()});
  EXPECT_EQ(failureOf(tournaments->refundEntryFee({admin, ahmed.id, QStringLiteral("انسحب")})).code(), "NO_OPEN_SHIFT");
  // The refusal leaves neither a return nor an audit entry, so the fee is still there to be
  // refunded.
  EXPECT_TRUE(moneyRows("return").empty());
  EXPECT_EQ(auditRows("tournamentRefund").size(), 0u);
}

}  // namespace
}  // namespace orvanta
