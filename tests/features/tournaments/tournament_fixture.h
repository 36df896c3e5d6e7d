/*
 * Adds a tournament repository to the reservation fixture, on the same database, audit and clock,
 * with helpers that create tournaments, register players and read back the money rows. The helpers
 * write through the repository, so prepared data passes the same checks as the screen's.
 */
#pragma once

#include "core/database/tables/transactions_table.h"
#include "features/tournaments/data/repositories/tournament_repository.h"

#include "features/reservations/reservation_fixture.h"

namespace orvanta::testing {

// The lounge fixture with the tournament repository over it.
class TournamentFixture : public ReservationFixture {
 protected:
  void SetUp() override {
    ReservationFixture::SetUp();
    // Needs the database, audit and clock, so it follows the base setup.
    tournaments = std::make_shared<TournamentRepository>(db, audit, clock);
  }

  TournamentModel newTournament(int64_t maxPlayers = 8, int64_t entryFee = 0, std::optional<QString> prize = std::nullopt,
                                const QString& name = QStringLiteral("بطولة فيفا")) {
    return ok(tournaments->createTournament({name, QStringLiteral("FIFA"), maxPlayers, entryFee, std::move(prize)}));
  }

  RegisterParticipantParams player(const QString& tournamentId, const QString& name) const {
    RegisterParticipantParams p;
    p.tournamentId = tournamentId;
    p.name = name;
    p.employeeId = employee;
    p.paymentMethod = PaymentMethodKind::card;
    // A new id per call makes each registration a request of its own, even for a repeated name.
    p.requestId = newId();
    return p;
  }

  TournamentParticipantModel join(const QString& tournamentId, const QString& name) {
    return ok(tournaments->registerParticipant(player(tournamentId, name)));
  }

  // `count` players named "لاعب 1", "لاعب 2", ... in seed order.
  std::vector<TournamentParticipantModel> fill(const QString& tournamentId, int count) {
    std::vector<TournamentParticipantModel> players;
    for (int i = 1; i <= count; ++i) players.push_back(join(tournamentId, QStringLiteral("لاعب %1").arg(i)));
    return players;
  }

  std::vector<TransactionModel> moneyRows(const char* type) {
    return sync([&](AppDatabase& d) {
      // julianday orders by point in time instead of by text, and rowid decides between equal
      // times.
      return d.transactions().list("WHERE type = ? ORDER BY julianday(created_at), rowid", {QString::fromLatin1(type)});
    });
  }

  std::shared_ptr<TournamentRepository> tournaments;
};

}  // namespace orvanta::testing
