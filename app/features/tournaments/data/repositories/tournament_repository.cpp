/*
 * Stores tournaments, their players and their knockout matches, and books the money they move: an
 * entry fee as a sale row, a prize as an expense row and a fee refund as a return row. Public
 * methods hand a lambda to runRepositoryOperation, and writes put their rows in one database
 * transaction, so a refusal thrown midway leaves nothing half done. Fee and prize rows are tied to
 * their tournament by the start of their notes, which the helpers here write and later match
 * again. A recorded result moves its winner into the next match, until the final pays the prize
 * and completes the tournament.
 */
#include "features/tournaments/data/repositories/tournament_repository.h"

#include "core/database/app_database.h"
#include "core/database/daos/audit_logs_dao.h"
#include "core/database/daos/shifts_dao.h"
#include "core/database/daos/tournaments_dao.h"
#include "core/database/daos/transactions_dao.h"
#include "core/database/repository_operation.h"
#include "core/database/transaction_kinds.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/audit_logger.h"
#include "core/utils/clock.h"
#include "core/utils/ordered_json.h"
#include "core/utils/id_generator.h"
#include "core/utils/text_validation.h"
#include "core/utils/money_entry_limit.h"
#include "features/tournaments/domain/services/prize_amount.h"

#include <set>

namespace orvanta {

namespace {

const QString kLoadTournaments = QStringLiteral("فشل تحميل البطولات");
const QString kLoadTournamentDetails = QStringLiteral("فشل تحميل تفاصيل البطولة");
// Audit rows written here point at the money row; the tournament and participant ids travel inside
// their JSON value.
const QString kTournamentMoneyEntity = QStringLiteral("transaction");
const QLatin1String kCompletedMatch{"completed"};

// Copied by value into the lambda of each write, so that lambda can reach the clock, the id source
// and the audit logger without a pointer to the repository.
struct TournamentContext {
  std::shared_ptr<AuditLogger> audit;
  std::shared_ptr<const Clock> clock;
  std::function<QString()> newId;

  // Without a clock the system time is used, so a null clock is allowed.
  [[nodiscard]] DateTime now() const { return clock ? DateTime::fromQDateTime(clock->now()) : DateTime::now(); }
};

// Does not return, which callers rely on: requireTender reads *method right after a check that
// ends here.
[[noreturn]] void refuseTournamentRule(const char* message, const char* code = "VALIDATION_ERROR") {
  throw ValidationException(QString::fromUtf8(message), QString::fromUtf8(code));
}

// The tables' length rules (counted as the table layer counts them, in UTF-16 units), refused here
// as the field's own error rather than as a failed write.
void refuseLongerThan(const QString& text, qsizetype limit, const char* message) {
  // A text of exactly `limit` units passes: with 200, a length of 200 is accepted and 201 refused.
  // A character outside the basic plane, such as most emoji, counts as two.
  if (text.size() > limit) refuseTournamentRule(message);
}

TournamentModel requireTournament(AppDatabase& d, const QString& id) {
  std::optional<TournamentModel> tournament = d.tournamentsDao().getTournamentById(id);
  if (!tournament) throw NotFoundException(QStringLiteral("البطولة غير موجودة"));
  return std::move(*tournament);
}

// The "participant_id=" field of a note, or none.
std::optional<QString> participantToken(const std::optional<QString>& notes) {
  // The note is split at the bars and the first matching part wins:
  // "tournament_entry_fee|tournament_id=T1|participant_id=P7|tournament=Cup" gives "P7". A field
  // with nothing after the equals sign gives an empty string, not nullopt.
  if (!notes || notes->isEmpty()) return std::nullopt;
  static const QLatin1String field{"participant_id="};
  for (const QString& part : notes->split(QLatin1Char('|'))) {
    if (part.startsWith(field)) return part.mid(field.size());
  }
  return std::nullopt;
}

// The closing bar is part of the tag: without it the tag of tournament "T1" would also match the
// rows of "T10".
QString entryFeeTag(const QString& tournamentId) {
  return QStringLiteral("tournament_entry_fee|tournament_id=") + tournamentId + QLatin1Char('|');
}

// Rows whose notes begin with `prefix`, compared literally (no LIKE wildcards).
std::vector<TransactionModel> moneyRowsTagged(AppDatabase& d, const char* type, const QString& prefix) {
  // julianday() orders by the moment rather than by the text of the date, and rowid settles equal
  // times. entryFeeStatuses depends on this order, since the last row of a participant wins there.
  return d.transactions().list(
      "WHERE type = ? AND is_deleted = 0 AND substr(notes, 1, ?) = ? ORDER BY julianday(created_at) ASC, rowid ASC",
      {QString::fromUtf8(type), static_cast<int64_t>(prefix.size()), prefix});
}

int64_t refundedFeeAmount(AppDatabase& d, const QString& feeTransactionId) {
  // Refund rows carry negative amounts, so ABS turns them into a positive total: one refund of
  // -5000 gives 5000. With no refund SUM is null and COALESCE makes it 0.
  const std::optional<SqlRow> row = d.selectOne(
      "SELECT COALESCE(SUM(ABS(amount)), 0) FROM transactions "
      "WHERE type = 'return' AND is_deleted = 0 AND original_sale_id = ?",
      {feeTransactionId});
  return row ? row->at(0).toInt() : 0;
}

// Participant id to the fee row of that participant; a later row replaces an earlier one.
std::map<QString, EntryFeeStatus> entryFeeStatuses(AppDatabase& d, const QString& tournamentId) {
  std::map<QString, EntryFeeStatus> fees;
  for (const TransactionModel& row : moneyRowsTagged(d, "sale", entryFeeTag(tournamentId))) {
    const std::optional<QString> token = participantToken(row.notes);
    // A fee row that names no participant cannot be shown against a player, so it is left out of
    // the map.
    if (!token) continue;
    // The last field is the refunded flag: anything above zero paid back sets it, whether or not
    // the whole fee was returned. It costs one more query per fee row.
    fees[*token] = EntryFeeStatus{row.id, row.amount, row.paymentMethod, refundedFeeAmount(d, row.id) > 0};
  }
  return fees;
}

PaymentMethodKind requireTender(const std::optional<PaymentMethodKind>& method) {
  // Has to come first, because the next check dereferences `method`.
  if (!method) refuseTournamentRule("اختر طريقة الدفع: نقداً أو بطاقة أو محفظة", "PAYMENT_METHOD_REQUIRED");
  // On account would be customer debt, and a player here is no customer account.
  if (*method == PaymentMethodKind::mixed || *method == PaymentMethodKind::onAccount) {
    refuseTournamentRule("لا يُقبل الدفع المختلط. اختر نقداً أو بطاقة أو محفظة", "PAYMENT_METHOD_UNSUPPORTED");
  }
  return *method;
}

// The open shift a tournament money row belongs to; cash cannot move without one.
std::optional<QString> shiftForTournamentMoney(AppDatabase& d, bool cash) {
  // Card and wallet money is also tied to the open shift when there is one; without one it is
  // still accepted and its row carries no shift.
  const std::optional<ShiftModel> shift = d.shiftsDao().getCurrentOpenShift();
  if (cash && !shift) {
    throw DatabaseException(QStringLiteral("لا توجد وردية مفتوحة. افتح وردية قبل أي حركة نقدية"),
                            QStringLiteral("NO_OPEN_SHIFT"));
  }
  return shift ? std::optional<QString>(shift->id) : std::nullopt;
}

// A missing value becomes an explicit JSON null, so the key stays visible in the audit entry
// instead of vanishing.
OrderedJson tournamentTextOrNull(const std::optional<QString>& text) { return text ? OrderedJson(*text) : OrderedJson(nullptr); }

// Called inside the caller's transaction and with the time of the money row, so the money and its
// audit entry are stored or undone together and carry the same moment.
void insertTournamentAudit(AppDatabase& d, const TournamentContext& c, const char* action, const QString& transactionId,
                    const QString& userId, const OrderedJson& newValue, const DateTime& at) {
  AuditLogsCompanion row = AuditLogsCompanion::insert(c.newId(), QString::fromUtf8(action), kTournamentMoneyEntity, at);
  row.entityId = std::optional<QString>(transactionId);
  row.userId = std::optional<QString>(userId);
  row.newValue = std::optional<QString>(jsonText(newValue));
  d.auditLogsDao().insertAuditLog(row);
}

// The participant a fee row under `key` registered, when the key is this tournament's: a replay.
// A key that leads elsewhere belongs to another registration.
std::optional<TournamentParticipantModel> committedRegistration(AppDatabase& d, const QString& key,
                                                                const QString& tournamentId) {
  const std::optional<TransactionModel> fee = d.transactionsDao().getTransactionByIdempotencyKey(key);
  // No fee under the key means a fresh request, and the caller goes on to register the player.
  if (!fee) return std::nullopt;
  const std::optional<QString> token = participantToken(fee->notes);
  std::optional<TournamentParticipantModel> participant =
      token ? d.tournamentsDao().getParticipantById(*token) : std::nullopt;
  // A participant that can no longer be found is refused like one of another tournament. Returning
  // nullopt here would tell the caller the key is free, and it would then try to store a second
  // fee under it.
  if (!participant || participant->tournamentId != tournamentId) {
    throw ConflictException(QStringLiteral("رقم الطلب مستخدم لتسجيل آخر"));
  }
  return participant;
}

// Counts only the digits 0 to 9; other characters are ignored, so spaces and a leading plus do not
// matter. "+20 2 2735 0000" has 11 digits and passes, since 7 to 15 are accepted, while
// Arabic-Indic digits count as none.
bool isValidPhone(const QString& phone) {
  int digits = 0;
  for (const QChar c : phone) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ++digits;
  }
  return digits >= 7 && digits <= 15;
}

void recordEntryFee(AppDatabase& d, const TournamentContext& c, const TournamentModel& tournament,
                    const TournamentParticipantModel& participant, const QString& employeeId, PaymentMethodKind method,
                    const QString& requestId, const DateTime& now) {
  // Looked up before the fee row is written: a cash fee without an open shift throws here, and the
  // transaction also undoes the participant the caller has just inserted.
  const std::optional<QString> shiftId = shiftForTournamentMoney(d, method == PaymentMethodKind::cash);
  const QString id = c.newId();
  const QString methodToken = paymentMethodToken(method);
  TransactionsCompanion row = TransactionsCompanion::insert(id, TransactionType::sale, tournament.entryFee, methodToken,
                                                            employeeId, now, now);
  row.tax = int64_t(0);
  row.shiftId = shiftId;
  // Derived from the request id, and the same key committedRegistration looks for when that
  // request is sent again.
  row.idempotencyKey = std::optional<QString>(tournamentEntryFeeIdempotencyKey(requestId));
  // The order of the fields matters. moneyRowsTagged compares the start of the note, so the tag
  // comes first, and participantToken takes the first match, so the id stands before the names
  // that users typed.
  row.notes = std::optional<QString>(entryFeeTag(tournament.id) + QStringLiteral("participant_id=") + participant.id +
                                     QStringLiteral("|tournament=") + sanitizeNoteField(tournament.name) +
                                     QStringLiteral("|player=") + sanitizeNoteField(participant.name));
  d.transactionsDao().insertTransaction(row);

  OrderedJson v = OrderedJson::object();
  v["tournament_id"] = tournament.id;
  v["participant_id"] = participant.id;
  v["participant_name"] = participant.name;
  v["amount"] = tournament.entryFee;
  v["tax"] = 0;
  v["payment_method"] = methodToken;
  v["shift_id"] = tournamentTextOrNull(shiftId);
  insertTournamentAudit(d, c, "collect_tournament_entry_fee", id, employeeId, v, now);
}

void recordPrizeIfNeeded(AppDatabase& d, const TournamentContext& c, const TournamentModel& tournament, const QString& winnerId,
                         const std::optional<QString>& employeeId, const std::optional<PaymentMethodKind>& method,
                         const DateTime& now) {
  // A prize text whose number reads more than one way pays nothing, as the result dialog says.
  const int64_t amount = readPrizeAmount(tournament.prize).piastres;
  // Without an amount to pay the function ends before it asks for an employee, a payment method or
  // a permission, so the final of a tournament without a prize needs none of them.
  if (amount <= 0) return;
  const QString employee = employeeId.value_or(QString()).trimmed();
  if (employee.isEmpty()) refuseTournamentRule("يجب تحديد الموظف لتسجيل مصروف جائزة البطولة");
  // Matched from the start of the note: a tournament named after another's id cannot pass for it.
  const QString tag = QStringLiteral("tournament_prize|tournament_id=") + tournament.id + QLatin1Char('|');
  // Checked before the payment method, the permission and the shift, so a prize already booked
  // does not fail for lack of them.
  if (!moneyRowsTagged(d, "expense", tag).empty()) return;  // the prize is paid once per tournament
  const PaymentMethodKind payout = requireTender(method);
  // Paying out is an expense, so it needs its own permission; taking an entry fee is checked
  // against createSale instead.
  requireActorPermissionNow(d, employee, Permission::addExpense);
  const std::optional<QString> shiftId = shiftForTournamentMoney(d, payout == PaymentMethodKind::cash);
  // The winner may be missing. The prize is still booked, only without the "winner=" field in the
  // note and with a null name in the audit entry.
  const std::optional<TournamentParticipantModel> winner = d.tournamentsDao().getParticipantById(winnerId);

  const QString id = c.newId();
  const QString methodToken = paymentMethodToken(payout);
  // Starts with the tag that the paid-once check above searches for; putting anything before it
  // would let the prize be booked twice.
  QString notes = tag + QStringLiteral("tournament=") + sanitizeNoteField(tournament.name);
  if (winner) notes += QStringLiteral("|winner=") + sanitizeNoteField(winner->name);
  TransactionsCompanion row =
      TransactionsCompanion::insert(id, TransactionType::expense, amount, methodToken, employee, now, now);
  row.tax = int64_t(0);
  row.shiftId = shiftId;
  row.notes = std::optional<QString>(notes);
  d.transactionsDao().insertTransaction(row);

  OrderedJson v = OrderedJson::object();
  v["tournament_id"] = tournament.id;
  v["winner_participant_id"] = winnerId;
  v["winner_name"] = winner ? OrderedJson(winner->name) : OrderedJson(nullptr);
  v["amount"] = amount;
  v["payment_method"] = methodToken;
  v["shift_id"] = tournamentTextOrNull(shiftId);
  insertTournamentAudit(d, c, "record_tournament_prize", id, employee, v, now);
}

// Moves the winner of `match` into its next match; after the final, pays the prize and completes
// the tournament.
void advanceWinner(AppDatabase& d, const TournamentContext& c, const TournamentMatchModel& match, const QString& winnerId,
                   const std::optional<QString>& employeeId, const std::optional<PaymentMethodKind>& method,
                   const DateTime& now) {
  const int n = static_cast<int>(match.matchNumber);
  // generateBracket creates the matches of all rounds in advance, so finding none in the following
  // round is what marks this match as the final.
  const std::optional<TournamentMatchModel> next = d.tournamentsDao().getMatchByRoundAndNumber(
      BracketService::nextMatchNumber(n), match.roundNumber + 1, match.tournamentId);
  if (next) {
    const bool slotOne = BracketService::feedsSlotOne(n);
    // Exactly one slot gets the winner and the other argument stays empty, because the opponent
    // comes from a different match.
    d.tournamentsDao().assignMatchSlot(next->id, slotOne ? std::optional<QString>(winnerId) : std::nullopt,
                                       slotOne ? std::nullopt : std::optional<QString>(winnerId));
    return;
  }
  const std::optional<TournamentModel> tournament = d.tournamentsDao().getTournamentById(match.tournamentId);
  if (!tournament) return;
  // Comes before the status change and may throw, for example without a payment method or, for
  // cash, without an open shift. The caller's transaction then undoes the result too, so the
  // tournament is not completed with its prize unpaid.
  recordPrizeIfNeeded(d, c, *tournament, winnerId, employeeId, method, now);
  TournamentsCompanion change;
  change.id = tournament->id;
  change.status = QStringLiteral("completed");
  change.winnerParticipantId = std::optional<QString>(winnerId);
  change.updatedAt = now;
  d.tournamentsDao().updateTournament(change);
}

}  // namespace

TournamentRepository::TournamentRepository(std::shared_ptr<AppDatabase> db, std::shared_ptr<AuditLogger> audit,
                                           std::shared_ptr<const Clock> clock, std::function<QString()> newId)
    : db_(std::move(db)), audit_(std::move(audit)), clock_(std::move(clock)), newId_(std::move(newId)) {
  // An empty function would throw at the first id, so random UUIDs are the fallback.
  if (!newId_) newId_ = &newUuidV4;
}

Future<std::vector<TournamentModel>> TournamentRepository::getTournaments() {
  return runRepositoryOperation<std::vector<TournamentModel>>(
      *db_, kLoadTournaments, [](AppDatabase& d) { return d.tournamentsDao().getTournaments(); });
}

Future<std::vector<TournamentParticipantModel>> TournamentRepository::getParticipants(const QString& tournamentId) {
  return runRepositoryOperation<std::vector<TournamentParticipantModel>>(
      *db_, kLoadTournamentDetails, [tournamentId](AppDatabase& d) { return d.tournamentsDao().getParticipants(tournamentId); });
}

Future<std::vector<TournamentMatchModel>> TournamentRepository::getMatches(const QString& tournamentId) {
  return runRepositoryOperation<std::vector<TournamentMatchModel>>(
      *db_, kLoadTournamentDetails, [tournamentId](AppDatabase& d) { return d.tournamentsDao().getMatches(tournamentId); });
}

Future<TournamentModel> TournamentRepository::createTournament(const CreateTournamentParams& p) {
  const TournamentContext c{audit_, clock_, newId_};
  return runRepositoryOperation<TournamentModel>(*db_, QStringLiteral("فشل إنشاء البطولة"), [p, c](AppDatabase& d) {
    // Trimmed before the checks, so a name made of blanks is refused as empty and the length
    // limits count only what is stored.
    const QString name = p.name.trimmed();
    const QString game = p.game.trimmed();
    if (name.isEmpty()) refuseTournamentRule("اكتب اسم البطولة");
    if (game.isEmpty()) refuseTournamentRule("اكتب اسم اللعبة");
    refuseLongerThan(name, 200, "اسم البطولة لا يتجاوز 200 حرف");
    refuseLongerThan(game, 100, "اسم اللعبة لا يتجاوز 100 حرف");
    refuseControlCharacters(name, QStringLiteral("اسم البطولة"));
    refuseControlCharacters(game, QStringLiteral("اللعبة"));
    refuseControlCharacters(p.prize, QStringLiteral("الجائزة"));
    // Both ends are allowed: 2 and 64 players pass, 1 and 65 are refused.
    if (p.maxPlayers < 2) refuseTournamentRule("عدد اللاعبين يجب أن يكون 2 أو أكثر");
    if (p.maxPlayers > 64) refuseTournamentRule("عدد اللاعبين كبير جدًا للنسخة الحالية");
    if (p.entryFee < 0) refuseTournamentRule("رسوم الاشتراك لا يمكن أن تكون سالبة");
    // The prize's amount is read from its text and paid at the final: a number that does not
    // read one way only is refused here, before the tournament exists.
    const PrizeAmount prizeAmount = readPrizeAmount(p.prize);
    if (prizeAmount.problem) throw ValidationException(*prizeAmount.problem, QStringLiteral("VALIDATION_ERROR"));
    // Fee and prize become money rows only later, at a registration and at the final, so the limit
    // is applied now while the values can still be corrected.
    requireWithinMoneyEntryLimit({p.entryFee, prizeAmount.piastres});
    return d.transaction([&] {
      const QString id = c.newId();
      const DateTime now = c.now();
      TournamentsCompanion row = TournamentsCompanion::insert(id, name, game, p.maxPlayers, now, now);
      row.entryFee = p.entryFee;
      const QString prize = p.prize.value_or(QString()).trimmed();
      // A blank prize is stored as null, so "no prize" has one form in the table.
      row.prize = prize.isEmpty() ? std::nullopt : std::optional<QString>(prize);
      d.tournamentsDao().insertTournament(row);
      // Read back so the caller gets the row as the database holds it, including columns not set
      // here.
      std::optional<TournamentModel> stored = d.tournamentsDao().getTournamentById(id);
      if (!stored) throw DatabaseException(QStringLiteral("تم إنشاء البطولة لكن تعذر تحميلها"));
      return std::move(*stored);
    });
  });
}

Future<TournamentParticipantModel> TournamentRepository::registerParticipant(const RegisterParticipantParams& p) {
  const TournamentContext c{audit_, clock_, newId_};
  return runRepositoryOperation<TournamentParticipantModel>(
      *db_, QStringLiteral("فشل تسجيل اللاعب"), [p, c](AppDatabase& d) {
        // Everything is read and checked inside the write's transaction, so two submits can
        // neither both pass the checks nor both charge.
        return d.transaction([&]() -> TournamentParticipantModel {
          const TournamentModel tournament = requireTournament(d, p.tournamentId);
          // Decides whether the request id, the employee, the payment method and the permission
          // are required at all. A free registration has no replay detection; sending it again
          // runs into the check for a name already registered.
          const bool feeDue = tournament.entryFee > 0;
          const QString requestId = p.requestId.trimmed();
          if (feeDue) {
            // A blank request id would make every later registration a "replay" of the first.
            if (requestId.isEmpty()) refuseTournamentRule("رقم طلب التسجيل مطلوب لتحصيل الاشتراك", "REQUEST_ID_REQUIRED");
            // Has to come before the name and capacity checks: on a repeated submit the player is
            // already stored, so their own name or the seat they took would turn the replay into a
            // conflict. The stored participant is returned and nothing is charged again.
            if (auto replay = committedRegistration(d, tournamentEntryFeeIdempotencyKey(requestId), tournament.id)) {
              return std::move(*replay);
            }
          }

          const QString name = p.name.trimmed();
          if (name.isEmpty()) refuseTournamentRule("اكتب اسم اللاعب");
          if (name.size() < 2) refuseTournamentRule("اسم اللاعب يجب أن يكون حرفين على الأقل");
          refuseLongerThan(name, 200, "اسم اللاعب لا يتجاوز 200 حرف");
          refuseControlCharacters(name, QStringLiteral("اسم اللاعب"));
          const QString phone = p.phone.value_or(QString()).trimmed();
          refuseLongerThan(phone, 50, "رقم الهاتف لا يتجاوز 50 حرفًا");
          // The phone is optional: a missing one and a blank one both pass, and both are stored as
          // null.
          if (!phone.isEmpty() && !isValidPhone(phone)) refuseTournamentRule("رقم الهاتف غير صحيح");

          const std::vector<TournamentParticipantModel> participants = d.tournamentsDao().getParticipants(tournament.id);
          // Every participant in the list takes a place here whatever their status, while the seed
          // check below looks only at active ones.
          if (static_cast<int64_t>(participants.size()) >= tournament.maxPlayers) {
            throw ConflictException(QStringLiteral("اكتمل عدد اللاعبين في البطولة"));
          }
          if (d.tournamentsDao().hasParticipantName(name, tournament.id)) {
            throw ConflictException(QStringLiteral("هذا اللاعب مسجل بالفعل في البطولة"));
          }
          if (p.seed && *p.seed < 1) refuseTournamentRule("الترتيب يجب أن يبدأ من 1");
          if (p.seed && *p.seed > tournament.maxPlayers) {
            throw ValidationException(QStringLiteral("الترتيب يجب أن يكون بين 1 و ") + QString::number(tournament.maxPlayers));
          }
          std::set<int64_t> taken;
          for (const TournamentParticipantModel& other : participants) {
            // Only active players hold their seed, so the seed of one who is no longer active can
            // be given out again.
            if (other.status == QLatin1String("active") && other.seed) taken.insert(*other.seed);
          }
          // Without a wanted seed the lowest free one is used: with 1, 2 and 4 taken the loop
          // stops at 3. The conflict check after it can therefore fail only for a seed the caller
          // asked for.
          int64_t seed = 1;
          if (p.seed) {
            seed = *p.seed;
          } else {
            while (taken.count(seed)) ++seed;
          }
          if (taken.count(seed)) throw ConflictException(QStringLiteral("هذا الترتيب مستخدم بالفعل"));

          const QString employee = p.employeeId.value_or(QString()).trimmed();
          std::optional<PaymentMethodKind> method;
          if (feeDue) {
            if (employee.isEmpty()) refuseTournamentRule("يجب تحديد الموظف لتحصيل اشتراك البطولة");
            // Filled or refused here, which is why *method can be read without a check when the
            // fee is recorded below.
            method = requireTender(p.paymentMethod);
            requireActorPermissionNow(d, employee, Permission::createSale);
          }

          const QString id = c.newId();
          const DateTime now = c.now();
          TournamentParticipantsCompanion row = TournamentParticipantsCompanion::insert(id, tournament.id, name, now, now);
          row.phone = phone.isEmpty() ? std::nullopt : std::optional<QString>(phone);
          row.seed = std::optional<int64_t>(seed);
          d.tournamentsDao().insertParticipant(row);
          std::optional<TournamentParticipantModel> stored = d.tournamentsDao().getParticipantById(id);
          if (!stored) throw DatabaseException(QStringLiteral("تم تسجيل اللاعب لكن تعذر تحميله"));
          // Follows the participant's insert because the fee's note carries the stored id and
          // name. If it throws, for example for want of an open shift, the registration is undone
          // with it.
          if (feeDue) recordEntryFee(d, c, tournament, *stored, employee, *method, requestId, now);
          return std::move(*stored);
        });
      });
}

Future<std::map<QString, EntryFeeStatus>> TournamentRepository::getEntryFeeStatuses(const QString& tournamentId) {
  return runRepositoryOperation<std::map<QString, EntryFeeStatus>>(
      *db_, kLoadTournamentDetails, [tournamentId](AppDatabase& d) { return entryFeeStatuses(d, tournamentId); });
}

Future<TournamentDetails> TournamentRepository::getTournamentDetails(const QString& tournamentId) {
  return runRepositoryOperation<TournamentDetails>(*db_, kLoadTournamentDetails, [tournamentId](AppDatabase& d) {
    TournamentDetails details;
    details.participants = d.tournamentsDao().getParticipants(tournamentId);
    details.matches = d.tournamentsDao().getMatches(tournamentId);
    // Uses the same helper as getEntryFeeStatuses, so both calls read paid and refunded fees by
    // one rule.
    details.entryFees = entryFeeStatuses(d, tournamentId);
    return details;
  });
}

Future<std::vector<TournamentMatchModel>> TournamentRepository::generateBracket(const QString& tournamentId) {
  const TournamentContext c{audit_, clock_, newId_};
  return runRepositoryOperation<std::vector<TournamentMatchModel>>(
      *db_, QStringLiteral("فشل إنشاء الشجرة"), [tournamentId, c, bracket = bracket_](AppDatabase& d) {
        return d.transaction([&] {
          const TournamentModel tournament = requireTournament(d, tournamentId);
          std::vector<TournamentPlayer> players;
          for (const TournamentParticipantModel& p : d.tournamentsDao().getParticipants(tournament.id)) {
            players.push_back({p.id, p.name});
          }
          if (players.size() < 2) refuseTournamentRule("سجل لاعبين على الأقل قبل إنشاء الشجرة");
          const std::vector<BracketMatch> firstRound = bracket.generateFirstRound(players);
          const int size = BracketService::bracketSizeFor(static_cast<int>(players.size()));
          const int rounds = bracket.roundCountForBracketSize(size);
          const DateTime now = c.now();

          // Making the bracket again drops every earlier match with its result. The removal shares
          // the transaction with the new rows, so a failure further down brings the old bracket
          // back.
          d.tournamentsDao().deleteMatches(tournament.id);
          std::vector<TournamentMatchesCompanion> rows;
          std::vector<std::pair<QString, BracketMatch>> byes;
          for (const BracketMatch& m : firstRound) {
            const QString id = c.newId();
            TournamentMatchesCompanion row = TournamentMatchesCompanion::insert(id, tournament.id, 1, m.matchNumber, now, now);
            row.playerOneParticipantId = m.playerOne ? std::optional<QString>(m.playerOne->id) : std::nullopt;
            row.playerTwoParticipantId = m.playerTwo ? std::optional<QString>(m.playerTwo->id) : std::nullopt;
            row.winnerParticipantId = m.winner ? std::optional<QString>(m.winner->id) : std::nullopt;
            // A first-round match that already has a winner is a bye. It is stored as completed,
            // so recordResult refuses a score for it.
            row.status = m.winner ? QStringLiteral("completed") : QStringLiteral("pending");
            rows.push_back(std::move(row));
            // The bracket's own match object knows no database id, so the new id is kept beside it
            // for moving the winner on below.
            if (m.winner) byes.emplace_back(id, m);
          }
          // Later rounds are created empty, because advanceWinner only fills rows that exist. Each
          // round halves the one before: with size 8, round 2 gets 8 >> 2 = 2 matches and round 3
          // gets 8 >> 3 = 1, the final.
          for (int round = 2; round <= rounds; ++round) {
            for (int number = 1; number <= size >> round; ++number) {
              TournamentMatchesCompanion row =
                  TournamentMatchesCompanion::insert(c.newId(), tournament.id, round, number, now, now);
              row.status = QStringLiteral("pending");
              rows.push_back(std::move(row));
            }
          }
          // Must come before the byes are moved on: with the later rounds not stored yet,
          // advanceWinner would find no next match and treat a bye as the final.
          d.tournamentsDao().insertMatches(rows);
          TournamentsCompanion change;
          change.id = tournament.id;
          change.status = QStringLiteral("active");
          change.updatedAt = now;
          d.tournamentsDao().updateTournament(change);

          // The byes move on with the bracket itself: a bracket never exists without them.
          for (const auto& [id, bye] : byes) {
            const std::optional<TournamentMatchModel> stored = d.tournamentsDao().getMatchById(id);
            // The employee and the payment method are read only when there is no next match, so a
            // bye that moves into round 2 needs neither.
            if (stored) advanceWinner(d, c, *stored, bye.winner->id, std::nullopt, std::nullopt, now);
          }
          return d.tournamentsDao().getMatches(tournament.id);
        });
      });
}

Future<TournamentMatchModel> TournamentRepository::recordResult(const RecordResultParams& p) {
  const TournamentContext c{audit_, clock_, newId_};
  return runRepositoryOperation<TournamentMatchModel>(
      *db_, QStringLiteral("فشل تسجيل النتيجة"), [p, c](AppDatabase& d) {
        // Only the id leaves the transaction; the match is loaded again afterwards, so the caller
        // sees it as it was committed.
        const QString matchId = d.transaction([&] {
          const std::optional<TournamentMatchModel> match = d.tournamentsDao().getMatchById(p.matchId);
          if (!match) throw NotFoundException(QStringLiteral("المباراة غير موجودة"));
          // A stored result has already moved its winner on (and maybe paid the prize); a second
          // one would put another player into the next match beside the first.
          if (match->status == kCompletedMatch) {
            throw ConflictException(QStringLiteral("تم تسجيل نتيجة هذه المباراة بالفعل"),
                                    QStringLiteral("MATCH_ALREADY_COMPLETED"));
          }
          // A match of a later round stays without one or both players until the matches before it
          // are decided.
          if (!match->playerOneParticipantId || !match->playerTwoParticipantId) {
            refuseTournamentRule("لا يمكن تسجيل النتيجة قبل تحديد اللاعبين");
          }
          if (p.playerOneScore < 0 || p.playerTwoScore < 0) refuseTournamentRule("نتيجة المباراة لا يمكن أن تكون سالبة");
          // A draw would leave nobody to move on, and the choice of the winner just below relies
          // on the scores being different.
          if (p.playerOneScore == p.playerTwoScore) refuseTournamentRule("مباريات خروج المغلوب لا تقبل التعادل");
          // With draws refused above, the second branch can only mean that player two won: 3 to 1
          // gives player one, 1 to 3 gives player two.
          const QString winner =
              p.playerTwoScore < p.playerOneScore ? *match->playerOneParticipantId : *match->playerTwoParticipantId;
          d.tournamentsDao().recordMatchResult(match->id, p.playerOneScore, p.playerTwoScore, winner);
          const std::optional<TournamentMatchModel> stored = d.tournamentsDao().getMatchById(match->id);
          // Runs in the same transaction as the score. If paying the prize of the final is
          // refused, the score is undone as well, so the result can be sent again with the missing
          // employee, payment method or shift.
          if (stored) advanceWinner(d, c, *stored, winner, p.employeeId, p.paymentMethod, c.now());
          return match->id;
        });
        std::optional<TournamentMatchModel> stored = d.tournamentsDao().getMatchById(matchId);
        if (!stored) throw DatabaseException(QStringLiteral("تم حفظ النتيجة لكن تعذر تحميل المباراة"));
        return std::move(*stored);
      });
}

Future<void> TournamentRepository::refundEntryFee(const RefundEntryFeeParams& p) {
  const TournamentContext c{audit_, clock_, newId_};
  return runRepositoryOperation<void>(*db_, QStringLiteral("فشل استرداد الرسوم"), [p, c](AppDatabase& d) {
    const QString reason = p.reason.trimmed();
    if (reason.isEmpty()) refuseTournamentRule("سبب الاسترداد مطلوب");
    refuseControlCharacters(reason, QStringLiteral("سبب الاسترداد"), TextLines::multi);
    d.transaction([&] {
      // Comes before the lookups, so an actor without the permission is refused the same way
      // whether or not the participant exists.
      requireActorPermissionNow(d, p.actorUserId, Permission::refundTournament);
      const std::optional<TournamentParticipantModel> participant = d.tournamentsDao().getParticipantById(p.participantId);
      if (!participant) throw NotFoundException(QStringLiteral("اللاعب غير موجود"));

      std::optional<TransactionModel> fee;
      for (TransactionModel& row : moneyRowsTagged(d, "sale", entryFeeTag(participant->tournamentId))) {
        // The token is optional, and an empty one equals no id, so a fee row that names no
        // participant is passed over.
        if (participantToken(row.notes) == participant->id) {
          fee = std::move(row);
          break;
        }
      }
      if (!fee) {
        throw NotFoundException(QStringLiteral("لا توجد رسوم اشتراك مدفوعة لهذا اللاعب"),
                                QStringLiteral("TOURNAMENT_FEE_NOT_FOUND"));
      }
      const QString key = tournamentRefundIdempotencyKey(fee->id);
      // Unlike refundedFeeAmount, this query does not skip deleted rows: a refund that was marked
      // deleted still holds its key and blocks another.
      const bool keyUsed = d.selectOne("SELECT 1 FROM transactions WHERE idempotency_key = ?", {key}).has_value();
      // Two checks for two cases: the key finds a refund made by this method, while the sum also
      // finds refunds linked to the fee under any other key.
      if (keyUsed || refundedFeeAmount(d, fee->id) >= fee->amount) {
        throw ConflictException(QStringLiteral("تم استرداد رسوم هذا اللاعب من قبل"),
                                QStringLiteral("TOURNAMENT_ALREADY_REFUNDED"));
      }

      const bool cash = parsePaymentMethod(fee->paymentMethod) == PaymentMethodKind::cash;
      // A cash refund needs a shift that is open now, and it is booked on that shift, not on the
      // one that took the fee.
      const std::optional<QString> shiftId = shiftForTournamentMoney(d, cash);
      const QString actor = p.actorUserId.trimmed();
      const QString id = c.newId();
      const DateTime now = c.now();
      // Mirrors the fee with the signs of amount and tax turned, in the fee's own payment method:
      // a cash fee of 5000 gives a cash row of -5000, so the two add up to zero.
      TransactionsCompanion row =
          TransactionsCompanion::insert(id, TransactionType::returnType, -fee->amount, fee->paymentMethod, actor, now, now);
      row.tax = -fee->tax;
      row.shiftId = shiftId;
      row.customerId = fee->customerId;
      // This link is what refundedFeeAmount sums by, so it also makes the fee show as refunded in
      // entryFeeStatuses.
      row.originalSaleId = std::optional<QString>(fee->id);
      row.idempotencyKey = std::optional<QString>(key);
      // Begins with a different word than entryFeeTag, so a search for fee rows by their tag
      // cannot match a refund.
      row.notes = std::optional<QString>(QStringLiteral("tournament_entry_fee_refund|tournament_id=") +
                                         participant->tournamentId + QStringLiteral("|participant_id=") +
                                         participant->id + QStringLiteral("|reason=") + sanitizeNoteField(reason));
      d.transactionsDao().insertTransaction(row);
      // The one place here that uses the audit logger, which must therefore not be null for a
      // refund. The amount is passed as the positive fee, not as the negative value of the row.
      c.audit->logTournamentRefund({id, participant->id, participant->tournamentId, fee->id, fee->amount,
                                    fee->paymentMethod, reason, actor});
    });
  });
}

}  // namespace orvanta
