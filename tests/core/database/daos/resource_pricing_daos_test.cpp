/*
 * Tests the rules that tie a resource to its activity, its linked pricing plans, its default plan
 * and its hourly rate. Links are made through setActivityOptions, and changes are then tried
 * through the resource and plan DAOs. A refusal is turned into text by outcomeOf and compared with
 * the expected validation message, after which stored rows are often read back to see what was
 * written. Raw SQL sets up states that these DAO calls refuse or do not offer. The last tests
 * cover status counts and the order in which resources are listed.
 */
#include "core/database/daos/activities_dao.h"
#include "core/database/daos/pricing_plans_dao.h"
#include "core/database/daos/resource_pricing_options_dao.h"
#include "core/database/daos/resources_dao.h"

#include "support/dao_fixture.h"

namespace orvanta {
namespace {

using testing::newId;
using testing::outcomeOf;
using testing::validation;

// The tests compare these texts with the messages of the DAOs, so a change of wording has to be
// made on both sides. This one says that changing the activity requires replacing the pricing
// options along with it.
constexpr const char* kActivityChange = "تغيير النشاط يتطلب استبدال خيارات التسعير معًا";
// Says that the pricing option does not match the activity of the resource.
constexpr const char* kPlanActivityMismatch = "خيار التسعير لا يطابق نشاط المورد";
// Says that the default option must be among the valid options.
constexpr const char* kDefaultNotLinked = "الخيار الافتراضي يجب أن يكون ضمن الخيارات الصالحة";
// Says that the resource's rate must match that of the default pricing option.
constexpr const char* kRateMismatch = "سعر المورد يجب أن يطابق خيار التسعير الافتراضي";

class ResourcePricing : public testing::DaoTest {
 protected:
  // Fresh files seed the built-in activities, whose names are unique among active ones.
  QString seedActivity(const QString& name, bool archived = false) {
    // Adds a space and eight characters of a fresh id to the name. The call is qualified because
    // this method hides the one in DaoTest and would otherwise call itself.
    return DaoTest::seedActivity(name + QLatin1Char(' ') + newId().left(8), archived);
  }

  // Looks the row up by id alone and dereferences the result, so the id must exist. The same holds
  // for plan() below.
  ResourceModel resource(const QString& id) {
    return *sync([&](AppDatabase& d) { return d.resources().lookup("WHERE id = ?", {id}); });
  }
  PricingPlanModel plan(const QString& id) {
    return *sync([&](AppDatabase& d) { return d.pricingPlans().lookup("WHERE id = ?", {id}); });
  }
  // Returns the ids sorted, since their order is not under test. An expected list with more than
  // one id has to be sorted before it is compared.
  std::vector<QString> linkedPlans(const QString& resourceId) {
    return sync([&](AppDatabase& d) {
      std::vector<QString> ids;
      for (const auto& link : d.resourcePricingOptionsDao().getForResource(resourceId)) ids.push_back(link.pricingPlanId);
      std::sort(ids.begin(), ids.end());
      return ids;
    });
  }

  // Replaces the links of the resource; an empty `defaultPlan` means that it gets no default. A
  // refusal leaves as an exception, which the caller catches through outcomeOf.
  void setOptions(const QString& resourceId, const QString& activityId, const std::vector<QString>& plans,
                  const std::optional<QString>& defaultPlan) {
    sync([&](AppDatabase& d) {
      d.resourcePricingOptionsDao().setActivityOptions(resourceId, activityId, plans, defaultPlan);
    });
  }

  // Returns an empty string if nothing was thrown. The bool of updateResource is dropped, so an
  // update that found no row reads the same as one that was accepted.
  QString updateOutcome(const ResourcesCompanion& row) {
    return outcomeOf([&] { sync([&](AppDatabase& d) { d.resourcesDao().updateResource(row); }); });
  }
};

// Applies one change at a time to a resource with two linked plans. Accepted changes give an empty
// outcome; refused ones give the message and must leave the row as it was.
TEST_F(ResourcePricing, UpdateResourceChecksALinkedResourcesPricingAndWritesNothingWhenRefused) {
  const QString billiards = seedActivity(QStringLiteral("بلياردو"));
  const QString consoles = seedActivity(QStringLiteral("بلايستيشن"));
  const QString hourly = seedPlan(4000, billiards);
  const QString vip = seedPlan(6000, billiards);
  // Has the same activity and rate as the default plan, so the missing link is the one thing that
  // can get it refused below.
  const QString unlinked = seedPlan(4000, billiards);
  const QString r = seedResource();
  setOptions(r, billiards, {hourly, vip}, hourly);
  const ResourceModel stored = resource(r);
  // seedResource was given no rate here; the 4000 comes from the default plan, copied when the
  // options were set.
  ASSERT_EQ(stored.hourlyRate, 4000);

  struct Case {
    const char* name;
    std::function<void(ResourcesCompanion&)> change;
    QString expected;  // empty: accepted
  };
  // An unset Value and an empty optional mean different things: `Value<std::optional<QString>>()`
  // leaves the column out and the stored activity stands, while `std::optional<QString>()` asks
  // for null and is refused as a change of activity.
  const std::vector<Case> cases = {
      {"a status change alone", [](auto& c) { c.status = QStringLiteral("busy"); }, {}},
      {"no activity column keeps the stored activity", [](auto& c) { c.activityId = Value<std::optional<QString>>(); }, {}},
      {"another default plan with its rate",
       [&](auto& c) {
         // The default plan and the rate have to move together: the vip plan costs 6000, so
         // keeping the stored 4000 would be a rate mismatch.
         c.pricingPlanId = std::optional<QString>(vip);
         c.hourlyRate = 6000;
       },
       {}},
      {"a null activity", [](auto& c) { c.activityId = std::optional<QString>(); }, validation(kActivityChange)},
      {"another activity", [&](auto& c) { c.activityId = std::optional<QString>(consoles); }, validation(kActivityChange)},
      {"a default plan that is not linked",
       [&](auto& c) { c.pricingPlanId = std::optional<QString>(unlinked); },
       validation(kDefaultNotLinked)},
      {"a rate other than the default plan's", [](auto& c) { c.hourlyRate = 4500; }, validation(kRateMismatch)},
      {"no default plan and a rate", [](auto& c) { c.pricingPlanId = std::optional<QString>(); }, validation(kRateMismatch)},
      {"no default plan and rate 0",
       [](auto& c) {
         // Without a default plan the one rate accepted is 0; the case before this keeps 4000 and
         // is refused.
         c.pricingPlanId = std::optional<QString>();
         c.hourlyRate = 0;
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the full stored row, so the case's own change is the sole difference.
    ResourcesCompanion row = stored.toCompanion();
    c.change(row);
    EXPECT_EQ(updateOutcome(row), c.expected);
    if (!c.expected.isEmpty()) {
      EXPECT_EQ(resource(r), stored);
    }
    // Written through the table and not the DAO, so that the pricing checks do not apply and the
    // next case starts from the same row even after an accepted change.
    sync([&](AppDatabase& d) { d.resources().replace(stored.toCompanion()); });  // back to the start
  }
}

TEST_F(ResourcePricing, UpdateResourceRefusesALinkedPlanOfAnotherActivity) {
  const QString billiards = seedActivity(QStringLiteral("بلياردو"));
  const QString consoles = seedActivity(QStringLiteral("بلايستيشن"));
  const QString p = seedPlan(4000, billiards);
  const QString r = seedResource();
  setOptions(r, billiards, {p}, p);
  // updatePricingPlan refuses to move a linked plan to another activity, so the mismatch is made
  // by SQL. The resource row is then sent back unchanged and is still refused.
  sql("UPDATE pricing_plans SET activity_id = ? WHERE id = ?", {consoles, p});
  EXPECT_EQ(updateOutcome(resource(r).toCompanion()), validation(kPlanActivityMismatch));
}

// The pricing checks start with the first link. This resource has none, so a rate of 999 passes
// beside a plan that costs 5000.
TEST_F(ResourcePricing, UpdateResourceLeavesResourcesWithoutLinksUnchecked) {
  const QString r = seedResource(1234);
  auto row = resource(r).toCompanion();
  row.hourlyRate = 999;
  row.pricingPlanId = std::optional<QString>(seedPlan(5000, std::nullopt));
  EXPECT_EQ(updateOutcome(row), QString());
  EXPECT_EQ(resource(r).hourlyRate, 999);
}

TEST_F(ResourcePricing, UpdateResourceOfAnUnknownOrDeletedResourceReportsFalse) {
  const QString r = seedResource();
  // Copied before the deletion, so the row is complete and its missing target is the one reason
  // for the result. Both a deleted and an unknown resource give false, without an exception.
  const auto row = resource(r).toCompanion();
  sync([&](AppDatabase& d) { d.resourcesDao().softDeleteResource(r); });
  EXPECT_FALSE(sync([&](AppDatabase& d) { return d.resourcesDao().updateResource(row); }));
  auto unknown = row;
  unknown.id = newId();
  EXPECT_FALSE(sync([&](AppDatabase& d) { return d.resourcesDao().updateResource(unknown); }));
}

TEST_F(ResourcePricing, AReplaceLackingARequiredColumnFailsBeforeWriting) {
  const QString r = seedResource(700);
  auto row = resource(r).toCompanion();
  // An unset value, not a zero. The update replaces the whole row, so a missing required column is
  // an error and does not mean "keep the stored rate".
  row.hourlyRate = Value<int64_t>();
  row.status = QStringLiteral("busy");
  EXPECT_EQ(updateOutcome(row), QStringLiteral("InvalidDataException"));
  // The changed status was part of the same row, so finding the old one shows that no part of it
  // was written.
  EXPECT_EQ(resource(r).status, "available");
}

// Both resources link both plans but differ in their default, which shows that a new rate reaches
// a resource through its default plan and not through a mere link.
TEST_F(ResourcePricing, APlanRateChangeCarriesOverToItsResourcesSoTheyStayUpdatable) {
  const QString billiards = seedActivity(QStringLiteral("بلياردو"));
  const QString hourly = seedPlan(4000, billiards);
  const QString vip = seedPlan(6000, billiards);
  const QString onHourly = seedResource();
  const QString onVip = seedResource();
  setOptions(onHourly, billiards, {hourly, vip}, hourly);
  setOptions(onVip, billiards, {hourly, vip}, vip);
  // Marks the resources as synced, so that a cleared synced_at afterwards shows which of them the
  // plan update has touched.
  sql("UPDATE resources SET synced_at = ?", {DateTime::now()});

  auto planRow = plan(hourly).toCompanion();
  planRow.hourlyRate = 5000;
  ASSERT_TRUE(sync([&](AppDatabase& d) { return d.pricingPlansDao().updatePricingPlan(planRow); }));

  EXPECT_EQ(resource(onHourly).hourlyRate, 5000);
  // The resource whose rate changed loses its sync mark, while the one on the vip plan keeps both
  // its rate and its mark.
  EXPECT_FALSE(resource(onHourly).syncedAt.has_value());
  EXPECT_EQ(resource(onVip).hourlyRate, 6000);
  EXPECT_TRUE(resource(onVip).syncedAt.has_value());
  // Had the resource stayed at 4000 while its plan went to 5000, this status change would be
  // refused as a rate mismatch, as the next test shows.
  auto statusChange = resource(onHourly).toCompanion();
  statusChange.status = QStringLiteral("busy");
  EXPECT_EQ(updateOutcome(statusChange), QString());
  EXPECT_EQ(resource(onHourly).status, "busy");
}

TEST_F(ResourcePricing, ARateChangedBehindThePlansBackBlocksEveryResourceUpdate) {
  const QString billiards = seedActivity(QStringLiteral("بلياردو"));
  const QString p = seedPlan(4000, billiards);
  const QString r = seedResource();
  setOptions(r, billiards, {p}, p);
  // Bypasses updatePricingPlan, so the new rate is not carried over: the plan says 4400 and the
  // resource still 4000. The rate is checked on each update of a linked resource, even one that
  // changes just the status.
  sql("UPDATE pricing_plans SET hourly_rate = 4400 WHERE id = ?", {p});
  auto statusChange = resource(r).toCompanion();
  statusChange.status = QStringLiteral("busy");
  EXPECT_EQ(updateOutcome(statusChange), validation(kRateMismatch));
}

TEST_F(ResourcePricing, APlansActivityChangesOnlyWhileNoResourceLinksIt) {
  const QString billiards = seedActivity(QStringLiteral("بلياردو"));
  const QString consoles = seedActivity(QStringLiteral("بلايستيشن"));
  const QString free = seedPlan(4000, billiards);
  const QString linked = seedPlan(4000, billiards);
  // Linked without being the default, which shows that the link alone is enough to hold the plan
  // to its activity.
  setOptions(seedResource(), billiards, {linked}, std::nullopt);

  auto moveFree = plan(free).toCompanion();
  moveFree.activityId = std::optional<QString>(consoles);
  EXPECT_TRUE(sync([&](AppDatabase& d) { return d.pricingPlansDao().updatePricingPlan(moveFree); }));
  EXPECT_EQ(plan(free).activityId, consoles);

  auto moveLinked = plan(linked).toCompanion();
  moveLinked.activityId = std::optional<QString>(consoles);
  // The message says that the activity of a pricing option linked to a resource cannot be changed.
  EXPECT_EQ(outcomeOf([&] { sync([&](AppDatabase& d) { d.pricingPlansDao().updatePricingPlan(moveLinked); }); }),
            validation("لا يمكن تغيير نشاط خيار تسعير مرتبط بمورد"));
  EXPECT_EQ(plan(linked).activityId, billiards);

  auto renameOnly = plan(linked).toCompanion();
  // Leaving the activity out keeps the stored one, so a linked plan can still be renamed.
  renameOnly.activityId = Value<std::optional<QString>>();
  renameOnly.name = QStringLiteral("ساعة");
  EXPECT_TRUE(sync([&](AppDatabase& d) { return d.pricingPlansDao().updatePricingPlan(renameOnly); }));
  EXPECT_EQ(plan(linked).activityId, billiards);
  EXPECT_EQ(plan(linked).name, "ساعة");
}

// Retiring clears the plan's active flag and keeps the row, so reading by id still works while the
// lists of active and selectable plans skip it.
TEST_F(ResourcePricing, ARetiredPlanStaysReadableButIsNoLongerListedOrSelectable) {
  const QString billiards = seedActivity(QStringLiteral("بلياردو"));
  const QString kept = seedPlan(4000, billiards);
  const QString retired = seedPlan(5000, billiards);
  const QString r = seedResource();
  // Both plans are linked, so the retired one later drops out of the selectable list because it is
  // inactive and not for lack of a link.
  setOptions(r, billiards, {kept, retired}, kept);
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.pricingPlansDao().softDeletePricingPlan(retired); }), 1);

  const auto read = sync([&](AppDatabase& d) { return d.pricingPlansDao().getPricingPlanById(retired); });
  ASSERT_TRUE(read.has_value());
  EXPECT_FALSE(read->isActive);
  const auto active = sync([&](AppDatabase& d) { return d.pricingPlansDao().getActivePricingPlans(); });
  ASSERT_EQ(active.size(), 1U);
  EXPECT_EQ(active[0].id, kept);
  const auto selectable = sync([&](AppDatabase& d) { return d.resourcePricingOptionsDao().getSelectablePlans(r); });
  ASSERT_EQ(selectable.size(), 1U);
  EXPECT_EQ(selectable[0].id, kept);

  // Archiving the activity empties the selectable list although the kept plan is still active and
  // linked. The activity itself remains readable by id.
  sql("UPDATE activities SET is_archived = 1 WHERE id = ?", {billiards});
  EXPECT_TRUE(sync([&](AppDatabase& d) { return d.resourcePricingOptionsDao().getSelectablePlans(r); }).empty());
  EXPECT_TRUE(sync([&](AppDatabase& d) { return d.activitiesDao().getById(billiards); }).has_value());
  for (const auto& listed : sync([&](AppDatabase& d) { return d.activitiesDao().getActiveActivities(); })) {
    EXPECT_NE(listed.id, billiards);
  }
}

// Each case breaks the input in one way or more and expects the message of the check that comes
// first. The resource starts with one valid link, so a partial write would show in its row or its
// links.
TEST_F(ResourcePricing, SetActivityOptionsRefusesBadInputBeforeWritingAnything) {
  const QString billiards = seedActivity(QStringLiteral("بلياردو"));
  const QString consoles = seedActivity(QStringLiteral("بلايستيشن"));
  const QString archived = seedActivity(QStringLiteral("قديم"), true);
  const QString p = seedPlan(4000, billiards);
  const QString inactive = seedPlan(4000, billiards, false);
  // Active but tied to the other activity. It serves both as a plan that does not match and as a
  // default missing from the given list.
  const QString otherActivity = seedPlan(4000, consoles);
  const QString r = seedResource();
  setOptions(r, billiards, {p}, p);
  const QString deleted = seedResource();
  sync([&](AppDatabase& d) { d.resourcesDao().softDeleteResource(deleted); });
  const ResourceModel before = resource(r);

  struct Case {
    const char* name;
    QString resourceId;
    QString activityId;
    std::vector<QString> plans;
    std::optional<QString> defaultPlan;
    const char* message;
  };
  // The first case is wrong twice, with a deleted resource and an archived activity, and expects
  // the message about the resource: that check comes before the one on the activity. In the
  // inactive plan case one bad plan beside a good one refuses the whole list.
  const std::vector<Case> cases = {
      {"deleted resource, archived activity", deleted, archived, {p}, p, "المورد غير موجود"},
      {"unknown resource", newId(), billiards, {p}, p, "المورد غير موجود"},
      {"archived activity", r, archived, {p}, p, "اختر نشاطًا نشطًا للمورد"},
      {"unknown activity", r, newId(), {p}, p, "اختر نشاطًا نشطًا للمورد"},
      {"no plans", r, billiards, {}, std::nullopt, "اختر خيار تسعير واحدًا على الأقل"},
      {"default not among the plans", r, billiards, {p}, otherActivity, kDefaultNotLinked},
      {"inactive plan", r, billiards, {p, inactive}, p, "خيار التسعير غير نشط أو لا يطابق نشاط المورد"},
      {"plan of another activity", r, billiards, {otherActivity}, std::nullopt,
       "خيار التسعير غير نشط أو لا يطابق نشاط المورد"},
      {"unknown plan", r, billiards, {newId()}, std::nullopt, "خيار التسعير غير نشط أو لا يطابق نشاط المورد"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcomeOf([&] { setOptions(c.resourceId, c.activityId, c.plans, c.defaultPlan); }),
              validation(c.message));
    // Compares the resource row and then its links, since setActivityOptions writes both.
    EXPECT_EQ(resource(r), before);
    EXPECT_EQ(linkedPlans(r), std::vector<QString>{p});
  }
}

TEST_F(ResourcePricing, SetActivityOptionsReplacesLinksDefaultAndRate) {
  const QString billiards = seedActivity(QStringLiteral("بلياردو"));
  const QString consoles = seedActivity(QStringLiteral("بلايستيشن"));
  const QString oldPlan = seedPlan(3000, billiards);
  const QString a = seedPlan(4000, consoles);
  const QString b = seedPlan(7000, consoles);
  const QString r = seedResource();
  setOptions(r, billiards, {oldPlan}, oldPlan);
  sql("UPDATE resources SET synced_at = ?", {DateTime::now()});

  // Moves the resource to another activity together with new plans, a change that updateResource
  // refuses on its own. Plan `b` is given twice and must end up as one link.
  setOptions(r, consoles, {b, a, b}, b);
  std::vector<QString> expected{a, b};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(linkedPlans(r), expected);
  ResourceModel row = resource(r);
  EXPECT_EQ(row.activityId, consoles);
  EXPECT_EQ(row.pricingPlanId, b);
  // The rate follows the new default `b`, from 3000 to 7000, and the sync mark is cleared again.
  EXPECT_EQ(row.hourlyRate, 7000);
  EXPECT_FALSE(row.syncedAt.has_value());

  // With no default plan the rate drops to 0 and the default is emptied, though `a` stays linked.
  setOptions(r, consoles, {a}, std::nullopt);
  row = resource(r);
  EXPECT_EQ(row.hourlyRate, 0);
  EXPECT_FALSE(row.pricingPlanId.has_value());
  EXPECT_EQ(linkedPlans(r), std::vector<QString>{a});
}

TEST_F(ResourcePricing, OptionsSetInsideACallersTransactionThatRollsBackLeaveNoTrace) {
  const QString billiards = seedActivity(QStringLiteral("بلياردو"));
  const QString p = seedPlan(4000, billiards);
  // Starts at 100, so that a rate of 4000 left behind by the plan would be noticed.
  const QString r = seedResource(100);
  EXPECT_THROW(sync([&](AppDatabase& d) {
                 d.transaction([&] {
                   // Runs inside the caller's transaction, so the exception thrown after it must
                   // undo the links and the copied rate together.
                   d.resourcePricingOptionsDao().setActivityOptions(r, billiards, {p}, p);
                   throw std::runtime_error("caller fails later");
                 });
               }),
               std::runtime_error);
  EXPECT_TRUE(linkedPlans(r).empty());
  EXPECT_EQ(resource(r).hourlyRate, 100);
}

TEST_F(ResourcePricing, StatusCountsCoverOnlyResourcesThatAreNotDeleted) {
  const QString a = seedResource();
  const QString b = seedResource();
  const QString c = seedResource();
  // Leaves two resources available and one busy, the counts expected below.
  sql("UPDATE resources SET status = 'busy' WHERE id = ?", {c});
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.resourcesDao().getStatusCounts(); }),
            (std::map<QString, int64_t>{{"available", 2}, {"busy", 1}}));
  // With everything deleted the result is an empty map, not statuses with a count of 0.
  for (const QString& id : {a, b, c}) sync([&](AppDatabase& d) { d.resourcesDao().softDeleteResource(id); });
  EXPECT_TRUE(sync([&](AppDatabase& d) { return d.resourcesDao().getStatusCounts(); }).empty());
  EXPECT_TRUE(sync([&](AppDatabase& d) { return d.resourcesDao().getAllResources(); }).empty());
}

// Left to the engine, the rows would come in the order of the partial index on folded names: the
// names as text, "جهاز 10" before "جهاز 2".
TEST_F(ResourcePricing, ResourcesListInNaturalNameOrder) {
  // Inserted out of order on purpose. One name uses the Arabic-Indic digit ٣, which must count as
  // the number 3 and so fall between 2 and 10.
  for (const char* name : {"جهاز 19", "جهاز 2", "غرفة 1", "جهاز 10", "جهاز ٣", "جهاز 1"}) {
    sync([&](AppDatabase& d) {
      d.resourcesDao().insertResource(ResourcesCompanion::insert(newId(), QString::fromUtf8(name), QStringLiteral("playstation"),
                                                                 QStringLiteral("available"), 0, DateTime::now(),
                                                                 DateTime::now()));
    });
  }
  const std::vector<ResourceModel> rows = sync([](AppDatabase& d) { return d.resourcesDao().getAllResources(); });
  QStringList names;
  for (const ResourceModel& r : rows) names << r.name;
  // Numbers inside the names compare by value, giving 1, 2, 3, 10, 19 for the names that start
  // alike; the name with another first word comes after them despite its 1.
  EXPECT_EQ(names, (QStringList{"جهاز 1", "جهاز 2", "جهاز ٣", "جهاز 10", "جهاز 19", "غرفة 1"}));
}

}  // namespace
}  // namespace orvanta
