/*
 * Tests the cash-register shift from opening to close against a database, going through use cases
 * and repository and then reading the stored shift, transaction and audit rows back with plain
 * SQL. The fixture seeds two users, one who opens and one who closes, and shares a settable clock
 * and a list of close steps with the repository, so a test can steer both after setup.
 * Transactions are placed in minutes relative to a fixed opening time, because which rows count
 * for a shift depends on that time window. Amounts are integers, and refusals are compared as
 * "code: message" text. The last test races two connections, using a clock that blocks and a busy
 * handler that reports, so that the overlap does not depend on timing.
 */
#include "core/database/app_database.h"
#include "core/database/daos/transaction_tenders_dao.h"
#include "core/database/shift_close_steps.h"
#include "core/database/tables/sessions_table.h"
#include "core/database/tables/shifts_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/services/sync_queue.h"
#include "features/cash_register/data/datasources/cash_register_local_data_source.h"
#include "features/cash_register/data/repositories/cash_register_repository_impl.h"
#include "features/cash_register/domain/usecases/cash_register_usecases.h"

#include "support/await_future.h"
#include "support/dao_fixture.h"
#include "support/fake_clock.h"

#include <QDeadlineTimer>
#include <QSemaphore>

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>

namespace orvanta {
namespace {

using testing::await;
using testing::newId;
using testing::validation;

const QDateTime kOpenedAt(QDate(2026, 3, 14), QTime(10, 0));

// Where one call ended: "" for a value, "<code>: <message>" for a failure.
template <class T>
QString outcome(const Result<T>& result) {
  return result.isOk() ? QString() : result.failure().code() + QStringLiteral(": ") + result.failure().message();
}

class CashRegisterData : public testing::DaoTest {
 protected:
  // The repository receives the same clock and steps objects the fixture holds, so setting the
  // clock or adding a step later in a test takes effect without rebuilding it. Both exist by now
  // because their member initialisers run before this.
  void SetUp() override {
    opener = seedUser();
    closer = seedUser();
    repository = std::make_shared<CashRegisterRepositoryImpl>(db, std::make_shared<SyncQueue>([] { return false; }),
                                                              clock, steps);
  }

  // Resets the clock to kOpenedAt first, so the minute offsets given to addTxn are measured from
  // the real start of the shift's window.
  Shift openAt(int64_t balance) {
    clock->set(kOpenedAt);
    auto opened = await(OpenShift(repository).call({opener, balance}));
    EXPECT_TRUE(opened.isOk()) << outcome(opened).toStdString();
    return opened.value();
  }

  // A transaction row written straight into the table at `minutes` after the opening.
  QString addTxn(const QString& type, const QString& method, int64_t amount, int minutes,
                 const std::optional<QString>& shiftId = std::nullopt) {
    // Inserts directly, without the repository's checks or audit rows. A negative `minutes` puts
    // the row before the opening, and by default the row has no shift id, so only its time can tie
    // it to a shift.
    const QString id = newId();
    sync([&](AppDatabase& d) {
      const DateTime at = DateTime::fromQDateTime(kOpenedAt.addSecs(minutes * 60));
      TransactionsCompanion row = TransactionsCompanion::insert(id, type, amount, method, opener, at, at);
      row.shiftId = shiftId;
      d.transactions().insert(row);
    });
    return id;
  }

  // Dereferences the result unchecked, so the query must return a row. COUNT(*) does so even when
  // nothing matches.
  int64_t count(const std::string& sqlText, const SqlArgs& args = {}) {
    return sync([&](AppDatabase& d) { return d.selectOne(sqlText, args)->at(0).toInt(); });
  }

  // action, user, old value, new value of the audit rows of one entity, oldest first.
  std::vector<std::vector<QString>> auditRows(const QString& entityId) {
    return sync([&](AppDatabase& d) {
      std::vector<std::vector<QString>> rows;
      // A NULL old value is read as "-", which keeps it distinct from an empty text. Ordering by
      // rowid gives insertion order even when one close writes two rows.
      for (const SqlRow& row : d.select("SELECT action, user_id, COALESCE(old_value, '-'), new_value FROM audit_logs "
                                        "WHERE entity_id = ? ORDER BY rowid",
                                        {entityId})) {
        rows.push_back({row.at(0).toText(), row.at(1).toText(), row.at(2).toText(), row.at(3).toText()});
      }
      return rows;
    });
  }

  // Acts as `closer`, not as the opener, so the tests can tell who closed from whose shift it is.
  // The odd 250 ms show up in the closing time and prove that milliseconds survive storage.
  Result<Shift> close(const QString& shiftId, int64_t counted, std::optional<QString> note) {
    clock->set(kOpenedAt.addSecs(3600).addMSecs(250));
    return await(CloseShift(repository).call({shiftId, counted, std::move(note), closer}));
  }

  std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(kOpenedAt);
  std::shared_ptr<ShiftCloseSteps> steps = std::make_shared<ShiftCloseSteps>();
  std::shared_ptr<CashRegisterRepositoryImpl> repository;
  QString opener;
  QString closer;
};

TEST_F(CashRegisterData, OpeningStoresTheFloatAndItsAuditRowAndASecondOpenWritesNothing) {
  // A negative float is refused before a row exists, while the zero used below is accepted: the
  // lower limit is 0, not 1.
  EXPECT_EQ(outcome(await(OpenShift(repository).call({opener, -1}))),
            QStringLiteral("VALIDATION_ERROR: رصيد الافتتاح يجب أن يكون موجباً أو صفر"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM shifts"), 0);

  const Shift shift = openAt(0);
  EXPECT_EQ(shift.employeeId, opener);
  EXPECT_EQ(shift.openedAt, DateTime::fromQDateTime(kOpenedAt));
  EXPECT_EQ(shift.closingBalance, std::nullopt);
  const auto current = await(GetCurrentShift(repository).call({}));
  ASSERT_TRUE(current.isOk());
  EXPECT_EQ(current.value().closingBalance, 0);  // the row repeats the float until the close
  EXPECT_EQ(current.value().id, shift.id);
  EXPECT_EQ(auditRows(shift.id), (std::vector<std::vector<QString>>{
                                     {"open_shift", opener, "-", R"({"opening_balance":0,"opened_at":"2026-03-14T10:00:00.000"})"}}));

  const QString refusal = QStringLiteral("SHIFT_ALREADY_OPEN: يوجد وردية مفتوحة بالفعل. يجب إغلاق الوردية الحالية أولاً");
  // A different user tries with a different float, so the refusal depends on a shift being open at
  // all and not on who opened it.
  EXPECT_EQ(outcome(await(OpenShift(repository).call({closer, 5000}))), refusal);
  EXPECT_EQ(count("SELECT COUNT(*) FROM shifts"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), 1);
}

TEST_F(CashRegisterData, WritesNeedAnActiveAccountWithTheCashRegisterRight) {
  // From here `closer` still has a row in users but is inactive, which covers a case apart from
  // the two actor ids that name no seeded user.
  sql("UPDATE users SET is_active = 0 WHERE id = ?", {closer});
  for (const QString& actor : {QStringLiteral("system"), QString(), closer}) {
    EXPECT_EQ(await(OpenShift(repository).call({actor, 100})).failure().code(), "PERMISSION_DENIED")
        << actor.toStdString();
  }
  // Opening succeeds after three refusals, so none of them left an open shift behind.
  const Shift shift = openAt(100);
  EXPECT_EQ(await(RecordExpense(repository).call({"صيانة", 50, "لمبة", "system"})).failure().code(),
            "PERMISSION_DENIED");
  // The count of 100 equals the expected cash, so the refusal can only come from the actor and not
  // from a missing reason for a difference.
  EXPECT_EQ(close(shift.id, 100, std::nullopt).failure().code(), "PERMISSION_DENIED");
  EXPECT_EQ(count("SELECT COUNT(*) FROM shifts WHERE closed_at IS NULL"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions"), 0);
}

TEST_F(CashRegisterData, CloseCountsTheDrawerAgainstExpectedCashAndNeedsAReasonForADifference) {
  const Shift shift = openAt(10000);
  addTxn("sale", "cash", 1710, 5);
  addTxn("sale", "card", 500, 6);
  const QString mixed = addTxn("sale", "mixed", 1010, 7);
  sync([&](AppDatabase& d) {
    // The 1010 sale splits into 600 by card and 410 in cash, and only the 410 belongs in the
    // drawer.
    d.transactionTendersDao().insertParts(mixed, {{"card", 600, std::nullopt}, {"cash", 410, std::nullopt}},
                                          DateTime::fromQDateTime(kOpenedAt));
  });
  // Returns are stored as negative amounts, yet the summary reports them as a positive 1013.
  addTxn("return", "cash", -1013, 8, shift.id);
  // The expense takes its time from the clock, so the clock is moved on to place it nine minutes
  // into the shift.
  clock->set(kOpenedAt.addSecs(9 * 60));
  ASSERT_TRUE(await(RecordExpense(repository).call({"نظافة", 200, "منظفات", opener})).isOk());

  const auto summary = await(GetShiftSummary(repository).call({shift.id}));
  ASSERT_TRUE(summary.isOk());
  // 10000 float + 1710 cash sale + 410 cash part - 1013 return - 200 expense = 10907. The card
  // sale of 500 and the card part of 600 are left out.
  EXPECT_EQ(summary.value().expectedBalance, 10907);
  EXPECT_EQ(summary.value().cashIn, 1710 + 410);
  EXPECT_EQ(summary.value().cashReturns, 1013);
  EXPECT_EQ(summary.value().cashExpenses, 200);
  // Three sales were added but two are counted: the one paid wholly by card is not among them.
  EXPECT_EQ(std::tuple(summary.value().salesCount, summary.value().returnsCount, summary.value().expensesCount),
            std::tuple(2, 1, 1));
  EXPECT_EQ(await(GetCashRegisterBalance(repository).call({})).value(), 10907);

  // A note of blanks counts as no note, so both rounds are refused and the shift stays open.
  for (const auto& note : {std::optional<QString>(), std::optional<QString>("   ")}) {
    EXPECT_EQ(outcome(close(shift.id, 10900, note)),
              QStringLiteral("VARIANCE_REASON_REQUIRED: اكتب سبب الفرق بين الرصيد الفعلي والمتوقع لإغلاق الوردية"));
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM shifts WHERE closed_at IS NULL"), 1);

  const auto closed = close(shift.id, 10900, QStringLiteral("  نقص سبعة قروش  "));
  ASSERT_TRUE(closed.isOk()) << outcome(closed).toStdString();
  // closingBalance holds the expected figure, not the counted one. The difference is counted minus
  // expected, 10900 - 10907 = -7, so a shortage is negative.
  EXPECT_EQ(closed.value().closingBalance, 10907);
  EXPECT_EQ(closed.value().actualBalance, 10900);
  EXPECT_EQ(closed.value().difference, -7);
  EXPECT_EQ(closed.value().notes, QStringLiteral("نقص سبعة قروش"));
  EXPECT_EQ(closed.value().employeeId, opener);  // the shift keeps its opener
  const auto stored = sync([&](AppDatabase& d) {
    return d.selectOne("SELECT employee_id, closing_balance, actual_balance, difference, notes, closed_at FROM shifts "
                       "WHERE id = ?",
                       {shift.id});
  });
  EXPECT_EQ(stored->at(0).toText(), opener);
  EXPECT_EQ(std::tuple(stored->at(1).toInt(), stored->at(2).toInt(), stored->at(3).toInt()), std::tuple(10907, 10900, -7));
  EXPECT_EQ(stored->at(4).toText(), QStringLiteral("نقص سبعة قروش"));
  EXPECT_EQ(DateTime::fromStorageText(stored->at(5).toText()), closed.value().closedAt);

  const auto rows = auditRows(shift.id);
  // rows[0] is the opening. The close adds two more: one for the close itself and one for the
  // discrepancy, the second only because the difference is not zero.
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[1], (std::vector<QString>{"close_shift", closer, R"({"status":"open"})",
                                           R"({"status":"closed","closing_balance":10907,"actual_balance":10900,"difference":-7,"closed_at":"2026-03-14T11:00:00.250"})"}));
  EXPECT_EQ(rows[2], (std::vector<QString>{"cash_discrepancy", closer, "-",
                                           QStringLiteral(R"({"expected":10907,"actual":10900,"difference":-7,"notes":"نقص سبعة قروش"})")}));

  // The count repeats the stored expected figure, so a difference cannot be what stops this second
  // close.
  EXPECT_EQ(outcome(close(shift.id, 10907, std::nullopt)), QStringLiteral("SHIFT_ALREADY_CLOSED: الوردية مغلقة بالفعل"));
  EXPECT_EQ(outcome(close(newId(), 0, std::nullopt)), QStringLiteral("SHIFT_NOT_FOUND: الوردية غير موجودة"));
  EXPECT_EQ(await(GetCurrentShift(repository).call({})).failure(),
            DatabaseFailure(QStringLiteral("لا توجد وردية مفتوحة"), QStringLiteral("NO_OPEN_SHIFT")));
  // With no open shift the balance is a successful 0, whereas asking for the current shift fails.
  EXPECT_EQ(await(GetCashRegisterBalance(repository).call({})).value(), 0);
}

TEST_F(CashRegisterData, AMatchingCountClosesWithoutANoteAndWritesOnlyTheCloseRow) {
  const Shift shift = openAt(5000);
  addTxn("sale", "cash", 300, -1);  // before the opening: not this shift's cash
  addTxn("sale", "cash", 700, 3);
  // 5000 + 700 = 5700, so no reason is needed. The blank note is stored as NULL rather than as
  // spaces.
  const auto closed = close(shift.id, 5700, QStringLiteral("  "));
  ASSERT_TRUE(closed.isOk()) << outcome(closed).toStdString();
  EXPECT_EQ(closed.value().difference, 0);
  EXPECT_EQ(closed.value().notes, std::nullopt);
  EXPECT_EQ(count("SELECT COUNT(*) FROM shifts WHERE notes IS NULL AND difference = 0"), 1);
  const auto rows = auditRows(shift.id);
  // The opening and the close, with no cash_discrepancy row, since the difference is 0.
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[1][0], "close_shift");
}

TEST_F(CashRegisterData, CloseStepsRunInsideTheCloseAndAFailedCloseUndoesThem) {
  const Shift shift = openAt(1000);
  // A step that writes cash inside the window: the count sees it, and a refusal removes it.
  steps->add({QStringLiteral("test cash"), [this](AppDatabase& d, const DateTime& now) {
                // The refund is stored as a positive 100 but lowers the expected cash from 1000 to
                // 900. It carries the time the step was handed, and the window must still include
                // it.
                TransactionsCompanion row =
                    TransactionsCompanion::insert(newId(), "package_refund", 100, "cash", opener, now, now);
                d.transactions().insert(row);
              }});
  // Counting 1000 against 900 leaves a difference of 100 without a reason. The refusal must roll
  // back the row the step has just written.
  EXPECT_EQ(close(shift.id, 1000, std::nullopt).failure().code(), "VARIANCE_REASON_REQUIRED");
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions"), 0);
  // The step runs again on this attempt. Had the first refund survived, expected cash would be 800
  // and a count of 900 would be refused.
  const auto closed = close(shift.id, 900, std::nullopt);
  ASSERT_TRUE(closed.isOk()) << outcome(closed).toStdString();
  EXPECT_EQ(closed.value().closingBalance, 900);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions"), 1);
}

TEST_F(CashRegisterData, RunningSessionsStopTheCloseBeforeAnythingIsWritten) {
  const Shift shift = openAt(1000);
  bool stepRan = false;
  steps->add({QStringLiteral("watch"), [&stepRan](AppDatabase&, const DateTime&) { stepRan = true; }});
  const auto addSession = [&](const char* status, bool deleted = false) {
    const QString resource = seedResource();  // one running session per resource
    sync([&](AppDatabase& d) {
      const DateTime at = DateTime::fromQDateTime(kOpenedAt);
      SessionsCompanion row = SessionsCompanion::insert(newId(), resource, "walk-in", at, status, at, at);
      row.isDeleted = deleted;
      d.sessions().insert(row);
    });
  };
  addSession("completed");
  addSession("cancelled");
  addSession("active", true);
  // Completed, cancelled and deleted sessions do not hold up a close; the deleted one is skipped
  // although its status is active.
  EXPECT_EQ(await(repository->countOpenSessions()).value(), 0);
  addSession("paused");
  EXPECT_EQ(outcome(close(shift.id, 1000, std::nullopt)),
            QStringLiteral("SHIFT_HAS_OPEN_SESSIONS: لا يمكن إغلاق الوردية: توجد ١ جلسة قيد التشغيل أو متوقفة مؤقتاً. أنهِ الجلسات أولاً"));
  addSession("active");
  addSession("active");
  // One paused and two active sessions: a paused one blocks the close just as a running one does.
  EXPECT_EQ(await(repository->countOpenSessions()).value(), 3);
  EXPECT_EQ(close(shift.id, 1000, std::nullopt).failure().message(), openSessionsRefusal(3));
  // The session check comes before the close steps, so a refused close has not triggered their
  // writes.
  EXPECT_FALSE(stepRan);
  EXPECT_EQ(count("SELECT COUNT(*) FROM shifts WHERE closed_at IS NULL"), 1);
  // Three sessions are still open here, yet the answer is about the amount: a negative count is
  // rejected before sessions are looked at.
  EXPECT_EQ(close(shift.id, -1, std::nullopt).failure(),
            ValidationFailure(QStringLiteral("الرصيد الفعلي يجب أن يكون موجباً أو صفر")));
}

TEST_F(CashRegisterData, ExpensesNeedAnOpenShiftAndStoreTheirTrimmedTexts) {
  const auto record = [&](RecordExpenseParams p) { return outcome(await(RecordExpense(repository).call(p))); };
  EXPECT_EQ(record({"صيانة", 100, "لمبة", opener}),
            QStringLiteral("NO_OPEN_SHIFT: لا توجد وردية مفتوحة لتسجيل المصروف"));
  struct Case {
    RecordExpenseParams params;
    const char* message;
  };
  // Each case leaves the later fields invalid too, which fixes the order of the checks: amount,
  // then category, then description. No shift is open either, so these checks also come before the
  // search for one.
  for (const Case& c : std::vector<Case>{{{"  ", 0, "", opener}, "مبلغ المصروف يجب أن يكون أكبر من صفر"},
                                         {{"  ", 1, "", opener}, "يجب تحديد فئة المصروف"},
                                         {{"صيانة", 1, " \n ", opener}, "يجب إدخال وصف للمصروف"}}) {
    EXPECT_EQ(record(c.params), validation(c.message));
  }
  // Calls the repository directly, without the use case, to show that a zero amount is refused
  // there as well.
  EXPECT_EQ(outcome(await(repository->recordExpense(0, "صيانة", "x", opener))),
            validation("مبلغ المصروف يجب أن يكون أكبر من صفر"));

  const Shift shift = openAt(0);
  const auto expense = await(RecordExpense(repository).call({"  صيانة ", 2550, "  تغيير لمبة  ", opener}));
  ASSERT_TRUE(expense.isOk()) << outcome(expense).toStdString();
  EXPECT_EQ(expense.value().shiftId, shift.id);
  const auto row = sync([&](AppDatabase& d) {
    return d.selectOne("SELECT type, amount, payment_method, shift_id, notes, employee_id FROM transactions WHERE id = ?",
                       {expense.value().id});
  });
  EXPECT_EQ(row->at(0).toText(), "expense");
  EXPECT_EQ(row->at(1).toInt(), 2550);
  EXPECT_EQ(row->at(2).toText(), "cash");
  EXPECT_EQ(row->at(3).toText(), shift.id);
  // Category and description are trimmed separately and then joined with ": " into the single
  // notes column.
  EXPECT_EQ(row->at(4).toText(), QStringLiteral("صيانة: تغيير لمبة"));
  EXPECT_EQ(auditRows(expense.value().id),
            (std::vector<std::vector<QString>>{
                {"record_expense", opener, "-",
                 QStringLiteral(R"({"category":"صيانة","amount":2550,"description":"تغيير لمبة","shift_id":")") +
                     shift.id + "\"}"}}));
  // A float of 0 less 2550 gives -2550: the balance may go below zero and is not clamped.
  EXPECT_EQ(await(GetCashRegisterBalance(repository).call({})).value(), -2550);
}

TEST_F(CashRegisterData, ASummaryCountsTheWindowWhateverTheShiftIdAndAClosedOneKeepsItsStoredFigure) {
  const QString earlier = newId();
  sync([&](AppDatabase& d) {
    const DateTime at = DateTime::fromQDateTime(kOpenedAt.addDays(-1));
    ShiftsCompanion row = ShiftsCompanion::insert(earlier, opener, 0, at, at, at);
    // The earlier shift has to be closed, or openAt below would be refused with
    // SHIFT_ALREADY_OPEN.
    row.closedAt = std::optional<DateTime>(at.addSeconds(60));
    d.shifts().insert(row);
  });
  const Shift shift = openAt(1000);
  addTxn("sale", "cash", 100, 1, earlier);  // another shift's id
  addTxn("sale", "cash", 200, 2);           // none
  addTxn("sale", "cash", 400, -5);          // before the opening
  // 1000 + 100 + 200 = 1300. The 100 counts despite carrying the earlier shift's id, and the 400
  // is left out because it precedes the opening.
  ASSERT_TRUE(close(shift.id, 1300, std::nullopt).isOk());
  // Fetches a new summary on each call, so the direct table updates below are seen.
  const auto read = [&] { return await(GetShiftSummary(repository).call({shift.id})).value(); };
  EXPECT_EQ(read().expectedBalance, 1300);
  EXPECT_EQ(read().actualBalance, 1300);
  EXPECT_EQ(read().difference, 0);
  ASSERT_TRUE(read().closedAt.has_value());

  sql("UPDATE shifts SET closing_balance = 1234 WHERE id = ?", {shift.id});
  // 1234 differs from what the transactions add up to, so it can only have come from the stored
  // column.
  EXPECT_EQ(read().expectedBalance, 1234);
  sql("UPDATE shifts SET closing_balance = NULL WHERE id = ?", {shift.id});
  // Without a stored figure the summary falls back to adding up the window again, which gives
  // 1300.
  EXPECT_EQ(read().expectedBalance, 1300);

  EXPECT_EQ(outcome(await(GetShiftSummary(repository).call({"  "}))), validation("معرف الوردية غير صالح"));
  EXPECT_EQ(outcome(await(GetShiftSummary(repository).call({newId()}))),
            QStringLiteral("SHIFT_NOT_FOUND: الوردية غير موجودة"));
}

TEST_F(CashRegisterData, AnAuditRowThatCannotBeWrittenFailsTheWholeOperation) {
  // The trigger lets the shift insert through and aborts only the audit insert, so a shift left
  // behind would mean the two do not share a transaction.
  sql("CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_logs BEGIN SELECT RAISE(ABORT, 'audit refused'); END");
  const auto opened = await(OpenShift(repository).call({opener, 100}));
  EXPECT_EQ(opened.failure().code(), "OPEN_SHIFT_FAILED");
  EXPECT_TRUE(opened.failure().message().startsWith(QStringLiteral("فشل فتح الوردية: ")));
  EXPECT_TRUE(opened.failure().message().contains(QStringLiteral("audit refused")));
  EXPECT_EQ(opened.failure().kind(), FailureKind::Database);
  EXPECT_EQ(count("SELECT COUNT(*) FROM shifts"), 0);
}

// A clock whose first reading, once armed, waits until the test lets it go: an open that reads
// it is then held inside its transaction.
class GateClock final : public Clock {
 public:
  // Disarms itself before waiting, so later readings return at once. The wait gives up the mutex,
  // which lets release() take it. As now() is const, the state it changes has to be mutable.
  [[nodiscard]] QDateTime now() const override {
    std::unique_lock lock(mutex_);
    if (armed_) {
      armed_ = false;
      entered_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
    }
    return kOpenedAt;
  }
  void arm() {
    std::lock_guard lock(mutex_);
    armed_ = true;
  }
  void waitEntered() const {
    std::unique_lock lock(mutex_);
    // entered_ stays true once set, so this returns even if the reading began before the wait.
    changed_.wait(lock, [this] { return entered_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable bool armed_ = false;
  mutable bool entered_ = false;
  bool released_ = false;
};

// The busy handler of a rival connection: tells the test when the rival first finds the file
// locked, then keeps it waiting there until the test lets it try again, but never longer than the
// connection's own busy time-out would have: a connection that gives up at once still does.
class LockWait {
 public:
  // SQLite keeps a single busy handler per connection, and installing this one displaces the
  // time-out. The time-out is therefore read first; if that fails, patience stays 0 and the
  // connection gives up at once.
  void install(sqlite3* connection) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection, "PRAGMA busy_timeout", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      patienceMs_ = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    sqlite3_busy_handler(connection, &LockWait::onBusy, this);
  }
  // Limited to 30 seconds, so a rival that never meets the lock fails the test instead of hanging
  // it.
  [[nodiscard]] bool waitFound() { return found_.tryAcquire(1, 30000); }
  // Hands out many permits because SQLite may call the handler several times for one lock, and
  // each call uses one up.
  void letRetry() { retry_.release(1000); }

 private:
  static int onBusy(void* self, int tries) {
    auto* wait = static_cast<LockWait*>(self);
    // SQLite passes 0 on the first call for a given lock, so the deadline starts once per wait and
    // is not extended by retries.
    if (tries == 0) {
      wait->patience_ = QDeadlineTimer(wait->patienceMs_);
      wait->found_.release();
    }
    // Returning 1 makes SQLite try again; 0 makes it give up with a busy error. Once the deadline
    // has passed the remaining time is 0, so this no longer waits.
    return wait->retry_.tryAcquire(1, static_cast<int>(wait->patience_.remainingTime())) ? 1 : 0;
  }

  int patienceMs_ = 0;
  QDeadlineTimer patience_;
  QSemaphore found_;
  QSemaphore retry_;
};

TEST_F(CashRegisterData, AnOpenFromASecondConnectionWaitsForTheFirstAndNeverAddsASecondOpenShift) {
  auto gate = std::make_shared<GateClock>();
  auto first = std::make_shared<CashRegisterRepositoryImpl>(db, nullptr, gate, nullptr);
  // Declared before `second` so that it is destroyed after it: the connection's busy handler keeps
  // a raw pointer to this object.
  LockWait lockWait;
  auto second = AppDatabase::overFile(folder.databasePath());
  testing::onWorker(*second, [&lockWait](AppDatabase& d) {
    (void)d.userVersion();  // opened before the race
    lockWait.install(d.connection().handle());
  });

  // Must come before openShift, since only a reading made after arming is held.
  gate->arm();
  auto held = first->openShift(opener, 1000);
  gate->waitEntered();  // the first open has read "no open shift" and holds its write transaction
  test::FakeClock secondClock(kOpenedAt);
  // The data source reports refusals by throwing, so the exception is turned into its code on the
  // worker, and the test gets a plain string to compare.
  auto rival = second->run([&](AppDatabase& d) {
    try {
      CashRegisterLocalDataSource(d, secondClock).openShift(closer, 2000);
      return QStringLiteral("opened");
    } catch (const AppException& e) {
      return e.code();
    }
  });
  // EXPECT rather than ASSERT: leaving the test here would skip release() and keep the first open
  // blocked.
  EXPECT_TRUE(lockWait.waitFound());
  EXPECT_FALSE(rival.isFinished());  // waiting for the lock
  gate->release();
  // The first open has to finish before the rival may retry; otherwise the rival could meet the
  // same lock again.
  EXPECT_TRUE(await(held).isOk());
  lockWait.letRetry();
  const QString rivalOutcome = await(rival);
  // Either refusal is accepted: the rival may get the lock and find the open shift, or fail to get
  // it in time. What must hold is the single open shift counted next.
  EXPECT_TRUE(rivalOutcome == "SHIFT_ALREADY_OPEN" || rivalOutcome == "OPEN_SHIFT_FAILED") << rivalOutcome.toStdString();
  EXPECT_EQ(count("SELECT COUNT(*) FROM shifts WHERE closed_at IS NULL"), 1);
  second->close();
}

}  // namespace
}  // namespace orvanta
