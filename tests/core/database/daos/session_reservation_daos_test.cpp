/*
 * Exercises the session, reservation and tournament DAOs against the database that the DaoTest
 * fixture provides. Tests seed rows through the fixture helpers, then run DAO calls inside sync,
 * which hands the lambda an AppDatabase and passes its result back. Where a refusal is expected,
 * outcomeOf turns the thrown error into text to compare, and an empty string means nothing was
 * thrown. One fixture covers double booking, date bounds and the waitlist, the other tournament
 * lists, participants and bracket matches. Resources, users and tournaments are seeded before the
 * rows that carry their ids.
 */
#include "core/database/daos/reservations_dao.h"
#include "core/database/daos/sessions_dao.h"
#include "core/database/daos/tournaments_dao.h"

#include "support/dao_fixture.h"

#include <limits>

namespace orvanta {
namespace {

using testing::newId;
using testing::outcomeOf;

class VenueDaos : public testing::DaoTest {
 protected:
  // Builds the row without storing it, so a test can still change fields such as reservationId or
  // isDeleted before the insert. The default start is taken anew at each call.
  SessionsCompanion session(const QString& resourceId, const char* status, DateTime start = DateTime::now()) {
    return SessionsCompanion::insert(newId(), resourceId, QStringLiteral("زائر"), start, QString::fromLatin1(status),
                                     DateTime::now(), DateTime::now());
  }

  // Reports the insert as text so that a refusal does not end the test: empty on success,
  // otherwise the rule's own message or a form such as SqliteException(2067).
  QString insertSessionOutcome(const SessionsCompanion& row) {
    return outcomeOf([&] { sync([&](AppDatabase& d) { d.sessionsDao().insertSession(row); }); });
  }

  // Goes through the DAO, so its checks apply and a refusal leaves this helper as an exception;
  // the duration test depends on that. Without a rank the row is a plain booking, not a waitlist
  // entry.
  QString seedReservation(const QString& resourceId, DateTime start, int64_t minutes, const char* status,
                          std::optional<int64_t> waitlistRank = std::nullopt) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto row = ReservationsCompanion::insert(id, resourceId, QStringLiteral("سارة"), QStringLiteral("0100"), start,
                                               minutes, QString::fromLatin1(status), employee, DateTime::now(),
                                               DateTime::now());
      row.waitlistRank = waitlistRank;
      d.reservationsDao().insertReservation(row);
    });
    return id;
  }

  bool conflicts(const QString& resourceId, DateTime start, DateTime end,
                 const std::optional<QString>& exclude = std::nullopt) {
    return sync([&](AppDatabase& d) { return d.reservationsDao().checkReservationConflict(start, end, resourceId, exclude); });
  }

  // This initialiser runs after the DaoTest base is constructed but before gtest calls SetUp, so
  // the database must already be usable when the base constructor ends. seedReservation writes
  // this id into its rows.
  QString employee = seedUser();
};

// The rule counts only active sessions of the same resource: a paused one may sit beside the
// active one, and another resource may have its own. It has to hold on update as well as on
// insert, since resuming a paused session also creates an active one.
TEST_F(VenueDaos, OnlyOneActiveSessionPerResource) {
  const QString r = seedResource();
  ASSERT_EQ(insertSessionOutcome(session(r, "active")), QString());

  const QString conflict = QStringLiteral("ACTIVE_SESSION_CONFLICT: An active session already exists for this resource");
  EXPECT_EQ(insertSessionOutcome(session(r, "active")), conflict);
  const auto paused = session(r, "paused");
  EXPECT_EQ(insertSessionOutcome(paused), QString());
  EXPECT_EQ(insertSessionOutcome(session(seedResource(), "active")), QString());

  // Starts from the stored row and changes nothing but the status, so the refusal below can only
  // come from the move to active.
  auto resumed = sync([&](AppDatabase& d) { return d.sessionsDao().getSessionById(paused.id.value()); })->toCompanion();
  resumed.status = QStringLiteral("active");
  EXPECT_EQ(outcomeOf([&] { sync([&](AppDatabase& d) { d.sessionsDao().updateSession(resumed); }); }), conflict);
  // The refused update must leave the stored row as it was, still paused.
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.sessionsDao().getSessionById(paused.id.value()); })->status, "paused");
}

// Only the active-session clash gets a readable message; other constraint errors keep their SQLite
// code. The rows are completed so that the active rule cannot be what refuses them.
TEST_F(VenueDaos, OtherUniqueViolationsOfSessionsPassUnchanged) {
  const QString r = seedResource();
  const QString reservation = seedReservation(r, DateTime::now(), 60, "confirmed");
  auto first = session(r, "completed");
  first.reservationId = std::optional<QString>(reservation);
  auto second = session(r, "completed");
  second.reservationId = std::optional<QString>(reservation);
  ASSERT_EQ(insertSessionOutcome(first), QString());
  // 2067 is SQLite's extended code for a UNIQUE constraint: two sessions may not point at the same
  // reservation.
  EXPECT_EQ(insertSessionOutcome(second), QStringLiteral("SqliteException(2067)"));
  // This row has no reservation, so the reused id is its only clash, and SQLite reports a primary
  // key violation with 1555 instead of 2067.
  auto duplicateId = session(r, "completed");
  duplicateId.id = first.id;
  EXPECT_EQ(insertSessionOutcome(duplicateId), QStringLiteral("SqliteException(1555)"));
}

TEST_F(VenueDaos, SessionsByDateRangeIncludeBothBoundsAndSkipDeletedRows) {
  const QString r = seedResource();
  const DateTime from = DateTime::local(2025, 3, 1, 0, 0);
  const DateTime to = DateTime::local(2025, 3, 1, 23, 59, 59, 999);
  // deleted is what gets stored, listed is whether the range query should return the row. The
  // 13:00 seed lies inside the range, so only its deleted flag can keep it out.
  struct Seed {
    DateTime start;
    bool deleted;
    bool listed;
  };
  // The last two seeds miss the range by 1000 microseconds, one millisecond, on either side. They
  // would show up if the query rounded its bounds outwards.
  const std::vector<Seed> seeds = {{from, false, true},
                                   {to, false, true},
                                   {DateTime::local(2025, 3, 1, 12), false, true},
                                   {DateTime::local(2025, 3, 1, 13), true, false},
                                   {from.addMicroseconds(-1000), false, false},
                                   {to.addMicroseconds(1000), false, false}};
  std::vector<QString> expected;
  QString deletedId;
  for (const Seed& s : seeds) {
    auto row = session(r, "completed", s.start);
    row.isDeleted = s.deleted;
    sync([&](AppDatabase& d) { d.sessionsDao().insertSession(row); });
    if (s.deleted) deletedId = row.id.value();
    if (s.listed) expected.push_back(row.id.value());
  }
  const auto listed = sync([&](AppDatabase& d) { return d.sessionsDao().getSessionsByDateRange(from, to); });
  ASSERT_EQ(listed.size(), 3U);
  // Results come newest start first. expected follows seed order (from, to, 12:00), so the list
  // reads index 1 for 23:59:59.999, then 2 for noon, then 0 for midnight.
  EXPECT_EQ(listed[0].id, expected[1]);
  EXPECT_EQ(listed[1].id, expected[2]);
  EXPECT_EQ(listed[2].id, expected[0]);

  // A lookup by id hides a deleted session too; only the variant that names deleted rows still
  // returns it.
  EXPECT_FALSE(sync([&](AppDatabase& d) { return d.sessionsDao().getSessionById(deletedId); }).has_value());
  EXPECT_TRUE(sync([&](AppDatabase& d) { return d.sessionsDao().getSessionByIdIncludingDeleted(deletedId); }).has_value());
}

// Intervals are half-open: the start belongs to the booking and the end does not. With 10:00 to
// 11:00 booked, 11:00 to 12:00 is free, while 10:59 to 11:30 shares one minute and conflicts.
TEST_F(VenueDaos, AReservationBlocksOnlyItsOwnIntervalWhileItIsBooked) {
  const QString r = seedResource();
  const DateTime ten = DateTime::local(2025, 5, 10, 10, 0);
  const QString booked = seedReservation(r, ten, 60, "confirmed");
  auto at = [](int h, int m) { return DateTime::local(2025, 5, 10, h, m); };

  struct Case {
    const char* name;
    DateTime start;
    DateTime end;
    bool conflict;
  };
  const std::vector<Case> cases = {
      {"starts when it ends", at(11, 0), at(12, 0), false},
      {"overlaps its last minute", at(10, 59), at(11, 30), true},
      {"ends when it starts", at(9, 0), at(10, 0), false},
      {"overlaps its first minute", at(9, 30), at(10, 1), true},
      {"inside it", at(10, 15), at(10, 30), true},
      {"around it", at(9, 0), at(12, 0), true},
      {"the next day", at(10, 0).addDays(1), at(11, 0).addDays(1), false},
  };
  for (const Case& c : cases) EXPECT_EQ(conflicts(r, c.start, c.end), c.conflict) << c.name;

  // The range 10:15 to 10:30 conflicts in the table above, so a false result here shows that the
  // excluded id is skipped. Without that, a reservation could not be moved within its own time.
  EXPECT_FALSE(conflicts(r, at(10, 15), at(10, 30), booked)) << "the reservation being moved";
  EXPECT_FALSE(conflicts(seedResource(), at(10, 15), at(10, 30))) << "another resource";
}

// A duration in minutes times 60,000,000 microseconds must fit in 64 bits: one that does not is
// refused when written, and a stored one fails the conflict test instead of wrapping.
TEST_F(VenueDaos, ADurationThatDoesNotFitIsRefused) {
  const QString r = seedResource();
  const DateTime ten = DateTime::local(2025, 5, 10, 10, 0);
  // Integer division rounds down to 153,722,867,280 minutes. That many leaves 54,775,807
  // microseconds below the 64-bit maximum, less than one more minute, so the next value up no
  // longer fits.
  constexpr int64_t kLargestFitting = std::numeric_limits<int64_t>::max() / 60'000'000;
  struct Case {
    const char* name;
    int64_t minutes;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"the largest that fits", kLargestFitting, false},
      {"one more", kLargestFitting + 1, true},
      {"the 64-bit maximum", std::numeric_limits<int64_t>::max(), true},
  };
  for (const Case& c : cases) {
    // Each case books a fresh resource, so an earlier case at the same hour cannot affect the
    // outcome.
    const QString outcome = outcomeOf([&] { seedReservation(seedResource(), ten, c.minutes, "confirmed"); });
    // Only the prefix is compared, which leaves the wording after the colon free to change. A
    // successful insert gives an empty string, which does not start with it.
    EXPECT_EQ(outcome.startsWith(QStringLiteral("RESERVATION_DURATION_INVALID: ")), c.refused)
        << c.name << ": " << outcome.toStdString();
  }
  // Stored before the check: the conflict test refuses it rather than guess.
  const QString stored = seedReservation(r, ten, 60, "confirmed");
  // Raw SQL is needed because insertReservation would refuse this value. Half the 64-bit maximum
  // is itself a valid integer and overflows only once it is multiplied into microseconds.
  sql("UPDATE reservations SET estimated_duration_minutes = ? WHERE id = ?",
      {std::numeric_limits<int64_t>::max() / 2, stored});
  EXPECT_TRUE(outcomeOf([&] { conflicts(r, ten, ten.addSeconds(60)); })
                  .startsWith(QStringLiteral("RESERVATION_DURATION_INVALID: ")));
}

TEST_F(VenueDaos, WaitlistedEndedAndDeletedReservationsNeverBlock) {
  const QString r = seedResource();
  const DateTime ten = DateTime::local(2025, 5, 10, 10, 0);
  // The rank is what keeps this pending row from blocking; the same status without a rank does
  // block, as the end of the test shows.
  seedReservation(r, ten, 60, "pending", 1);
  for (const char* status : {"cancelled", "noShow", "completed"}) seedReservation(r, ten, 60, status);
  const QString deleted = seedReservation(r, ten, 60, "confirmed");
  sql("UPDATE reservations SET is_deleted = 1 WHERE id = ?", {deleted});
  EXPECT_FALSE(conflicts(r, ten, ten.addSeconds(1800)));
  // Same hour and same query as before, but now with a live booking. It proves that the earlier
  // false came from the filters and not from a range that could never match.
  seedReservation(r, ten, 60, "pending");
  EXPECT_TRUE(conflicts(r, ten, ten.addSeconds(1800)));
}

TEST_F(VenueDaos, TheConflictTestComparesInstantsAcrossZoneOffsets) {
  const QString r = seedResource();
  // Stored as UTC text ("...Z"), asked about in local time: the same instants must conflict.
  const DateTime start = DateTime::utc(2025, 5, 10, 8, 0);
  seedReservation(r, start, 60, "confirmed");
  // The booking covers 08:00 to 09:00 UTC. The first query asks for 08:30 to 09:30 and overlaps;
  // the second asks for 09:00 to 10:00 and only touches the end.
  EXPECT_TRUE(conflicts(r, start.toLocal().addSeconds(1800), start.toLocal().addSeconds(5400)));
  EXPECT_FALSE(conflicts(r, start.toLocal().addSeconds(3600), start.toLocal().addSeconds(7200)));
}

// A row is listed when it has a rank and its status is still open, and confirmed counts as open.
// Rank 2 is inserted before rank 1 so that insertion order cannot pass for rank order.
TEST_F(VenueDaos, TheWaitlistListsOpenRequestsByRank) {
  const QString r = seedResource();
  const DateTime t = DateTime::local(2025, 5, 10, 10, 0);
  const QString second = seedReservation(r, t, 60, "confirmed", 2);
  const QString first = seedReservation(r, t, 60, "pending", 1);
  seedReservation(r, t, 60, "cancelled", 3);
  seedReservation(r, t, 60, "noShow", 4);
  seedReservation(r, t, 60, "pending");
  const auto waitlist = sync([&](AppDatabase& d) { return d.reservationsDao().getWaitlistedReservations(r); });
  ASSERT_EQ(waitlist.size(), 2U);
  EXPECT_EQ(waitlist[0].id, first);
  EXPECT_EQ(waitlist[1].id, second);
}

TEST_F(VenueDaos, PartialUpdatesNeedTheRowsId) {
  const QString r = seedResource();
  const QString id = seedReservation(r, DateTime::local(2025, 5, 10, 10, 0), 60, "pending");
  // A default companion carries only the fields set on it. With no id there is no row to aim at,
  // so both DAOs throw rather than update nothing or too much.
  ReservationsCompanion change;
  change.status = QStringLiteral("confirmed");
  EXPECT_EQ(outcomeOf([&] { sync([&](AppDatabase& d) { d.reservationsDao().updateReservation(change); }); }),
            QStringLiteral("InvalidDataException"));
  TournamentsCompanion tournamentChange;
  tournamentChange.status = QStringLiteral("running");
  EXPECT_EQ(outcomeOf([&] { sync([&](AppDatabase& d) { d.tournamentsDao().updateTournament(tournamentChange); }); }),
            QStringLiteral("InvalidDataException"));

  change.id = id;
  EXPECT_TRUE(sync([&](AppDatabase& d) { return d.reservationsDao().updateReservation(change); }));
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.reservationsDao().getReservationById(id); })->status, "confirmed");
  // An id that matches no row is not an error: the update returns false, so callers must check the
  // result.
  change.id = newId();
  EXPECT_FALSE(sync([&](AppDatabase& d) { return d.reservationsDao().updateReservation(change); }));
}

class Tournaments : public testing::DaoTest {
 protected:
  // createdAt fills both timestamps of the row, which lets a test fix the order of tournaments
  // that have no start date.
  QString seedTournament(std::optional<DateTime> startsAt, DateTime createdAt = DateTime::now()) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto row = TournamentsCompanion::insert(id, QStringLiteral("كأس"), QStringLiteral("FIFA"), 8, createdAt, createdAt);
      row.startsAt = startsAt;
      d.tournamentsDao().insertTournament(row);
    });
    return id;
  }

  // An empty seed means the participant is unseeded. The status is stored as given, so tests can
  // add withdrawn or eliminated players directly.
  QString seedParticipant(const QString& tournament, const QString& name, std::optional<int64_t> seed,
                          const char* status = "active", DateTime createdAt = DateTime::now()) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto row = TournamentParticipantsCompanion::insert(id, tournament, name, createdAt, createdAt);
      row.seed = seed;
      row.status = QString::fromLatin1(status);
      d.tournamentsDao().insertParticipant(row);
    });
    return id;
  }
};

// Dated tournaments come first, latest start on top; undated ones follow, latest creation on top.
// Day 5 therefore precedes day 3, and the undated row made 60 seconds later precedes the older
// one.
TEST_F(Tournaments, AreListedDatedFirstNewestFirstAndAtMostAHundred) {
  const DateTime base = DateTime::local(2025, 1, 1);
  const QString undatedOld = seedTournament(std::nullopt, base);
  const QString undatedNew = seedTournament(std::nullopt, base.addSeconds(60));
  const QString early = seedTournament(base.addDays(3));
  const QString late = seedTournament(base.addDays(5));
  auto listed = sync([&](AppDatabase& d) { return d.tournamentsDao().getTournaments(); });
  ASSERT_EQ(listed.size(), 4U);
  EXPECT_EQ(listed[0].id, late);
  EXPECT_EQ(listed[1].id, early);
  EXPECT_EQ(listed[2].id, undatedNew);
  EXPECT_EQ(listed[3].id, undatedOld);

  // Together with the four above this makes 104 rows, enough to reach the limit of 100.
  for (int i = 0; i < 100; ++i) seedTournament(base.addDays(10 + i));
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.tournamentsDao().getTournaments(); }).size(), 100U);
}

TEST_F(Tournaments, ParticipantNamesMatchTrimmedAndUpToLetterCaseAmongActiveOnes) {
  const QString t = seedTournament(std::nullopt);
  seedParticipant(t, QStringLiteral("Omar Khaled"), 1);
  seedParticipant(t, QStringLiteral("Émile"), 2);
  seedParticipant(t, QStringLiteral("Left Early"), 3, "withdrawn");
  struct Case {
    const char* typed;
    bool found;
  };
  // Blanks around the name and letter case are ignored, but the whole name must match, so "Omar"
  // alone is not found. "left early" differs from a stored name only in case and fails because
  // that player has withdrawn.
  for (const Case& c : {Case{"  oMAR khaled ", true}, Case{"Émile", true}, Case{"Omar", false},
                        Case{"left early", false}}) {
    EXPECT_EQ(sync([&](AppDatabase& d) { return d.tournamentsDao().hasParticipantName(QString::fromUtf8(c.typed), t); }),
              c.found)
        << c.typed;
  }
  // Names are looked up per tournament: the same name in a new, empty one is not taken.
  EXPECT_FALSE(sync([&](AppDatabase& d) {
    return d.tournamentsDao().hasParticipantName(QStringLiteral("Omar Khaled"), seedTournament(std::nullopt));
  }));
}

// Unseeded players come first in order of creation, then seeds ascending. The later unseeded row
// is inserted first and its name sorts first, so neither insertion nor name order would give this
// result. Eliminated players stay in the list.
TEST_F(Tournaments, ParticipantsListUnseededFirstThenBySeed) {
  const QString t = seedTournament(std::nullopt);
  const DateTime base = DateTime::local(2025, 1, 1);
  const QString two = seedParticipant(t, QStringLiteral("ب"), 2, "active", base);
  const QString laterUnseeded = seedParticipant(t, QStringLiteral("ج"), std::nullopt, "active", base.addSeconds(2));
  const QString one = seedParticipant(t, QStringLiteral("أ"), 1, "eliminated", base);
  const QString unseeded = seedParticipant(t, QStringLiteral("د"), std::nullopt, "active", base.addSeconds(1));
  const auto listed = sync([&](AppDatabase& d) { return d.tournamentsDao().getParticipants(t); });
  ASSERT_EQ(listed.size(), 4U);
  EXPECT_EQ(listed[0].id, unseeded);
  EXPECT_EQ(listed[1].id, laterUnseeded);
  EXPECT_EQ(listed[2].id, one);
  EXPECT_EQ(listed[3].id, two);
}

TEST_F(Tournaments, BracketSlotsAndResultsWriteOnlyTheirColumns) {
  const QString t = seedTournament(std::nullopt);
  const QString a = seedParticipant(t, QStringLiteral("أ"), 1);
  const QString b = seedParticipant(t, QStringLiteral("ب"), 2);
  const QString c = seedParticipant(t, QStringLiteral("ج"), 3);
  const DateTime now = DateTime::now();
  std::vector<TournamentMatchesCompanion> bracket;
  // Inserted as round 2 match 1, round 1 match 2, round 1 match 1. getMatches sorts by round and
  // then number, which is the exact reverse, hence the indexes 2, 1, 0 below.
  for (auto [round, number] : {std::pair{2, 1}, std::pair{1, 2}, std::pair{1, 1}}) {
    bracket.push_back(TournamentMatchesCompanion::insert(newId(), t, round, number, now, now));
  }
  sync([&](AppDatabase& d) { d.tournamentsDao().insertMatches(bracket); });
  const auto matches = sync([&](AppDatabase& d) { return d.tournamentsDao().getMatches(t); });
  ASSERT_EQ(matches.size(), 3U);
  EXPECT_EQ(matches[0].id, bracket[2].id.value());
  EXPECT_EQ(matches[1].id, bracket[1].id.value());
  EXPECT_EQ(matches[2].id, bracket[0].id.value());

  const QString final = sync([&](AppDatabase& d) { return d.tournamentsDao().getMatchByRoundAndNumber(1, 2, t); })->id;
  // An empty argument leaves that slot alone instead of clearing it. The second call passes none
  // for player one, and a must still be there afterwards.
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.tournamentsDao().assignMatchSlot(final, a, std::nullopt); }), 1);
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.tournamentsDao().assignMatchSlot(final, std::nullopt, b); }), 1);
  auto stored = *sync([&](AppDatabase& d) { return d.tournamentsDao().getMatchById(final); });
  EXPECT_EQ(stored.playerOneParticipantId, a);
  EXPECT_EQ(stored.playerTwoParticipantId, b);

  // Recording a result also completes the match and stamps playedAt, while the player slots keep
  // their values. The returned 1 is the number of rows changed; an unknown match id gives 0.
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.tournamentsDao().recordMatchResult(final, 3, 1, a); }), 1);
  stored = *sync([&](AppDatabase& d) { return d.tournamentsDao().getMatchById(final); });
  EXPECT_EQ(stored.status, "completed");
  EXPECT_EQ(stored.winnerParticipantId, a);
  EXPECT_EQ(stored.playerOneScore, 3);
  EXPECT_EQ(stored.playerTwoScore, 1);
  EXPECT_TRUE(stored.playedAt.has_value());
  EXPECT_EQ(stored.playerOneParticipantId, a);

  EXPECT_EQ(sync([&](AppDatabase& d) { return d.tournamentsDao().recordMatchResult(newId(), 1, 0, c); }), 0);
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.tournamentsDao().deleteMatches(t); }), 3);
  EXPECT_TRUE(sync([&](AppDatabase& d) { return d.tournamentsDao().getMatches(t); }).empty());
}

}  // namespace
}  // namespace orvanta
