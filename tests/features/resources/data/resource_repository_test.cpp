/*
 * Tests the resource repository from the type rules and the reading of stored tokens up to
 * creation, updates, status changes, deletion, pictures and counts. Most tests create a resource
 * through the repository, then use raw SQL or seeding helpers to reach states that its own methods
 * refuse to produce, and finally check the outcome text, the stored row and the audit rows.
 * Permissions are changed in the database during a test, because the repository is expected to
 * read them at each write. Resource rates and activities are also checked against the pricing
 * options they come from.
 */
#include "features/resources/data/models/resource_model_mapper.h"

#include "features/resources/data/resources_test_fixture.h"

#include <QImage>

namespace orvanta {
namespace {

using testing::await;
using testing::outcome;

const QString kConflictDuringSession = QStringLiteral("CONFLICT: لا يمكن تغيير الحالة أثناء جلسة نشطة");
const QString kDenied = QStringLiteral("PERMISSION_DENIED: Permission denied");  // the administrator rule
// Given when the actor lacks the manage resources right. It differs from the administrator text,
// so a test can tell which of the two checks refused.
const QString kNoRight = QStringLiteral("PERMISSION_DENIED: ليس لديك صلاحية للقيام بهذا الإجراء");

TEST(ResourceTypeCategory, BelongsToItsOwnCategoryOrCustom) {
  struct Case {
    ResourceType type;
    ResourceCategory category;
    bool belongs;
  };
  // The custom category takes types that have a home elsewhere, such as billiard, but the custom
  // type fits no category except custom in these cases: the rule does not work in both directions.
  const Case cases[] = {
      {ResourceType::Vr, ResourceCategory::Gaming, true},        {ResourceType::Vr, ResourceCategory::Rooms, false},
      {ResourceType::Billiard, ResourceCategory::Custom, true},  {ResourceType::Custom, ResourceCategory::Tables, false},
      {ResourceType::Custom, ResourceCategory::Custom, true},    {ResourceType::VipRoom, ResourceCategory::Rooms, true},
      {ResourceType::Backgammon, ResourceCategory::Tables, true}, {ResourceType::Ps5, ResourceCategory::Tables, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resourceTypeBelongsTo(c.type, c.category), c.belongs)
        << resourceTypeName(c.type).toStdString() << " in " << resourceCategoryName(c.category).toStdString();
  }
}

TEST(ResourceModelMapper, ReadsStoredTokensLeniently) {
  ResourceModel row;
  row.type = QStringLiteral("PS4 Pro");
  row.status = QStringLiteral("MAINTENANCE");
  row.category = QStringLiteral("Tables");
  // Reading ignores letter case and knows some longer spellings, so PS4 Pro becomes ps4.
  EXPECT_EQ(ResourceModelMapper::toEntity(row).type, "ps4");
  EXPECT_EQ(ResourceModelMapper::toEntity(row).status, ResourceStatus::Maintenance);
  EXPECT_EQ(ResourceModelMapper::toEntity(row).category, ResourceCategory::Tables);
  row.type = QStringLiteral("ps5 slim edition");
  // The match is not made on the beginning of the text: this starts with ps5 but is not a known
  // spelling, so it falls back to custom.
  EXPECT_EQ(ResourceModelMapper::toEntity(row).type, "custom");
  row.type = QStringLiteral("pingpong");
  // The result is the canonical spelling with its capital P, not the stored text.
  EXPECT_EQ(ResourceModelMapper::toEntity(row).type, "pingPong");
}

class ResourceRepository : public testing::ResourcesTest {};

TEST_F(ResourceRepository, CreateChecksNamesTypesAndRatesAndAuditsInKeyOrder) {
  const Resource table = create({.name = QStringLiteral("  Table 1 "), .type = ResourceType::Billiard,
                                 .category = ResourceCategory::Tables, .actorUserId = clerk,
                                 .zone = QStringLiteral("  "), .hourlyRate = 1250});
  EXPECT_EQ(table.name, "Table 1");
  EXPECT_EQ(table.hourlyRate, 1250);
  // A zone of spaces is trimmed to nothing and stored as null, not as an empty text.
  EXPECT_EQ(table.zone, std::nullopt);
  EXPECT_EQ(table.status, ResourceStatus::Available);

  const auto rows = auditRows(table.id);
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].action, "create");
  EXPECT_EQ(rows[0].entityType, "resource");
  EXPECT_EQ(rows[0].userId, clerk);
  EXPECT_EQ(rows[0].oldValue, std::nullopt);
  // Compared as one text, so key order counts, and unset fields must appear as null instead of
  // being left out.
  EXPECT_EQ(rows[0].newValue,
            QStringLiteral("{\"name\":\"Table 1\",\"activity_id\":null,\"category\":\"tables\",\"type\":\"billiard\","
                           "\"zone\":null,\"pricing_plan_id\":null,\"image_path\":null,\"hourly_rate\":1250,"
                           "\"status\":\"available\",\"is_deleted\":false}"));

  struct Case {
    CreateResourceParams params;
    const char* expected;
  };
  // Each case breaks one rule. The first differs from the existing Table 1 only in letter case,
  // and VR under rooms fails although each value is valid by itself. A null expected text marks
  // the values that are too long, which share one message.
  const Case cases[] = {
      {{.name = QStringLiteral("table 1"), .type = ResourceType::Chess, .category = ResourceCategory::Tables},
       "VALIDATION_ERROR: اسم المورد مستخدم بالفعل"},
      {{.name = QStringLiteral("   "), .type = ResourceType::Chess, .category = ResourceCategory::Tables},
       "VALIDATION_ERROR: اسم المورد مطلوب"},
      {{.name = QStringLiteral("VR 1"), .type = ResourceType::Vr, .category = ResourceCategory::Rooms},
       "VALIDATION_ERROR: نوع المورد لا ينتمي إلى الفئة المحددة"},
      {{.name = QStringLiteral("VR 2"), .type = ResourceType::Vr, .category = ResourceCategory::Gaming,
        .hourlyRate = -1},
       "VALIDATION_ERROR: السعر بالساعة لا يمكن أن يكون سالبًا"},
      {{.name = QStringLiteral("VR 3"), .type = ResourceType::Vr, .category = ResourceCategory::Gaming,
        .actorUserId = QStringLiteral("")},
       "PERMISSION_DENIED: ليس لديك صلاحية للقيام بهذا الإجراء"},
      // Past the stored lengths: refused in Arabic, not with the storage's own text.
      {{.name = QString(304, QChar(u'ب')), .type = ResourceType::Chess, .category = ResourceCategory::Tables}, nullptr},
      {{.name = QStringLiteral("VR 4"), .type = ResourceType::Vr, .category = ResourceCategory::Gaming,
        .zone = QString(101, QChar(u'م'))},
       nullptr},
  };
  // The repository's own prefix followed by the general text for a refused value, so the storage
  // engine's wording must not show through.
  const QString refused = QStringLiteral("UNEXPECTED_ERROR: فشل حفظ المورد: ") + kRefusedValueMessage;
  for (Case c : cases) {
    // Cases that name no actor run as the administrator, so that a missing right cannot hide the
    // error they are meant to show.
    if (c.params.actorUserId.isNull()) c.params.actorUserId = admin;
    EXPECT_EQ(outcome(await(resources->createResource(c.params))), c.expected ? QString::fromUtf8(c.expected) : refused)
        << c.params.name.toStdString();
  }
  // None of the refused VR resources may have left a row behind.
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.resources().list("WHERE name LIKE 'VR%'", {}).size(); }), 0U);
  // A deleted resource frees its name; vr may stand under custom.
  ASSERT_TRUE(await(resources->softDeleteResource(table.id, admin)).isOk());
  create({.name = QStringLiteral("TABLE 1"), .type = ResourceType::Vr, .category = ResourceCategory::Custom});
}

TEST_F(ResourceRepository, EveryWriteNeedsManageResourcesReadAfresh) {
  const CreateResourceParams ps5{.name = QStringLiteral("PS5 A"), .type = ResourceType::Ps5,
                                 .category = ResourceCategory::Gaming, .actorUserId = plainClerk};
  // The plain clerk lacks the right, so creating, updating, changing status and deleting must all
  // give the same refusal.
  EXPECT_EQ(outcome(await(resources->createResource(ps5))), kNoRight);
  const Resource made = create({.name = QStringLiteral("PS5 B"), .type = ResourceType::Ps5,
                                .category = ResourceCategory::Gaming, .actorUserId = clerk});
  EXPECT_EQ(outcome(await(resources->updateResource({.id = made.id, .actorUserId = plainClerk,
                                                     .name = QStringLiteral("X")}))),
            kNoRight);
  EXPECT_EQ(outcome(await(resources->changeStatus(made.id, ResourceStatus::Maintenance, plainClerk))), kNoRight);
  EXPECT_EQ(outcome(await(resources->softDeleteResource(made.id, plainClerk))), kNoRight);
  // The right withdrawn now counts at once.
  sql("UPDATE user_permission_grants SET granted = 0 WHERE user_id = ?", {clerk});
  // The same clerk created this resource a moment ago, so a right remembered from that call would
  // wrongly let this through.
  EXPECT_EQ(outcome(await(resources->changeStatus(made.id, ResourceStatus::Reserved, clerk))), kNoRight);
  EXPECT_EQ(storedResource(made.id).status, "available");
  // The one row is the creation; refused writes are not audited.
  EXPECT_EQ(auditRows(made.id).size(), 1U);
  // Links need an administrator on top.
  const QString consoles = seedActivity(QStringLiteral("Consoles"));
  // The right is given back so that the refusal below can only come from the administrator rule.
  sql("UPDATE user_permission_grants SET granted = 1 WHERE user_id = ?", {clerk});
  EXPECT_EQ(outcome(await(resources->createResource({.name = QStringLiteral("PS5 C"), .type = ResourceType::Ps5,
                                                     .category = ResourceCategory::Gaming, .actorUserId = clerk,
                                                     .activityId = consoles}))),
            kDenied);
}

TEST_F(ResourceRepository, DefaultOptionGivesActivityLinkAndRate) {
  const QString consoles = seedActivity(QStringLiteral("Consoles"));
  const QString hourly = seedPlan(2000, consoles);
  const QString other = seedPlan(3000, consoles);
  const QString retired = seedPlan(1000, consoles, false);
  // The rate of 99 is ignored in favour of the option's 2000, and the activity is taken from the
  // option because none is given.
  const Resource ps = create({.name = QStringLiteral("PS 1"), .type = ResourceType::Ps5,
                              .category = ResourceCategory::Gaming, .pricingPlanId = hourly, .hourlyRate = 99});
  EXPECT_EQ(ps.activityId, consoles);
  EXPECT_EQ(ps.pricingPlanId, hourly);
  EXPECT_EQ(ps.hourlyRate, 2000);
  // The default option was linked by the creation itself, without a list of options.
  EXPECT_EQ(await(resources->getPricingOptions(ps.id)).value().size(), 1U);

  EXPECT_EQ(outcome(await(resources->createResource({.name = QStringLiteral("PS 2"), .type = ResourceType::Ps5,
                                                     .category = ResourceCategory::Gaming, .actorUserId = admin,
                                                     .pricingPlanId = retired}))),
            "VALIDATION_ERROR: لا يمكن تعيين خطة تعرفة غير نشطة");
  // A new default must be linked; with a new option set it moves with the links.
  EXPECT_EQ(outcome(await(resources->updateResource({.id = ps.id, .actorUserId = admin, .pricingPlanId = other}))),
            "VALIDATION_ERROR: الخيار الافتراضي يجب أن يكون ضمن الخيارات الصالحة");
  // The new default is accepted because the set sent with it contains it, and the resource's rate
  // moves from 2000 to 3000.
  const auto moved = await(resources->updateResource(
      {.id = ps.id, .actorUserId = admin, .pricingPlanId = other, .pricingPlanIds = std::vector{hourly, other}}));
  ASSERT_TRUE(moved.isOk()) << outcome(moved).toStdString();
  EXPECT_EQ(moved.value().hourlyRate, 3000);
  // An option's new rate reaches the resources whose default it is.
  ASSERT_TRUE(await(plans->updatePlan({.id = other, .actorUserId = admin, .hourlyRate = 3500})).isOk());
  // The rate is kept on the resource row itself, so a change to the option has to be written there
  // too: 3000 becomes 3500.
  EXPECT_EQ(storedResource(ps.id).hourlyRate, 3500);
  // Changing the activity needs a new option set.
  const QString billiards = seedActivity(QStringLiteral("Billiards"));
  // The linked options belong to the old activity, so the activity cannot change by itself.
  EXPECT_EQ(outcome(await(resources->updateResource({.id = ps.id, .actorUserId = admin, .activityId = billiards}))),
            "VALIDATION_ERROR: تغيير النشاط يتطلب استبدال خيارات التسعير معًا");
}

TEST_F(ResourceRepository, StatusMatrixUnderSessions) {
  const Resource r = create({.name = QStringLiteral("R"), .type = ResourceType::Xbox,
                             .category = ResourceCategory::Gaming, .actorUserId = clerk});
  // Refused even though no session is running: busy cannot be set by hand at all.
  EXPECT_EQ(outcome(await(resources->changeStatus(r.id, ResourceStatus::Busy, clerk))),
            "VALIDATION_ERROR: حالة مشغول تدار من خلال الجلسات فقط");

  // A paused session blocks status changes too, not just an active one.
  seedSession(r.id, QStringLiteral("paused"));
  // Written with SQL because changeStatus() refuses busy.
  sql("UPDATE resources SET status = 'busy' WHERE id = ?", {r.id});
  // Tried as the administrator, to show that no role gets past a running session.
  for (ResourceStatus target : {ResourceStatus::Available, ResourceStatus::Reserved, ResourceStatus::Maintenance,
                                ResourceStatus::Disabled}) {
    EXPECT_EQ(outcome(await(resources->changeStatus(r.id, target, admin))), kConflictDuringSession)
        << resourceStatusName(target).toStdString();
  }
  // Left busy with no running session: it can be set back.
  sql("UPDATE sessions SET status = 'completed' WHERE resource_id = ?", {r.id});
  // It is the running session that blocks the change, not the busy status, so once the session is
  // completed a clerk with the right may do this.
  ASSERT_TRUE(await(resources->changeStatus(r.id, ResourceStatus::Available, clerk)).isOk());

  ASSERT_TRUE(await(resources->changeStatus(r.id, ResourceStatus::Disabled, clerk, QStringLiteral("عطل"))).isOk());
  const auto rows = auditRows(r.id);
  EXPECT_EQ(rows.back().oldValue, "{\"status\":\"available\"}");
  // The note is added only to the new value, beside the status.
  EXPECT_EQ(rows.back().newValue, "{\"status\":\"disabled\",\"note\":\"عطل\"}");
  // Same status: no write, no row. Leaving disabled needs an administrator.
  ASSERT_TRUE(await(resources->changeStatus(r.id, ResourceStatus::Disabled, clerk)).isOk());
  EXPECT_EQ(auditRows(r.id).size(), rows.size());
  // The clerk holds the right to manage resources, and could disable the resource, but may not
  // bring it back.
  EXPECT_EQ(outcome(await(resources->changeStatus(r.id, ResourceStatus::Available, clerk))), kDenied);
  EXPECT_TRUE(await(resources->changeStatus(r.id, ResourceStatus::Maintenance, admin)).isOk());
}

TEST_F(ResourceRepository, DeleteRefusedByRunningSessionOrComingConfirmedReservation) {
  const QDateTime now = clock->now();
  struct Case {
    const char* status;
    qint64 offsetSeconds;
    bool refused;
  };
  // Only a confirmed reservation still to come blocks the delete. One hour ahead it refuses when
  // confirmed but not when pending, and a confirmed one from a day ago (86400 seconds) no longer
  // counts.
  const Case cases[] = {{"confirmed", 3600, true}, {"pending", 3600, false}, {"confirmed", -86400, false}};
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own room, so a reservation from an earlier case cannot affect the result.
    const Resource r = create({.name = QStringLiteral("Room %1").arg(++n), .type = ResourceType::VipRoom,
                               .category = ResourceCategory::Rooms});
    // Times are offsets from the fixture's clock, so the cases do not depend on the day the tests
    // run.
    seedReservation(r.id, QString::fromLatin1(c.status), now.addSecs(c.offsetSeconds));
    const auto result = await(resources->softDeleteResource(r.id, admin));
    EXPECT_EQ(result.isFailure(), c.refused) << c.status << " " << c.offsetSeconds;
  }
  const Resource busy = create({.name = QStringLiteral("Busy"), .type = ResourceType::Ps4,
                                .category = ResourceCategory::Gaming});
  // No reservation exists here, so the session alone causes the refusal.
  seedSession(busy.id, QStringLiteral("active"));
  EXPECT_EQ(outcome(await(resources->softDeleteResource(busy.id, admin))),
            "CONFLICT: لا يمكن حذف مورد مرتبط بجلسة أو حجز نشط");
}

TEST_F(ResourceRepository, PictureIsCopiedBeforeTheWriteAndKeptWhenItFails) {
  const QString picture = folder.path() + QStringLiteral("/ps.png");
  QImage image(40, 40, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  // A real image file is written first, since the creation below has to read it.
  ASSERT_TRUE(image.save(picture, "PNG"));
  const Resource r = create({.name = QStringLiteral("Pic"), .type = ResourceType::Ps5,
                             .category = ResourceCategory::Gaming, .imagePath = picture});
  ASSERT_TRUE(r.imagePath.has_value());
  // The resource stores a reference into the managed media, not the path that was passed in.
  EXPECT_TRUE(ManagedMediaStore::isManagedReferenceOf(ManagedMediaKind::resourceImage, *r.imagePath));
  // The stored reference given again copies nothing; a blank path removes the picture.
  EXPECT_EQ(await(resources->updateResource({.id = r.id, .actorUserId = admin, .imagePath = r.imagePath}))
                .value()
                .imagePath,
            r.imagePath);
  EXPECT_EQ(await(resources->updateResource({.id = r.id, .actorUserId = admin, .imagePath = QString()}))
                .value()
                .imagePath,
            std::nullopt);
  // The name differs from Pic only in letter case, so this creation fails although its picture is
  // readable.
  EXPECT_TRUE(await(resources->createResource({.name = QStringLiteral("pic"), .type = ResourceType::Ps5,
                                               .category = ResourceCategory::Gaming, .actorUserId = admin,
                                               .imagePath = picture}))
                  .isFailure());
}

TEST_F(ResourceRepository, StatusCountsTakeCanonicalTokensOnly) {
  for (int i = 0; i < 5; ++i) {
    create({.name = QStringLiteral("C%1").arg(i), .type = ResourceType::Chess, .category = ResourceCategory::Tables});
  }
  const auto all = await(resources->getResources()).value();
  // Both values need SQL: changeStatus() refuses busy, and the capitalised form is not a token it
  // would write.
  sql("UPDATE resources SET status = 'busy' WHERE id = ?", {all[3].id});
  sql("UPDATE resources SET status = 'Busy' WHERE id = ?", {all[4].id});
  const ResourceStatusCounts counts = await(resources->getStatusCounts()).value();
  // Of five resources three are still available and one is busy. The row with Busy is counted
  // nowhere, not even in the total, which is therefore 4.
  EXPECT_EQ(counts, (ResourceStatusCounts{3, 1, 0, 0, 0, 4}));
}

}  // namespace
}  // namespace orvanta
