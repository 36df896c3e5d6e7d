/*
 * Carries out the shift and expense operations on the local database. Each public operation runs
 * inside guardedShift, which settles how errors are logged and passed on. The three writes also
 * run in one transaction that first checks the acting user's permission, then checks the shift's
 * state, writes the row and adds an audit entry. Expected cash comes from the same drawer
 * breakdown in the balance, the close and the summary, and an expense needs a shift that is
 * already open.
 */
#include "features/cash_register/data/datasources/cash_register_local_data_source.h"

#include "core/database/app_database.h"
#include "core/database/daos/audit_logs_dao.h"
#include "core/database/daos/shifts_dao.h"
#include "core/database/daos/transactions_dao.h"
#include "core/database/drawer_cash_queries.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "core/utils/logger.h"
#include "core/utils/money.h"
#include "core/utils/ordered_json.h"
#include "core/utils/text_validation.h"
#include "features/cash_register/data/models/shift_model.h"

#include <stdexcept>

namespace orvanta {

namespace {

// How one operation reports an error: the English log line, and the Arabic prefix and code
// that wrap an error of no known kind.
struct ShiftOperation {
  const char* logLine;
  const char* arabicPrefix;
  const char* code;
  bool validationPasses = false;  // the close's own refusal passes unchanged
};

constexpr ShiftOperation kOpen{"Failed to open shift", "فشل فتح الوردية: ", "OPEN_SHIFT_FAILED"};
// The trailing true lets the close's missing-reason refusal reach the caller as a
// ValidationException. Under the other operations a validation error is wrapped with their own
// prefix and code.
constexpr ShiftOperation kClose{"Failed to close shift", "فشل إغلاق الوردية: ", "CLOSE_SHIFT_FAILED", true};
constexpr ShiftOperation kExpense{"Failed to record expense", "فشل تسجيل المصروف: ", "RECORD_EXPENSE_FAILED"};
constexpr ShiftOperation kSummary{"Failed to get shift summary", "فشل الحصول على ملخص الوردية: ",
                                  "GET_SHIFT_SUMMARY_FAILED"};
constexpr ShiftOperation kCurrent{"Failed to get current shift", "فشل الحصول على الوردية الحالية: ",
                                  "GET_CURRENT_SHIFT_FAILED"};
constexpr ShiftOperation kBalance{"Failed to get cash register balance", "فشل الحصول على رصيد الصندوق: ",
                                  "GET_BALANCE_FAILED"};
constexpr ShiftOperation kSessions{"Failed to count open sessions", "فشل التحقق من الجلسات المفتوحة: ",
                                   "COUNT_OPEN_SESSIONS_FAILED"};

// Runs `body`; logs what it threw and passes on the system's own refusals, wrapping every other
// error into the operation's DatabaseException. Programming errors pass unwrapped.
template <class Body>
auto guardedShift(const ShiftOperation& op, Body&& body) -> decltype(body()) {
  // Programming errors are listed without the log argument, while the other rules are given it.
  // Database and permission errors keep their own type and code, so a refusal such as
  // SHIFT_ALREADY_OPEN is not replaced by OPEN_SHIFT_FAILED.
  const FailureLog log = FailureLog::error(QString::fromUtf8(op.logLine));
  const FailureMap passing = FailureMap()
                                   .passing({Thrown::programmingError})
                                   .passing({Thrown::database, Thrown::permission}, log);
  const FailureMap errors = (op.validationPasses ? passing.passing({Thrown::validation}, log) : passing)
                                  .otherwise(FailureKind::Database, FailureText::afterTextForm(QString::fromUtf8(op.arabicPrefix)),
                                             FailureCode::fixed(QString::fromUtf8(op.code)), log);
  return wrappingErrors(errors, std::forward<Body>(body));
}

// Turns a missing row into an error, so callers can use the result without a check. Call it inside
// guardedShift, which passes this DatabaseException on with its code unchanged.
ShiftModel requireShift(AppDatabase& db, const QString& shiftId) {
  auto row = db.shiftsDao().getShiftById(shiftId);
  if (!row) throw DatabaseException(QStringLiteral("الوردية غير موجودة"), QStringLiteral("SHIFT_NOT_FOUND"));
  return *row;
}

// A moment inside audit JSON: local ISO-8601 without a zone, milliseconds, and microseconds only
// when they are not zero.
QString auditMoment(const DateTime& moment) { return moment.toLocal().toIso8601(); }

}  // namespace

CashRegisterLocalDataSource::CashRegisterLocalDataSource(AppDatabase& db, const Clock& clock,
                                                         std::vector<ShiftCloseStep> closeSteps)
    : db_(db), clock_(clock), closeSteps_(std::move(closeSteps)) {}

// Moments are made local here because the audit text carries no zone: every write takes its time
// from this method.
DateTime CashRegisterLocalDataSource::now() const { return DateTime::fromQDateTime(clock_.now()).toLocal(); }

// oldValue is empty when there is no earlier state to record, as when a shift is opened. Callers
// pass the moment they gave the row itself, so the row and its audit entry show the same time.
void CashRegisterLocalDataSource::createAuditLog(const QString& userId, const QString& action,
                                                 const QString& entityType, const QString& entityId,
                                                 const std::optional<QString>& oldValue, const QString& newValue,
                                                 const DateTime& now) const {
  db_.auditLogsDao().writeAuditRow({.action = action,
                                    .entityType = entityType,
                                    .entityId = entityId,
                                    .userId = userId,
                                    .oldValue = oldValue,
                                    .newValue = newValue,
                                    .createdAt = now});
}

// Counts cash from the shift's opening up to until and leaves the result unstored. The log line
// shows sales and session settlements as one cash-in figure, although the breakdown keeps them
// apart.
int64_t CashRegisterLocalDataSource::calculateExpectedClosingBalance(const Shift& shift, const DateTime& until) const {
  const DrawerCashBreakdown b = DrawerCashQueries(db_).breakdown(shift.openedAt, shift.openingBalance, until);
  const int64_t expected = b.expected();
  Logger::info(QStringLiteral("Expected balance calculation: Opening=%1, CashIn=%2, CashReturns=%3, "
                              "CashExpenses=%4, Expected=%5")
                   .arg(b.opening)
                   .arg(b.cashSales + b.sessionSettlements)
                   .arg(b.returns)
                   .arg(b.expenses)
                   .arg(expected));
  return expected;
}

Shift CashRegisterLocalDataSource::openShift(const QString& employeeId, int64_t openingBalance) const {
  return guardedShift(kOpen, [&] {
    return db_.transaction([&] {
      requireActorPermissionNow(db_, employeeId, Permission::viewCashRegister);
      // Only one shift may be open at a time, whoever opened it. The check and the insert share a
      // transaction, so they must stay together in it.
      if (db_.shiftsDao().getCurrentOpenShift()) {
        throw DatabaseException(QStringLiteral("يوجد وردية مفتوحة بالفعل. يجب إغلاق الوردية الحالية أولاً"),
                                QStringLiteral("SHIFT_ALREADY_OPEN"));
      }
      const QString id = newUuidV4();
      const DateTime at = now();
      ShiftsCompanion row = ShiftsCompanion::insert(id, employeeId, openingBalance, at, at, at);
      // An open shift's row already holds a closing balance, equal to the opening one. A filled
      // closing balance is therefore no sign of a closed shift; closedAt is, and getShiftSummary
      // tests it before using the stored figure.
      row.closingBalance = std::optional<int64_t>(openingBalance);
      db_.shiftsDao().insertShift(row);

      OrderedJson value = OrderedJson::object();
      value["opening_balance"] = openingBalance;
      value["opened_at"] = auditMoment(at);
      createAuditLog(employeeId, QStringLiteral("open_shift"), QStringLiteral("shift"), id, std::nullopt,
                     jsonText(value), at);
      Logger::info(QStringLiteral("Shift opened successfully: ") + id);

      // The result is put together from the values just written instead of being read back, so a
      // new stored field that callers need must be set here too.
      Shift shift;
      shift.id = id;
      shift.employeeId = employeeId;
      shift.openingBalance = openingBalance;
      shift.openedAt = shift.createdAt = shift.updatedAt = at;
      return shift;
    });
  });
}

// Closes the shift against the counted cash. The closing user needs the permission but is not
// compared with the employee who opened the shift.
Shift CashRegisterLocalDataSource::closeShift(int64_t actualBalance, const std::optional<QString>& notes,
                                              const QString& shiftId, const QString& closingUserId) const {
  return guardedShift(kClose, [&] {
    return db_.transaction([&] {
      requireActorPermissionNow(db_, closingUserId, Permission::viewCashRegister);
      const Shift stored = toEntity(requireShift(db_, shiftId));
      // A second close is refused before any step runs, so the close steps are not repeated and
      // the stored figures are not overwritten.
      if (stored.closedAt) {
        throw DatabaseException(QStringLiteral("الوردية مغلقة بالفعل"), QStringLiteral("SHIFT_ALREADY_CLOSED"));
      }
      // The steps run before the expected cash is worked out, so that cash rows they write can be
      // counted in it. Moving them below the calculation would leave such rows out of the closing
      // figure. They run in the order given to the constructor and inside this transaction.
      for (const ShiftCloseStep& step : closeSteps_) {
        Logger::debug(QStringLiteral("Shift close step: ") + step.name);
        step.run(db_, now());
      }

      const int64_t expected = calculateExpectedClosingBalance(stored, now());
      // A negative difference means cash is missing and a positive one means there is too much:
      // counted 950 against expected 1000 gives -50.
      const int64_t difference =
          checkedSubtractSignedInt64(actualBalance, expected, QStringLiteral("counted - expected cash"));
      // Trimming comes first, so a note of spaces alone counts as no note. With a difference of
      // -50 such a note is refused below, while with a difference of 0 the shift closes without
      // one.
      const QString note = notes.value_or(QString()).trimmed();
      refuseControlCharacters(note, QStringLiteral("الملاحظات"), TextLines::multi);
      if (difference != 0 && note.isEmpty()) {
        throw ValidationException(QStringLiteral("اكتب سبب الفرق بين الرصيد الفعلي والمتوقع لإغلاق الوردية"),
                                  QStringLiteral("VARIANCE_REASON_REQUIRED"));
      }
      const std::optional<QString> storedNote = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
      // One moment is used for the row, both audit entries and the returned shift, so they agree
      // on when the shift closed.
      const DateTime closedAt = now();
      db_.shiftsDao().closeShift(shiftId, actualBalance, expected, storedNote, closedAt);

      OrderedJson before = OrderedJson::object();
      before["status"] = "open";
      OrderedJson after = OrderedJson::object();
      after["status"] = "closed";
      // The closing balance is the expected figure, not the counted one, which goes into
      // actual_balance. The row and the returned shift follow the same rule.
      after["closing_balance"] = expected;
      after["actual_balance"] = actualBalance;
      after["difference"] = difference;
      after["closed_at"] = auditMoment(closedAt);
      createAuditLog(closingUserId, QStringLiteral("close_shift"), QStringLiteral("shift"), shiftId,
                     jsonText(before), jsonText(after), closedAt);
      // A difference gets a second audit entry of its own, carrying the reason. That entry holds
      // the note's text, while the close entry and the log line leave it out.
      if (difference != 0) {
        OrderedJson discrepancy = OrderedJson::object();
        discrepancy["expected"] = expected;
        discrepancy["actual"] = actualBalance;
        discrepancy["difference"] = difference;
        discrepancy["notes"] = note;
        createAuditLog(closingUserId, QStringLiteral("cash_discrepancy"), QStringLiteral("shift"), shiftId,
                       std::nullopt, jsonText(discrepancy), closedAt);
        Logger::warning(QStringLiteral("Cash discrepancy detected in shift %1: %2").arg(shiftId).arg(difference));
      }
      Logger::info(QStringLiteral("Shift closed successfully: ") + shiftId);

      // Starts from the shift as read before the close and replaces what the close changed. The
      // sync time is cleared, so the returned shift does not count as synced in its new state.
      Shift closed = stored;
      closed.closingBalance = expected;
      closed.actualBalance = actualBalance;
      closed.difference = difference;
      closed.notes = storedNote;
      closed.closedAt = closedAt;
      closed.updatedAt = closedAt;
      closed.syncedAt = std::nullopt;
      closed.isDeleted = false;
      return closed;
    });
  });
}

// Stores the expense as a cash transaction of type "expense", tied to the shift open at that
// moment, whichever employee opened it. Without an open shift it is refused and nothing is
// written.
Expense CashRegisterLocalDataSource::recordExpense(int64_t amount, const QString& category,
                                                   const QString& description, const QString& employeeId) const {
  return guardedShift(kExpense, [&] {
    return db_.transaction([&] {
      requireActorPermissionNow(db_, employeeId, Permission::viewCashRegister);
      const auto open = db_.shiftsDao().getCurrentOpenShift();
      if (!open) {
        throw DatabaseException(QStringLiteral("لا توجد وردية مفتوحة لتسجيل المصروف"), QStringLiteral("NO_OPEN_SHIFT"));
      }
      const QString id = newUuidV4();
      const DateTime at = now();
      TransactionsCompanion row =
          TransactionsCompanion::insert(id, QStringLiteral("expense"), amount, QStringLiteral("cash"), employeeId, at, at);
      row.shiftId = std::optional<QString>(open->id);
      // The category and the description share one notes field: "Supplies" and "tea" become
      // "Supplies: tea". The audit entry below keeps them as separate values.
      row.notes = std::optional<QString>(category + QStringLiteral(": ") + description);
      db_.transactionsDao().insertTransaction(row);

      OrderedJson value = OrderedJson::object();
      value["category"] = category;
      value["amount"] = amount;
      value["description"] = description;
      value["shift_id"] = open->id;
      createAuditLog(employeeId, QStringLiteral("record_expense"), QStringLiteral("expense"), id, std::nullopt,
                     jsonText(value), at);
      Logger::info(QStringLiteral("Expense recorded successfully: ") + id);
      return Expense{id, category, amount, description, employeeId, open->id, at, at, std::nullopt, false};
    });
  });
}

// Works for open and closed shifts alike and writes nothing. The movements and counts are worked
// out afresh on each call, while the counted cash and the difference are taken from the stored
// shift.
ShiftSummary CashRegisterLocalDataSource::getShiftSummary(const QString& shiftId) const {
  return guardedShift(kSummary, [&] {
    const Shift shift = toEntity(requireShift(db_, shiftId));
    // A closed shift is summed up to its closing moment, so movements of the next shift stay out;
    // an open one is summed up to now.
    const DateTime until = shift.closedAt.value_or(now());
    const DrawerCashBreakdown b = DrawerCashQueries(db_).breakdown(shift.openedAt, shift.openingBalance, until);
    ShiftSummary summary;
    summary.shiftId = shift.id;
    summary.employeeId = shift.employeeId;
    summary.openingBalance = shift.openingBalance;
    // Sales and session settlements are reported as one cash-in figure, added with the checked
    // helper for signed 64-bit amounts.
    summary.cashIn = checkedAddSignedInt64(b.cashSales, b.sessionSettlements, QStringLiteral("cash in"));
    summary.cashReturns = b.returns;
    summary.cashExpenses = b.expenses;
    // A closed shift keeps the figure it was closed against; later rows change nothing.
    summary.expectedBalance = shift.closedAt && shift.closingBalance ? *shift.closingBalance : b.expected();
    summary.actualBalance = shift.actualBalance;
    summary.difference = shift.difference;
    summary.openedAt = shift.openedAt;
    summary.closedAt = shift.closedAt;
    summary.salesCount = b.salesCount;
    summary.returnsCount = b.returnsCount;
    summary.expensesCount = b.expensesCount;
    summary.tenderTotals = b.tenderTotals;
    summary.movements = b.movements();
    return summary;
  });
}

std::optional<Shift> CashRegisterLocalDataSource::getCurrentShift() const {
  // The return type is spelled out because the two returns differ, nullopt and a shift, and
  // guardedShift takes its own return type from this lambda. Having no open shift is a normal
  // answer, not an error.
  return guardedShift(kCurrent, [&]() -> std::optional<Shift> {
    const auto row = db_.shiftsDao().getCurrentOpenShift();
    if (!row) return std::nullopt;
    return toEntity(*row);
  });
}

// Gives the cash that should be in the drawer now, worked out as for a close but without running
// the close steps. With no open shift it returns 0, which a caller cannot tell from an empty
// drawer; getCurrentShift makes that distinction.
int64_t CashRegisterLocalDataSource::getCashRegisterBalance() const {
  return guardedShift(kBalance, [&]() -> int64_t {
    const auto row = db_.shiftsDao().getCurrentOpenShift();
    if (!row) return 0;
    return calculateExpectedClosingBalance(toEntity(*row), now());
  });
}

// A paused session still counts as open, so with two active, one paused and one deleted the result
// is 3. The status values are bound as parameters and must match the stored text exactly.
int64_t CashRegisterLocalDataSource::countOpenSessions() const {
  return guardedShift(kSessions, [&]() -> int64_t {
    const auto row = db_.selectOne("SELECT COUNT(id) FROM sessions WHERE status IN (?, ?) AND is_deleted = 0",
                                   {QStringLiteral("active"), QStringLiteral("paused")});
    return row ? row->at(0).toInt() : 0;
  });
}

}  // namespace orvanta
