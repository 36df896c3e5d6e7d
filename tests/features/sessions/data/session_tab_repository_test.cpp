/*
 * Checks that taking a charge off a running session's tab is one all-or-nothing step: the charge
 * row is marked deleted, its units go back to stock and an audit row is written, or none of it
 * happens. SetUp seeds one two-product charge that the tests share. Most calls go straight to the
 * repository through voidCharge, then the rows are read back from the database; the last test goes
 * through the use case, which trims and checks the request before the repository is reached.
 */
#include "core/database/tables/audit_logs_table.h"
#include "core/utils/ordered_json.h"
#include "features/sessions/data/datasources/session_tab_local_data_source.h"
#include "features/sessions/data/repositories/session_tab_repository_impl.h"
#include "features/sessions/domain/usecases/void_session_charge.h"

#include "features/sessions/data/correction_fixture.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::newId;

class SessionTabVoids : public testing::CorrectionFixture {
 protected:
  void SetUp() override {
    CorrectionFixture::SetUp();
    // Built on the fixture's database, audit and stock objects, so the base SetUp has to run
    // first.
    tab = std::make_shared<SessionTabRepositoryImpl>(db, audit, stock, nullptr, clock);
    session = start().id;
    cola = seedProduct(QStringLiteral("كولا"), 10, 5000);
    chips = seedProduct(QStringLiteral("شيبسي"), 4, 800);
    // Each entry is product, quantity, total and cost. Seeding leaves the stock at 10 and 4, so a
    // void is expected to raise it to 12 and 5.
    seedCharge(session, {{cola, 2, 1000, 1000}, {chips, 1, 300, 200}});
    // The fixture keeps only the latest charge id, so it is copied before a test can seed another.
    charge = lastChargeId;
  }

  Result<void> voidCharge(const QString& id, const QString& actor, const QString& reason = QStringLiteral("طلب بالخطأ")) {
    return testing::await(tab->voidSessionCharge(actor, id, reason));
  }

  // Dereferences the lookup without a check, so the charge row must exist. A voided charge is
  // still found, because it is flagged and not removed.
  TransactionModel chargeRow() {
    return sync([&](AppDatabase& d) { return *d.transactions().lookup("WHERE id = ?", {charge}); });
  }

  std::shared_ptr<SessionTabRepositoryImpl> tab;
  QString session, cola, chips, charge;
};

TEST_F(SessionTabVoids, aChargeOfTwoProductsComesOffTheTabAndBothGoBackToStock) {
  // The padded note shows the joining rule: the old note is trimmed, then the void text follows
  // after a bar.
  sql("UPDATE transactions SET notes = '  طلب من الكاشير ' WHERE id = ?", {charge});
  ASSERT_TRUE(voidCharge(charge, admin).isOk());
  const TransactionModel row = chargeRow();
  EXPECT_TRUE(row.isDeleted);
  EXPECT_EQ(row.notes, QStringLiteral("طلب من الكاشير | ملغى: طلب بالخطأ"));
  EXPECT_EQ(row.syncedAt, std::nullopt);
  EXPECT_EQ(row.amount, 1300);  // no money moves
  EXPECT_EQ(stockOf(cola), 12);
  EXPECT_EQ(stockOf(chips), 5);
  // A void is not a refund: no return row appears, and the charge keeps its two item rows.
  EXPECT_EQ(countOf("SELECT COUNT(*) FROM transactions WHERE type = 'return'"), 0);
  EXPECT_EQ(itemsOf(charge).size(), 2u);

  const auto log = sync([&](AppDatabase& d) { return d.auditLogs().lookup("WHERE action = 'tabItemVoid'"); });
  ASSERT_TRUE(log.has_value());
  EXPECT_EQ(log->entityId, charge);
  // The audit row holds the voided charge as JSON, with its items in the order they were charged:
  // cola first, chips second.
  const OrderedJson value = OrderedJson::parse(log->newValue->toStdString());
  EXPECT_EQ(value["session_id"], session.toStdString());
  EXPECT_EQ(value["amount"], 1300);
  EXPECT_EQ(value["reason"], "طلب بالخطأ");
  ASSERT_EQ(value["items"].size(), 2u);
  EXPECT_EQ(value["items"][0]["product_id"], cola.toStdString());
  EXPECT_EQ(value["items"][0]["quantity"], 2);
  EXPECT_EQ(value["items"][1]["total"], 300);

  // The bill no longer holds it.
  EXPECT_TRUE(ok(repository->getSessionBill(session)).lines.empty());
}

TEST_F(SessionTabVoids, refusalsChangeNothing) {
  const QString settlement = seedSettlement(session, 500, 0, QStringLiteral("card"), std::nullopt);
  struct Case {
    const char* name;
    std::function<void()> prepare;
    QString id;
    const char* code;
  };
  const Case cases[] = {
      {"a settlement", [] {}, settlement, "TAB_ITEM_NOT_VOIDABLE"},
      {"no such row", [] {}, newId(), "TAB_ITEM_NOT_VOIDABLE"},
      {"the session ended", [&] { sql("UPDATE sessions SET status = 'completed' WHERE id = ?", {session}); }, charge,
       "SESSION_NOT_OPEN"},
  };
  // The cases share one database and run in order. The one that completes the session comes last,
  // since it is not undone and would change the answer for the others.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    const Result<void> r = voidCharge(c.id, admin);
    ASSERT_TRUE(r.isFailure());
    EXPECT_EQ(r.failure().code(), QString::fromLatin1(c.code));
    EXPECT_EQ(r.failure().kind(), FailureKind::Conflict);
  }
  // Checked once after the loop, so a change made by one of the three refusals would show here.
  EXPECT_FALSE(chargeRow().isDeleted);
  EXPECT_EQ(stockOf(cola), 10);
  EXPECT_EQ(countOf("SELECT COUNT(*) FROM audit_logs WHERE action = 'tabItemVoid'"), 0);
}

TEST_F(SessionTabVoids, aChargeIsVoidedOnce) {
  ASSERT_TRUE(voidCharge(charge, admin).isOk());
  const Result<void> again = voidCharge(charge, admin);
  ASSERT_TRUE(again.isFailure());
  EXPECT_EQ(again.failure().code(), QStringLiteral("TAB_ITEM_ALREADY_VOIDED"));
  EXPECT_EQ(again.failure().message(), QStringLiteral("تم إلغاء هذا البند من قبل"));
  // Stock stays at 12; a second return of the two colas would make it 14.
  EXPECT_EQ(stockOf(cola), 12);
}

TEST_F(SessionTabVoids, anAuditRowThatCannotBeWrittenLeavesTheChargeOnTheTab) {
  // The trigger makes each audit insert fail, so the void breaks at that write and its other
  // changes must be rolled back with it.
  sql("CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_logs BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  const Result<void> r = voidCharge(charge, admin);
  ASSERT_TRUE(r.isFailure());
  EXPECT_EQ(r.failure().code(), QStringLiteral("AUDIT_LOG_FAILED"));
  EXPECT_FALSE(chargeRow().isDeleted);
  EXPECT_EQ(stockOf(cola), 10);
  EXPECT_EQ(stockOf(chips), 4);
}

TEST_F(SessionTabVoids, theRightIsReadAfresh) {
  // The account is read inside the void: one switched off since sign-in is refused.
  sql("UPDATE users SET is_active = 0 WHERE id = ?", {employee});
  const Result<void> r = voidCharge(charge, employee);
  ASSERT_TRUE(r.isFailure());
  EXPECT_EQ(r.failure().code(), QStringLiteral("PERMISSION_DENIED"));
  EXPECT_FALSE(chargeRow().isDeleted);
}

TEST_F(SessionTabVoids, theUseCaseChecksTheRequest) {
  const VoidSessionCharge useCase(tab);
  EXPECT_EQ(testing::await(useCase.call({charge, QStringLiteral("   "), admin})).failure(),
            ValidationFailure(QStringLiteral("سبب الإلغاء مطلوب"), QStringLiteral("VOID_REASON_REQUIRED")));
  EXPECT_EQ(testing::await(useCase.call({QStringLiteral(" "), QStringLiteral("x"), admin})).failure(),
            ValidationFailure(QStringLiteral("بيانات الإلغاء غير مكتملة")));
  // The padded id still finds the charge and the reason is stored trimmed. With no earlier note on
  // the charge, the void text stands alone without the bar.
  EXPECT_TRUE(testing::await(useCase.call({QStringLiteral(" ") + charge, QStringLiteral(" خطأ "), admin})).isOk());
  EXPECT_EQ(chargeRow().notes, QStringLiteral("ملغى: خطأ"));
}

}  // namespace
}  // namespace orvanta
