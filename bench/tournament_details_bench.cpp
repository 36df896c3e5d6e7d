// Selecting a tournament on a lounge file with 200,000 money rows: a 64-player tournament with a
// paid entry fee per player (a few refunded) and its bracket, read through the tournament
// repository's details (participants, matches, and the entry fees found by their note tag among
// all sales, each with its refunded amount), against the same three reads in hand-written SQL,
// each value taken out of its row and the fee tags parsed the same way.

#include "core/database/app_database.h"
#include "core/utils/audit_logger.h"
#include "core/utils/logger.h"
#include "core/utils/id_generator.h"
#include "features/audit/data/repositories/audit_repository_impl.h"
#include "features/tournaments/data/repositories/tournament_repository.h"
#include "ratio_runner.h"
#include "support/generated_bench_file.h"

#include <QCoreApplication>

#include <cstdio>
#include <map>
#include <memory>

namespace {

using namespace orvanta;

// The title given to registerRatio spells out 200,000 and 64 as text, so it has to change along
// with these constants.
constexpr int64_t kMoneyRows = 200000;
// Both the tournament's size and the number of players registered. main expects kPlayers - 1
// matches, 63 here, because each match of a knockout eliminates one player.
constexpr int kPlayers = 64;
const QString kTournamentName = QStringLiteral("كأس الشتاء");

// Blocks until the future has its result, then hands out the value or throws the failure's text,
// so a failed step stops the benchmark.
template <class T>
T valueOf(const QFuture<Result<T>>& future) {
  Result<T> r = future.result();
  if (r.isFailure()) throw std::runtime_error(r.failure().toString().toStdString());
  return std::move(r).value();
}

// The generator's lounge, then one tournament filled through the repository itself (fees by card,
// every eighth refunded) with its bracket built.
std::shared_ptr<AppDatabase> tournamentFile() {
  return generatedBenchFile(QStringLiteral("tournaments_%1.db").arg(kMoneyRows), yearsOfABusyLounge(kMoneyRows), [](AppDatabase& d) {
    std::shared_ptr<AppDatabase> db = d.shared_from_this();
    AuditRepositoryImpl auditRepository(d);
    auto audit = std::make_shared<AuditLogger>(auditRepository);
    TournamentRepository tournaments(db, audit, nullptr);
    const QString admin = d.selectOne("SELECT id FROM users WHERE role = 'admin' LIMIT 1")->at(0).toText();
    const TournamentModel t =
        valueOf(tournaments.createTournament({kTournamentName, QStringLiteral("FIFA"), kPlayers, 5000, QStringLiteral("2000")}));
    for (int i = 1; i <= kPlayers; ++i) {
      RegisterParticipantParams p;
      p.tournamentId = t.id;
      p.name = QStringLiteral("لاعب %1").arg(i);
      p.employeeId = admin;
      p.paymentMethod = PaymentMethodKind::card;
      p.requestId = newUuidV4();
      const TournamentParticipantModel player = valueOf(tournaments.registerParticipant(p));
      // Players 8, 16 and so on up to 64 are refunded: eight of the 64 fees, so the
      // refunded-amount lookup meets both cases.
      if (i % 8 == 0) {
        const Result<void> refunded = tournaments.refundEntryFee({admin, player.id, QStringLiteral("انسحب")}).result();
        if (refunded.isFailure()) throw std::runtime_error(refunded.failure().toString().toStdString());
      }
    }
    (void)valueOf(tournaments.generateBracket(t.id));
  });
}

// The same three reads by hand.
size_t handWritten(AppDatabase& d, const QString& tournamentId) {
  // Counting the non-null cells forces each column to be read out of its row and gives the
  // function a result that depends on the reading.
  size_t values = 0;
  for (const SqlRow& row : d.select("SELECT * FROM tournament_participants WHERE tournament_id = ? "
                                    "ORDER BY seed ASC NULLS FIRST, created_at ASC",
                                    {tournamentId})) {
    for (int i = 0; i < row.size(); ++i) values += row.at(i).isNull() ? 0 : 1;
  }
  for (const SqlRow& row : d.select("SELECT * FROM tournament_matches WHERE tournament_id = ? "
                                    "ORDER BY round_number ASC, match_number ASC",
                                    {tournamentId})) {
    for (int i = 0; i < row.size(); ++i) values += row.at(i).isNull() ? 0 : 1;
  }
  // The closing '|' keeps an id that merely begins with this one from matching. The tag's length
  // is bound as the substr length below, which holds while the id is plain ASCII: SQLite counts
  // characters, QString counts UTF-16 units.
  const QString tag = QStringLiteral("tournament_entry_fee|tournament_id=") + tournamentId + QLatin1Char('|');
  std::map<QString, std::pair<QString, bool>> fees;
  // The inner sum adds up the sale's undeleted returns, and COALESCE turns a sale without returns
  // into 0. ABS lets a return count the same whichever sign its amount is stored with.
  for (const SqlRow& row : d.select(
           "SELECT t.id, t.amount, t.payment_method, t.notes, "
           "(SELECT COALESCE(SUM(ABS(r.amount)), 0) FROM transactions r "
           " WHERE r.type = 'return' AND r.is_deleted = 0 AND r.original_sale_id = t.id) "
           "FROM transactions t WHERE t.type = 'sale' AND t.is_deleted = 0 AND substr(t.notes, 1, ?) = ? "
           "ORDER BY julianday(t.created_at) ASC, t.rowid ASC",
           {static_cast<int64_t>(tag.size()), tag})) {
    // Column 3 is the notes text, whose parts are separated by '|'. A sale without a
    // participant_id part adds no fee.
    for (const QString& part : row.at(3).toText().split(QLatin1Char('|'))) {
      if (part.startsWith(QLatin1String("participant_id="))) {
        // "participant_id=" is 15 characters long, so mid(15) leaves the bare id. Sales come
        // oldest first, so a later sale for the same participant replaces the earlier one in the
        // map.
        fees[part.mid(15)] = {row.at(0).toText() + row.at(2).toText() + QString::number(row.at(1).toInt()),
                              row.at(4).toInt() > 0};
        break;
      }
    }
  }
  return values + fees.size();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The empty sink drops the log records, so printing them adds nothing to the timed reads.
  Logger::setSinkForTesting([](const LogRecord&) {});
  auto db = tournamentFile();
  auto audit = std::shared_ptr<AuditLogger>();
  auto repository = std::make_shared<TournamentRepository>(db, audit, nullptr);
  const QString id =
      db->run([](AppDatabase& d) {
          return d.selectOne("SELECT id FROM tournaments WHERE name = ?", {kTournamentName})->at(0).toText();
        }).result();
  const TournamentDetails details = valueOf(repository->getTournamentDetails(id));
  size_t refunded = 0;
  for (const auto& [participant, fee] : details.entryFees) refunded += fee.refunded ? 1 : 0;
  const int64_t sales =
      db->run([](AppDatabase& d) { return d.selectOne("SELECT COUNT(*) FROM transactions WHERE type = 'sale'")->at(0).toInt(); })
          .result();
  std::printf("%zu players, %zu matches, %zu fees (%zu refunded) among %lld sales\n", details.participants.size(),
              details.matches.size(), details.entryFees.size(), refunded, static_cast<long long>(sales));
  // Checked before any timing: 64 fees and 63 matches must come back, otherwise the process ends
  // with 1 and no ratio is measured.
  if (details.entryFees.size() != static_cast<size_t>(kPlayers) || details.matches.size() != kPlayers - 1) return 1;
  registerRatio("tournament details / the same three reads in hand-written SQL (200,000 money rows, 64 players)",
                [db, repository, id] {
                  // Both sides wait for their future inside the timed call, so the whole read
                  // counts. The lambdas hold shared pointers by value, which keeps the database
                  // and repository alive while the runner keeps them.
                  return RatioSides{[repository, id] { (void)repository->getTournamentDetails(id).result(); },
                                    [db, id] { (void)db->run([id](AppDatabase& d) { return handWritten(d, id); }).result(); }};
                },
                RatioOptions{.repetitions = 9, .minSeconds = 1.0, .clock = RatioClock::processCpu, .target = 1.5});
  return runRatioBenchmarks(argc, argv);
}
