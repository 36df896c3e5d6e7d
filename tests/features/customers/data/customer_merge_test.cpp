/*
 * Tests the two-step merge of one customer into another: a preview gathers the figures of both
 * families, then the merge takes that same preview back with a reason and a request id, and goes
 * through only while the preview still matches the stored data. The database cases seed customers,
 * bring rows into archived, merged or credit states with raw SQL, and then read back the failure,
 * the receipt, the customer rows and the audit row. The last test needs no database: it pins the
 * JSON of a preview, the same text the audit row keeps as its old value.
 */
#include "core/database/customer_identity_resolver.h"
#include "core/utils/ordered_json.h"

#include "../customers_fixture.h"

namespace orvanta {
namespace {

using testing::CustomersTest;
using testing::kCustomerDay;
using testing::newId;

class CustomerMerge : public CustomersTest {
 protected:
  // An empty actor stands for the administrator, so a preview by a blank user cannot be tested
  // through this helper.
  Result<CustomerMergePreview> preview(const QString& source, const QString& survivor, const QString& actor = {}) {
    return done(repository->previewMerge(actor.isEmpty() ? admin : actor, source, survivor));
  }
  // The two ids come out of the preview itself, so they can never disagree with it here. A case
  // about mismatched ids has to call the repository directly.
  Result<CustomerMergeReceipt> merge(const CustomerMergePreview& expected, const QString& requestId,
                                     const QString& reason = QStringLiteral("نفس الشخص")) {
    return done(repository->mergeCustomers(admin, expected, reason, requestId, expected.source.customerId,
                                           expected.survivor.customerId));
  }
  // The table name is joined into the text because SQL cannot bind a table name as a parameter.
  // The count covers the whole table, so expected numbers include whatever earlier steps of the
  // same test wrote.
  int64_t count(const char* table) {
    return sync([&](AppDatabase& d) {
      return d.selectOne(std::string("SELECT COUNT(*) FROM ") + table)->at(0).toInt();
    });
  }
};

TEST_F(CustomerMerge, RefusesItselfNonRootsNonAdministratorsAndOpenSessions) {
  const QString a = seedCustomer(QStringLiteral("أ"));
  const QString b = seedCustomer(QStringLiteral("ب"));
  const QString archived = seedCustomer(QStringLiteral("مؤرشف"));
  const QString merged = seedCustomer(QStringLiteral("مدمج"));
  // Two ways to be no root: one row is deleted without a link, the other is deleted and points to
  // b. Both must give the same failure.
  sql("UPDATE customers SET is_deleted = 1 WHERE id = ?", {archived});
  sql("UPDATE customers SET is_deleted = 1, merged_into_id = ? WHERE id = ?", {b, merged});
  // This member belongs to a, which stays a root itself and can still be merged.
  const QString member = seedCustomer(QStringLiteral("عضو"));
  sql("UPDATE customers SET is_deleted = 1, merged_into_id = ? WHERE id = ?", {a, member});

  EXPECT_EQ(preview(a, a).failure(), ValidationFailure(QStringLiteral("لا يمكن دمج العميل مع نفسه")));
  const Failure notRoot = ValidationFailure(QStringLiteral("اختر عميلين نشطين لم يتم دمجهما من قبل"),
                                            QStringLiteral("CUSTOMER_MERGE_ROOT_REQUIRED"));
  EXPECT_EQ(preview(archived, b).failure(), notRoot);
  EXPECT_EQ(preview(a, merged).failure(), notRoot);
  // An id without a row gets the same answer as an archived or merged customer.
  EXPECT_EQ(preview(newId(), b).failure(), notRoot);
  EXPECT_EQ(preview(a, b, employee).failure(), PermissionFailure(QStringLiteral("دمج العملاء متاح للمدير فقط")));

  // The session hangs on the member and not on a, so it is found only if the check covers the
  // whole family. It is added last to keep it out of the refusals above.
  addSession(member, "paused");
  EXPECT_EQ(preview(a, b).failure(), ValidationFailure(QStringLiteral("أغلق الجلسات النشطة أو المتوقفة قبل دمج العملاء"),
                                                       QStringLiteral("CUSTOMER_MERGE_OPEN_SESSION")));
}

TEST_F(CustomerMerge, RelinksTheWholeSourceFamilyAndStoresTheReceiptWithItsAuditRow) {
  // a was seen one day before and b five days before; the survivor must end up with the later
  // visit.
  const QString a = seedCustomer(QStringLiteral("أحمد"), QStringLiteral("0100"), kCustomerDay.addDays(-1));
  const QString a1 = seedCustomer(QStringLiteral("أحمد قديم"));
  const QString b = seedCustomer(QStringLiteral("أحمد محمد"), QStringLiteral("0122"), kCustomerDay.addDays(-5));
  const DateTime olderMerge = kCustomerDay.addDays(-30);
  // a1 joined a thirty days ago. That older date must outlive the new merge.
  sql("UPDATE customers SET is_deleted = 1, merged_into_id = ?, merged_at = ? WHERE id = ?", {a, olderMerge, a1});
  sql("UPDATE customers SET total_visits = 3, total_spent = 700, loyalty_points = 4 WHERE id = ?", {a});
  sql("UPDATE customers SET total_visits = 2, total_spent = 300, free_minutes_balance = 15, credit_enabled = 1, "
      "credit_limit = 5000 WHERE id = ?",
      {b});
  // Debt, points and package all sit on a1, so the source shows them only when figures are summed
  // over the family. The package leaves 120 - 20 = 100 minutes.
  addTransaction(a1, "sale", 1200, "on_account");
  addPoints(a1, 40);
  addPoints(b, 10);
  const QString package = addPackage(a1, 120);
  addPackageUsage(package, 20, 100);

  const auto shown = preview(a, b);
  ASSERT_TRUE(shown.isOk()) << shown.failure().toString().toStdString();
  const CustomerMergePreview& p = shown.value();
  // Family ids are expected in sorted order, not in the order of seeding, so the expected list is
  // sorted too.
  QStringList sourceFamily{a, a1};
  sourceFamily.sort();
  EXPECT_EQ(p.source.familyIds, sourceFamily);
  EXPECT_EQ(p.source.debtPiastres, 1200);
  EXPECT_EQ(p.source.points, 40);
  EXPECT_EQ(p.source.packageMinutes, 100);
  EXPECT_EQ(p.result.customerId, b);
  // Both sides add up: visits 3 + 2 = 5, spending 700 + 300 = 1000, points 40 + 10 = 50.
  EXPECT_EQ(p.result.visits, 5);
  EXPECT_EQ(p.result.spendPiastres, 1000);
  EXPECT_EQ(p.result.points, 50);
  EXPECT_EQ(p.result.creditLimitPiastres, 5000);
  // The debt of 1200 stays below the survivor's enabled limit of 5000, so nothing is warned about.
  EXPECT_TRUE(p.warnings.isEmpty());

  // Moves the clock so that the merge time differs from the time of the preview; the receipt must
  // carry the former.
  clock->advanceSeconds(60);
  const QString requestId = newId();
  const auto receipt = merge(p, requestId);
  ASSERT_TRUE(receipt.isOk()) << receipt.failure().toString().toStdString();
  const DateTime mergedAt = DateTime::fromQDateTime(clock->now()).toLocal();
  EXPECT_EQ(receipt.value().mergedAt, mergedAt);
  EXPECT_EQ(receipt.value().preview, p);
  EXPECT_EQ(receipt.value().survivorId, b);

  // The family stays flat: a1 pointed to a and must now point straight to b, not reach it through
  // a.
  for (const QString& id : {a, a1}) {
    EXPECT_TRUE(row(id).isDeleted);
    EXPECT_EQ(row(id).mergedIntoId, b);
  }
  EXPECT_EQ(row(a).mergedAt, mergedAt);
  EXPECT_EQ(row(a1).mergedAt, olderMerge);
  const CustomerModel survivor = row(b);
  EXPECT_EQ(survivor.totalVisits, 5);
  EXPECT_EQ(survivor.totalSpent, 1000);
  // This column holds the 4 set on a above and is separate from the 50 points of the preview,
  // which come from the added point entries.
  EXPECT_EQ(survivor.loyaltyPoints, 4);
  EXPECT_EQ(survivor.freeMinutesBalance, 15);
  EXPECT_EQ(survivor.lastVisitAt, kCustomerDay.addDays(-1));
  EXPECT_EQ(survivor.phone, QStringLiteral("0122"));
  EXPECT_EQ(survivor.updatedAt, mergedAt);
  QStringList everyone{a, a1, b};
  everyone.sort();
  // Asking for a merged-in member returns the whole family, its root included.
  EXPECT_EQ(sync([&](AppDatabase& d) { return CustomerIdentityResolver(d).familyOf(a1); }),
            (std::vector<QString>(everyone.begin(), everyone.end())));

  // There is no WHERE clause, so this relies on the merge having written the only audit row; the
  // count further down confirms it.
  const auto audit = sync([&](AppDatabase& d) {
    return d.selectOne("SELECT user_id, action, entity_type, entity_id, old_value, new_value, created_at FROM audit_logs");
  });
  ASSERT_TRUE(audit.has_value());
  EXPECT_EQ(audit->at(0).toText(), admin);
  EXPECT_EQ(audit->at(1).toText(), QStringLiteral("customer_merged"));
  EXPECT_EQ(audit->at(2).toText(), QStringLiteral("customer"));
  // The audit row is filed under the source; the survivor appears only inside the new value.
  EXPECT_EQ(audit->at(3).toText(), a);
  EXPECT_EQ(audit->at(4).toText(), p.toJsonText());
  EXPECT_EQ(audit->at(5).toText(), QStringLiteral("{\"request_id\":\"%1\",\"survivor_id\":\"%2\",\"reason\":\"نفس الشخص\"}")
                                       .arg(requestId, b));
  EXPECT_EQ(audit->at(6).toText(), mergedAt.toStorageText());

  // The same request again answers the stored receipt and writes nothing; another reason under
  // that id is a conflict, even though the customers are no roots any more.
  const auto replay = merge(p, QStringLiteral("  ") + requestId + QStringLiteral(" "), QStringLiteral(" نفس الشخص "));
  // Request id and reason are compared without their outer spaces. Taken literally, the padded id
  // would count as a new request and fail, since a is no longer a root.
  ASSERT_TRUE(replay.isOk());
  EXPECT_EQ(replay.value(), receipt.value());
  EXPECT_EQ(count("customer_merges"), 1);
  EXPECT_EQ(count("audit_logs"), 1);
  EXPECT_EQ(merge(p, requestId, QStringLiteral("سبب آخر")).failure(),
            ValidationFailure(QStringLiteral("معرف الطلب مستخدم لعملية دمج أخرى"),
                              QStringLiteral("CUSTOMER_MERGE_REQUEST_CONFLICT")));
  // A request id of nothing but spaces is refused under this code even though a reason is given.
  EXPECT_EQ(merge(p, QStringLiteral(" "), QStringLiteral("x")).failure().code(),
            QStringLiteral("CUSTOMER_MERGE_REASON_REQUIRED"));
}

TEST_F(CustomerMerge, AnyChangeSinceThePreviewMakesItStaleAndRollsNothingIn) {
  struct Case {
    const char* name;
    std::function<void(const QString& source, const QString& survivor)> change;
  };
  const std::vector<Case> cases = {
      {"survivor renamed", [&](const QString&, const QString& s) {
         // ASSERT_TRUE leaves only this lambda when it fails; the loop below would still go on to
         // the merge.
         ASSERT_TRUE(done(repository->edit(admin, s, QStringLiteral("اسم جديد"), std::nullopt, std::nullopt)).isOk());
       }},
      {"sale on account for the source", [&](const QString& src, const QString&) { addTransaction(src, "sale", 100, "on_account"); }},
      {"points for the survivor", [&](const QString&, const QString& s) { addPoints(s, 1); }},
      {"a new member of the source family", [&](const QString& src, const QString&) {
         // The new member brings no debt or points. What differs is the family itself, which held
         // one id in the preview and now holds two.
         const QString member = seedCustomer(QStringLiteral("عضو"));
         sql("UPDATE customers SET is_deleted = 1, merged_into_id = ? WHERE id = ?", {src, member});
       }},
  };
  for (const auto& c : cases) {
    const QString source = seedCustomer(QStringLiteral("مصدر"));
    const QString survivor = seedCustomer(QStringLiteral("باقٍ"));
    const auto shown = preview(source, survivor);
    ASSERT_TRUE(shown.isOk()) << c.name;
    // Keeps the change from sharing the instant of the preview.
    clock->advanceMs(5);
    c.change(source, survivor);
    EXPECT_EQ(merge(shown.value(), newId()).failure(),
              ValidationFailure(QStringLiteral("تغيرت بيانات العملاء. راجع معاينة الدمج مرة أخرى"),
                                QStringLiteral("CUSTOMER_MERGE_STALE_PREVIEW")))
        << c.name;
    EXPECT_FALSE(row(source).isDeleted) << c.name;
  }
  // Totals after all four cases. The rename went through the repository, so this also expects that
  // an edit writes no audit row.
  EXPECT_EQ(count("customer_merges"), 0);
  EXPECT_EQ(count("audit_logs"), 0);
}

TEST_F(CustomerMerge, WarningsAndPackageMinutesAtTheMomentOfThePreview) {
  const DateTime now = DateTime::fromQDateTime(clock->now()).toLocal();
  struct Case {
    bool creditEnabled;
    int64_t limit;
    int64_t debt;
    QStringList warnings;
  };
  const QString over = QStringLiteral("الدين المجمع يتجاوز حد الآجل للعميل الباقي");
  const QString off = QStringLiteral("الآجل غير مفعّل للعميل الباقي وسيظل الدين مستحقاً");
  // The order of the warnings counts. A debt equal to the limit is still within it, 101 against
  // 100 is not, and disabled credit is mentioned only when there is a debt.
  const std::vector<Case> cases = {
      {false, 0, 100, {over, off}},
      {true, 100, 100, {}},
      {true, 100, 101, {over}},
      {false, 500, 0, {}},
  };
  for (const auto& c : cases) {
    const QString source = seedCustomer(QStringLiteral("مصدر"));
    const QString survivor = seedCustomer(QStringLiteral("باقٍ"));
    sql("UPDATE customers SET credit_enabled = ?, credit_limit = ? WHERE id = ?", {c.creditEnabled, c.limit, survivor});
    // The debt lies on the source while the limit belongs to the survivor, so the warning has to
    // compare the combined debt.
    if (c.debt > 0) addTransaction(source, "sale", c.debt, "on_account");
    EXPECT_EQ(preview(source, survivor).value().warnings, c.warnings) << c.debt << " " << c.limit;
  }

  const QString source = seedCustomer(QStringLiteral("باقات"));
  const QString survivor = seedCustomer(QStringLiteral("باقٍ"));
  addPackage(source, 60, "active", now.addSeconds(-1));    // expired a moment ago: nothing
  addPackage(source, 45, "active", now.addSeconds(3600));  // later today: its minutes
  addPackage(source, 30, "refunded");                      // neither active nor used up: 0
  EXPECT_EQ(preview(source, survivor).value().source.packageMinutes, 45);
}

TEST(CustomerMergePreviewJson, KeepsTheKeyOrderAndReadsBackStrictly) {
  CustomerMergeFigures f;
  f.customerId = QStringLiteral("c1");
  f.name = QStringLiteral("منى");
  f.familyIds = {QStringLiteral("c0"), QStringLiteral("c1")};
  // A negative debt must keep its sign through the JSON.
  f.debtPiastres = -5;
  f.creditEnabled = true;
  f.updatedAt = DateTime::local(2026, 3, 14, 9, 5, 7, 120);
  CustomerMergePreview p{f, f, f, {QStringLiteral("تحذير")}};
  // With microseconds the time is written with six decimals, .120456; without them it stops at
  // three, .120.
  p.result.updatedAt = DateTime::local(2026, 3, 14, 9, 5, 7, 120, 456);

  const QString text = p.toJsonText();
  // Compared as text, since parsed JSON would not reveal a changed key order.
  EXPECT_TRUE(text.startsWith(QStringLiteral(
      "{\"source\":{\"customerId\":\"c1\",\"name\":\"منى\",\"familyIds\":[\"c0\",\"c1\"],\"debtPiastres\":-5,"
      "\"points\":0,\"packageMinutes\":0,\"visits\":0,\"spendPiastres\":0,\"playSeconds\":0,"
      "\"legacyLoyaltyPoints\":0,\"freeMinutes\":0,\"creditEnabled\":true,\"creditLimitPiastres\":0,"
      "\"updatedAt\":\"2026-03-14T09:05:07.120\",\"shopVisits\":0,\"shopSpendPiastres\":0},\"survivor\":")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\"updatedAt\":\"2026-03-14T09:05:07.120456\"")));
  EXPECT_TRUE(text.endsWith(QStringLiteral(",\"warnings\":[\"تحذير\"]}")));
  EXPECT_EQ(CustomerMergePreview::fromJsonText(text), p);

  // A preview stored before the shop's figures reads them as 0; a wrong type still fails.
  auto json = p.toJson();
  json["source"].erase("shopVisits");
  json["source"].erase("shopSpendPiastres");
  EXPECT_EQ(CustomerMergePreview::fromJson(json), p);
  // Only a missing shop figure is forgiven; one that is present must be a number.
  json["result"]["shopVisits"] = "3";
  EXPECT_THROW((void)CustomerMergePreview::fromJson(json), DataMappingError);
  // Each case starts from fresh JSON, so the damage of the case before cannot cause the exception.
  json = p.toJson();
  json["source"].erase("points");
  EXPECT_THROW((void)CustomerMergePreview::fromJson(json), DataMappingError);
  json = p.toJson();
  // A number is not taken for a boolean, not even 1.
  json["survivor"]["creditEnabled"] = 1;
  EXPECT_THROW((void)CustomerMergePreview::fromJson(json), DataMappingError);
  json = p.toJson();
  json["result"]["visits"] = "3";
  EXPECT_THROW((void)CustomerMergePreview::fromJson(json), DataMappingError);
  json = p.toJson();
  json["result"]["updatedAt"] = "14/03/2026";
  EXPECT_THROW((void)CustomerMergePreview::fromJson(json), DataMappingError);
  json = p.toJson();
  // The list is required even though it may be empty.
  json.erase("warnings");
  EXPECT_THROW((void)CustomerMergePreview::fromJson(json), DataMappingError);
}

}  // namespace
}  // namespace orvanta
