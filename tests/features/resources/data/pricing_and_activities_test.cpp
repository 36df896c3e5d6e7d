/*
 * Checks the rules for pricing options and activities: which values are valid, who may write them,
 * and what each write leaves in the audit log. The value rules are tested on the plain function,
 * the rest through the repositories of the resources fixture. Calls are awaited and turned by
 * outcome() into one string, empty on success and otherwise the error code and message, so a
 * refusal is compared with a single text. Audit rows are then read by entity id, and their order
 * follows the order of the successful calls.
 */
#include "features/resources/data/resources_test_fixture.h"
#include "support/actor_table.h"

namespace orvanta {
namespace {

using testing::await;
using testing::outcome;

// Each billing mode has one message for all its number errors, so these two texts also tell which
// mode's rules were applied.
constexpr const char* kHourlyInvalid = "VALIDATION_ERROR: قيم خطة التعرفة غير صالحة";
constexpr const char* kFixedInvalid = "VALIDATION_ERROR: السعر الثابت مطلوب ويجب أن يكون أكبر من صفر";

TEST(PricingPlanValues, MessagesDependOnTheBillingMode) {
  struct Case {
    PricingBillingMode mode;
    std::optional<int64_t> fixedPrice;
    int64_t rate, minimum, rounding;
    QString name;
    const char* expected;  // nullptr: valid
  };
  const auto H = PricingBillingMode::Hourly;
  const auto F = PricingBillingMode::Fixed;
  // Hourly billing refuses a fixed price, even beside a good rate of 2000. Fixed billing needs a
  // price above zero, and 1500 still fails with a rounding of 0 or a minimum of -5, under the same
  // message about the price. A blank name has its own message.
  const Case cases[] = {
      {H, std::nullopt, 2000, 0, 1, "ساعة", nullptr},
      {H, 500, 2000, 0, 1, "ساعة", "قيم خطة التعرفة غير صالحة"},
      {H, std::nullopt, -1, 0, 1, "ساعة", "قيم خطة التعرفة غير صالحة"},
      {H, std::nullopt, 0, 0, 0, "ساعة", "قيم خطة التعرفة غير صالحة"},
      {F, 0, 0, 0, 1, "ثابت", "السعر الثابت مطلوب ويجب أن يكون أكبر من صفر"},
      {F, 1500, 0, 0, 0, "ثابت", "السعر الثابت مطلوب ويجب أن يكون أكبر من صفر"},
      {F, 1500, 0, -5, 1, "ثابت", "السعر الثابت مطلوب ويجب أن يكون أكبر من صفر"},
      {F, 1500, 0, 0, 1, "ثابت", nullptr},
      {F, 1500, 0, 0, 1, "  ", "اسم خطة التعرفة مطلوب"},
  };
  for (const Case& c : cases) {
    const auto failure = validatePricingPlanValues(c.mode, c.fixedPrice, c.rate, c.minimum, c.name, c.rounding);
    // A valid case gives no failure, which is compared as an empty message; message() carries no
    // error code, unlike outcome().
    EXPECT_EQ(failure ? failure->message() : QString(), c.expected ? QString::fromUtf8(c.expected) : QString());
  }
  // Tokens are matched by letter case, and one that is not recognised falls back to hourly instead
  // of failing.
  EXPECT_EQ(pricingBillingModeFromToken(u"FIXED"), PricingBillingMode::Hourly);
}

class PricingPlans : public testing::ResourcesTest {};

// Options and activities are an administrator's, who must also hold the right the pricing screen
// shows them by (managePricing for options, manageResources for activities), read with the
// account's own overrides at the write; a refusal writes nothing.
TEST_F(PricingPlans, OptionsAndActivitiesNeedAnAdministratorHoldingTheirRightNow) {
  const QString consoles = seedActivity(QStringLiteral("Consoles"));
  // The table name is joined into the text because SQL cannot bind an identifier as an argument.
  const auto rows = [&](const char* table) {
    return sync([&](AppDatabase& d) { return d.selectOne(std::string("SELECT COUNT(*) FROM ") + table)->at(0).toInt(); });
  };
  const struct {
    const char* name;
    Permission right;
    const char* table;
    // The row number goes into the name so that an earlier actor's successful write cannot make a
    // later one fail as a duplicate.
    std::function<QString(const QString& actor, int row)> write;
  } writes[] = {
      {"a new option", Permission::managePricing, "pricing_plans",
       [&](const QString& actor, int row) {
         return outcome(await(plans->createPlan({.name = QStringLiteral("ساعة %1").arg(row), .hourlyRate = 2000,
                                                 .actorUserId = actor, .activityId = consoles})));
       }},
      {"a new activity", Permission::manageResources, "activities",
       [&](const QString& actor, int row) {
         return outcome(await(activities->createActivity(QStringLiteral("نشاط %1").arg(row), actor)));
       }},
  };
  for (const auto& write : writes) {
    // Actors are seeded anew for each write because the two writes depend on different rights.
    const testing::ActorTable actors = testing::seedActors(*db, write.right);
    for (size_t row = 0; row < actors.rows.size(); ++row) {
      const testing::Actor& actor = actors.rows[row];
      SCOPED_TRACE(std::string(write.name) + ", " + actor.name);
      // Counted again before each write, since the permitted actors add rows as the loop runs.
      const int64_t stored = rows(write.table);
      const int64_t audits = rows("audit_logs");
      const QString got = write.write(actor.id, static_cast<int>(row));
      // Holding the right without being an administrator is refused, and so is the reverse.
      if (actor.holdsRight && actor.isAdmin) {
        EXPECT_EQ(got, QString());
        EXPECT_EQ(rows(write.table), stored + 1);
        EXPECT_EQ(rows("audit_logs"), audits + 1);
      } else {
        EXPECT_TRUE(got.startsWith(QStringLiteral("PERMISSION_DENIED"))) << got.toStdString();
        EXPECT_EQ(rows(write.table), stored);
        EXPECT_EQ(rows("audit_logs"), audits);
      }
    }
  }
}

TEST_F(PricingPlans, CreateUpdateDeleteWithAdministratorAndActivityRules) {
  const QString consoles = seedActivity(QStringLiteral("Consoles"));
  const QString archived = seedActivity(QStringLiteral("Old"), true);
  EXPECT_EQ(outcome(await(plans->createPlan({.name = QStringLiteral("ساعة"), .hourlyRate = 2000,
                                             .actorUserId = clerk, .activityId = consoles}))),
            "PERMISSION_DENIED: Permission denied");
  // The actor is an administrator here, so the refusal comes from the archived activity alone.
  EXPECT_EQ(outcome(await(plans->createPlan({.name = QStringLiteral("ساعة"), .hourlyRate = 2000,
                                             .actorUserId = admin, .activityId = archived}))),
            "VALIDATION_ERROR: اختر نشاطًا نشطًا لخيار التسعير");
  // No billing mode is given, and the hourly message shows that hourly is the default.
  EXPECT_EQ(outcome(await(plans->createPlan({.name = QStringLiteral("ساعة"), .hourlyRate = 2000, .actorUserId = admin,
                                             .fixedPrice = 500, .activityId = consoles}))),
            kHourlyInvalid);
  const auto made = await(plans->createPlan({.name = QStringLiteral(" ساعة "), .hourlyRate = 2000,
                                             .actorUserId = admin, .billingMode = PricingBillingMode::Fixed,
                                             .fixedPrice = 1500, .activityId = consoles}));
  ASSERT_TRUE(made.isOk()) << outcome(made).toStdString();
  const PricingPlan plan = made.value();
  EXPECT_EQ(plan.name, "ساعة");

  // Switching to hourly clears the fixed price; back to fixed without a price fails.
  const auto hourly = await(plans->updatePlan({.id = plan.id, .actorUserId = admin,
                                               .billingMode = PricingBillingMode::Hourly, .fixedPrice = 900}));
  ASSERT_TRUE(hourly.isOk());
  // The 900 sent along with the hourly mode is dropped, not refused as it is on creation.
  EXPECT_EQ(hourly.value().fixedPrice, std::nullopt);
  // The original 1500 was cleared by the switch to hourly, so there is no price to fall back on.
  EXPECT_EQ(outcome(await(plans->updatePlan(
                {.id = plan.id, .actorUserId = admin, .billingMode = PricingBillingMode::Fixed}))),
            kFixedInvalid);

  ASSERT_TRUE(await(plans->deletePlan(plan.id, admin)).isOk());
  // Deleting again succeeds and is audited again, which counts in the four rows below.
  ASSERT_TRUE(await(plans->deletePlan(plan.id, admin)).isOk());
  // Deleting only deactivates: the plan leaves the active list but stays in the full one. That
  // list has a single entry because the refused creations stored nothing.
  EXPECT_TRUE(await(plans->getPlans(true)).value().empty());
  ASSERT_EQ(await(plans->getPlans(false)).value().size(), 1U);
  EXPECT_FALSE(await(plans->getPlans(false)).value()[0].isActive);

  const auto rows = auditRows(plan.id);
  // One row for the creation, one for the switch to hourly and one for each of the two deletes;
  // the refused update leaves none.
  ASSERT_EQ(rows.size(), 4U);
  // The JSON is compared as text, so a change in key order breaks this as much as a changed value.
  EXPECT_EQ(*rows[0].newValue,
            QStringLiteral("{\"name\":\"ساعة\",\"activity_id\":\"%1\",\"hourly_rate\":2000,\"billing_mode\":\"fixed\","
                           "\"fixed_price\":1500,\"minimum_charge\":0,\"rounding_increment_minutes\":1,"
                           "\"is_active\":true,\"is_deleted\":false}")
                .arg(consoles));
  EXPECT_EQ(rows[2].action, "delete");
  EXPECT_EQ(*rows[2].newValue, "{\"hourly_rate\":2000,\"is_active\":false}");
  EXPECT_EQ(outcome(await(plans->updatePlan({.id = testing::newId(), .actorUserId = admin}))),
            "NOT_FOUND: خطة التعرفة غير موجودة");
}

class Activities : public testing::ResourcesTest {};

TEST_F(Activities, NamesAreTrimmedBoundedAndUniqueByLetterCaseAmongActiveOnes) {
  const auto made = await(activities->createActivity(QStringLiteral("  Snooker "), admin));
  ASSERT_TRUE(made.isOk()) << outcome(made).toStdString();
  EXPECT_EQ(made.value().name, "Snooker");
  struct Case {
    QString name;
    const char* expected;
  };
  // The name was stored trimmed as Snooker, so SNOOKER clashes with it. The limit is inclusive:
  // 100 letters pass and 101 fail, while three spaces trim to nothing and count as missing.
  const Case cases[] = {
      {QStringLiteral("SNOOKER"), "VALIDATION_ERROR: اسم النشاط مستخدم بالفعل"},
      {QStringLiteral("   "), "VALIDATION_ERROR: اسم النشاط مطلوب ولا يتجاوز 100 حرف"},
      {QString(101, QLatin1Char('a')), "VALIDATION_ERROR: اسم النشاط مطلوب ولا يتجاوز 100 حرف"},
      {QString(100, QLatin1Char('a')), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(await(activities->createActivity(c.name, admin))), QString::fromUtf8(c.expected));
  }
  EXPECT_EQ(outcome(await(activities->createActivity(QStringLiteral("Darts"), clerk))),
            "PERMISSION_DENIED: Permission denied");
  // Its own name in another case is fine; after archiving the name is free again.
  EXPECT_TRUE(await(activities->renameActivity(made.value().id, QStringLiteral("snooker"), admin)).isOk());
  EXPECT_TRUE(await(activities->archiveActivity(made.value().id, admin)).isOk());
  // Archiving twice succeeds, and the second call adds its own audit row.
  EXPECT_TRUE(await(activities->archiveActivity(made.value().id, admin)).isOk());
  EXPECT_TRUE(await(activities->createActivity(QStringLiteral("Snooker"), admin)).isOk());
  const auto rows = auditRows(made.value().id);
  // Creation, rename and two archive calls. The new Snooker has another id, so its row is not
  // among these.
  ASSERT_EQ(rows.size(), 4U);
  EXPECT_EQ(*rows[2].oldValue, "{\"name\":\"snooker\",\"is_archived\":false}");
  EXPECT_EQ(*rows[2].newValue, "{\"name\":\"snooker\",\"is_archived\":true}");
  EXPECT_EQ(outcome(await(activities->renameActivity(testing::newId(), QStringLiteral("x"), admin))),
            "NOT_FOUND: النشاط غير موجود");
  const auto active = await(activities->getActivities(true));
  // The list is not empty here: the 100-letter name and the second Snooker are both still active.
  for (const Activity& a : active.value()) EXPECT_FALSE(a.isArchived);
}

}  // namespace
}  // namespace orvanta
