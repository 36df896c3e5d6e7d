/*
 * Exercises customer memberships at three levels: the value type's window and discount arithmetic,
 * the repository's grant, revoke and read calls, and the ledger that looks memberships up inside a
 * database call. The repository shares the fixture's clock, so a test moves time by advancing that
 * clock and compares stored times with now(). Customers joined through merged_into_id count as one
 * family, which is why two tests write that column directly and then ask again.
 */
#include "core/database/tables/audit_logs_table.h"
#include "features/customers/data/repositories/customer_membership_repository_impl.h"
#include "features/customers/domain/services/membership_ledger.h"

#include "../customers_fixture.h"

namespace orvanta {
namespace {

using testing::CustomersTest;
using testing::newId;

class Memberships : public CustomersTest {
 protected:
  DateTime now() { return DateTime::fromQDateTime(clock->now()).toLocal(); }
  // An empty actor stands for the fixture's admin, so a test names an actor just where the role
  // matters.
  Result<CustomerMembership> grant(const QString& customer, int64_t percent, DateTime expires,
                                   const QString& reason = QStringLiteral("عميل مميز"), QString actor = {}) {
    return done(memberships->grant({actor.isEmpty() ? admin : actor, customer, percent, expires, reason}));
  }
  Result<CustomerMembership> revoke(const QString& id, const QString& reason = QStringLiteral("طلب العميل")) {
    return done(memberships->revoke({admin, id, reason}));
  }
  // Built on the fixture's own clock: advancing it moves both now() and the time the repository
  // stamps, so times can be compared for equality.
  std::shared_ptr<CustomerMembershipRepositoryImpl> memberships = std::make_shared<CustomerMembershipRepositoryImpl>(db, clock);
};

TEST(MembershipRules, TheWindowIncludesItsStartAndTheDiscountDropsTheRemainder) {
  const DateTime start = DateTime::local(2026, 3, 1);
  CustomerMembership m{QStringLiteral("m"), QStringLiteral("c"), 10, start, start.addDays(30), QStringLiteral("u"), start,
                       QStringLiteral("r"), {}, {}, {}};
  // The window is half-open: the start counts, while one microsecond earlier and the expiry
  // instant itself, 30 days on, do not.
  EXPECT_TRUE(m.isActiveAt(start));
  EXPECT_FALSE(m.isActiveAt(start.addMicroseconds(-1)));
  EXPECT_FALSE(m.isActiveAt(start.addDays(30)));
  // Revocation overrides the window: one day after the start is well inside the 30 days, yet the
  // membership is inactive.
  m.revokedAt = start;
  EXPECT_FALSE(m.isActiveAt(start.addDays(1)));
  // 1999 × 15 / 100 is 299.85, and the fraction is dropped, not rounded. A negative amount gives 0
  // instead of a negative discount.
  EXPECT_EQ(CustomerMembership::discountOn(1999, 15), 299);
  EXPECT_EQ(CustomerMembership::discountOn(-500, 10), 0);
  EXPECT_EQ(CustomerMembership::discountOn(5000, 0), 0);
}

TEST_F(Memberships, AGrantIsCheckedInOrderActiveAtOnceAndAudited) {
  const QString c = seedCustomer(QStringLiteral("عضو"));
  const DateTime later = now().addDays(30);
  // This call has two faults, a non-admin actor and an empty reason; the permission failure shows
  // that the role is checked first.
  EXPECT_EQ(grant(c, 10, later, QString(), employee).failure(), PermissionFailure(QStringLiteral("منح العضوية متاح للمدير فقط")));
  EXPECT_EQ(grant(c, 10, later, QStringLiteral("  ")).failure(), ValidationFailure(QStringLiteral("سبب منح العضوية مطلوب")));
  for (int64_t percent : {0, 51}) {
    EXPECT_EQ(grant(c, percent, later).failure(), ValidationFailure(QStringLiteral("نسبة الخصم يجب أن تكون بين 1% و50%")));
  }
  // An expiry equal to the current time is refused, since a window that excludes its end would
  // never be active.
  EXPECT_EQ(grant(c, 10, now()).failure(), ValidationFailure(QStringLiteral("تاريخ انتهاء العضوية يجب أن يكون في المستقبل")));
  EXPECT_EQ(grant(newId(), 10, later).failure(), NotFoundFailure(QStringLiteral("العميل غير موجود")));

  // Uses the highest accepted percentage and an expiry one second ahead. The padded id and reason
  // are trimmed before they are stored and audited.
  const auto granted = grant(QStringLiteral(" ") + c, 50, now().addSeconds(1), QStringLiteral(" عميل مميز "));
  ASSERT_TRUE(granted.isOk()) << granted.failure().toString().toStdString();
  EXPECT_EQ(granted.value().startsAt, now());
  EXPECT_EQ(granted.value().reason, QStringLiteral("عميل مميز"));
  EXPECT_EQ(done(memberships->activeMembershipOf(employee, c)).value(), granted.value());
  const auto audit = sync([&](AppDatabase& d) { return d.auditLogs().lookup("WHERE action = 'membershipGranted'"); });
  ASSERT_TRUE(audit);
  EXPECT_EQ(audit->entityType, QStringLiteral("customer_membership"));
  EXPECT_EQ(audit->newValue, std::optional(QStringLiteral(R"({"customer_id":"%1","discount_percent":50,"expires_at":"%2","reason":"عميل مميز"})")
                                               .arg(c, now().addSeconds(1).toUtc().toIso8601())));

  // An administrator whose editCustomers right was taken away may not grant.
  deny(admin, "editCustomers");
  // The membership granted above is still active, so getting a permission failure and not a
  // conflict shows that the right is checked first.
  EXPECT_EQ(grant(c, 10, later).failure(), PermissionFailure(QStringLiteral("ليس لديك صلاحية للقيام بهذا الإجراء")));
}

TEST_F(Memberships, OneActiveMembershipPerFamilyAndRevocationIsOneWay) {
  const QString survivor = seedCustomer(QStringLiteral("باقي"));
  const QString merged = seedCustomer(QStringLiteral("مدموج"));
  const auto first = grant(merged, 10, now().addDays(10)).value();
  // The membership stays on the merged customer's id; the survivor's grant conflicts because the
  // family is searched, not just the id given.
  sql("UPDATE customers SET merged_into_id = ?, is_deleted = 1 WHERE id = ?", {survivor, merged});
  EXPECT_EQ(grant(survivor, 20, now().addDays(10)).failure(),
            ConflictFailure(QStringLiteral("للعميل عضوية سارية بالفعل. ألغها أولاً قبل منح عضوية جديدة"),
                            QStringLiteral("MEMBERSHIP_ALREADY_ACTIVE")));
  // The merged customer is now marked deleted, so its own id is not found, even though the family
  // holds an active membership.
  EXPECT_EQ(grant(merged, 20, now().addDays(10)).failure().code(), QStringLiteral("NOT_FOUND"));

  clock->advanceSeconds(60);
  const auto revoked = revoke(first.id).value();
  EXPECT_EQ(revoked.revokedAt, now());
  EXPECT_EQ(revoked.revokedBy, std::optional(admin));
  EXPECT_EQ(revoke(first.id).failure(),
            ConflictFailure(QStringLiteral("العضوية ملغاة بالفعل"), QStringLiteral("MEMBERSHIP_ALREADY_REVOKED")));
  EXPECT_EQ(revoke(newId()).failure(), NotFoundFailure(QStringLiteral("العضوية غير موجودة")));
  // This membership is already revoked, so the validation failure shows that the reason is checked
  // before the state.
  EXPECT_EQ(revoke(first.id, QStringLiteral(" ")).failure(), ValidationFailure(QStringLiteral("سبب إلغاء العضوية مطلوب")));
  EXPECT_EQ(done(memberships->activeMembershipOf(admin, survivor)).value(), std::nullopt);

  clock->advanceSeconds(60);
  // Runs out 30 seconds after the grant, so the 60-second step below leaves it 30 seconds past its
  // end.
  const auto second = grant(survivor, 20, now().addSeconds(30)).value();
  clock->advanceSeconds(60);  // expired now, and still revocable
  EXPECT_EQ(done(memberships->activeMembershipOf(admin, survivor)).value(), std::nullopt);
  EXPECT_TRUE(revoke(second.id).value().revokedAt);

  const auto history = done(memberships->history(admin, survivor)).value();
  ASSERT_EQ(history.size(), 2u);
  // Newest first, and the list takes in the row that belongs to the merged customer.
  EXPECT_EQ(history[0].id, second.id);
  EXPECT_EQ(history[1].id, first.id);
  EXPECT_TRUE(done(memberships->history(admin, newId())).value().empty());
  // The reads ask for viewCustomers afresh.
  deny(employee, "viewCustomers");
  EXPECT_EQ(done(memberships->history(employee, survivor)).failure().code(), QStringLiteral("PERMISSION_DENIED"));
  EXPECT_EQ(done(memberships->activeMembershipOf(employee, survivor)).failure().code(), QStringLiteral("PERMISSION_DENIED"));
}

TEST_F(Memberships, TheLedgerPrefersTheLaterStartAndReadsNothingForABlankId) {
  const QString survivor = seedCustomer(QStringLiteral("باقي"));
  const QString merged = seedCustomer(QStringLiteral("مدموج"));
  const DateTime at = now();
  // Both windows contain `at`. Writing the rows before the merge produces a family with two active
  // memberships, which grant() would refuse.
  addMembership(merged, at.addDays(-10), at.addDays(10));
  addMembership(survivor, at.addDays(-5), at.addDays(10));
  sql("UPDATE customers SET merged_into_id = ? WHERE id = ?", {survivor, merged});
  sync([&](AppDatabase& d) {
    const MembershipLedger ledger(d);
    // Asked with the merged id, the ledger still answers with the survivor's row: a start 5 days
    // back beats one 10 days back.
    const auto active = ledger.activeFor(merged, at);
    ASSERT_TRUE(active);
    EXPECT_EQ(active->customerId, survivor);
    EXPECT_EQ(ledger.activeFor(QStringLiteral("  "), at), std::nullopt);
    EXPECT_EQ(ledger.activeFor(survivor, at.addDays(10)), std::nullopt);
    EXPECT_EQ(ledger.historyFor(survivor).size(), 2u);
  });
}

}  // namespace
}  // namespace orvanta
