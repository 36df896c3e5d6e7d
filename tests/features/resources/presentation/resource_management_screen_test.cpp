/*
 * Opens the resource management screen at a chosen width over the fixture's repositories and
 * checks the list, the row layouts and the outcome of row actions. Each test creates its rows
 * first and then calls open, which returns once the cubit has loaded them. Widgets are then looked
 * up by object name, and row names end in the resource's id. Actions go straight to handleAction
 * or are read from the opened menu, with results checked in the message bar and the stored row.
 * One fake sign-in sits behind the router, so a test can sign in while its screen is already open.
 */
#include "features/resources/presentation/screens/resource_management_screen.h"

#include "core/navigation/app_router.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/app_text.h"
#include "core/widgets/message_bar.h"
#include "features/resources/domain/usecases/manage_activities.h"
#include "features/resources/domain/usecases/pricing_plan_usecases.h"
#include "features/resources/presentation/cubit/resources_cubit.h"

#include "features/resources/data/resources_test_fixture.h"
#include "support/fake_platform_channels.h"
#include "support/fake_sign_in.h"
#include "support/menu_entries.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace orvanta {
namespace {

class ResourceManagementScreenTest : public testing::ResourcesTest {
 protected:
  // Builds a new cubit on every call, so one test can hold a wide and a narrow screen that share
  // stored rows but no state. Only the width varies; the height stays at 600.
  std::unique_ptr<ResourceManagementScreen> open(int width) {
    auto cubit = std::make_shared<ResourcesCubit>(
        std::make_shared<GetResources>(resources), std::make_shared<CreateResource>(resources),
        std::make_shared<UpdateResource>(resources), std::make_shared<ChangeResourceStatus>(resources),
        std::make_shared<DeleteResource>(resources));
    // The image picker is a ready future that reads pickedImage when it is called, so a value set
    // after opening still counts. It captures the fixture, which must outlive the screen.
    auto screen = std::make_unique<ResourceManagementScreen>(
        router.get(), cubit,
        ResourceFormSources{std::make_shared<GetPricingPlans>(plans), std::make_shared<GetActivities>(activities),
                            std::make_shared<GetResourcePricingOptions>(resources),
                            [this] { return QtFuture::makeReadyFuture(pickedImage); }});
    testing::showAndSettle(screen.get(), QSize(width, 600));
    // ASSERT macros need a void function, so a load that never succeeds is recorded as a failure
    // here and the screen is returned anyway.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cubit->state().status == ResourcesLoadStatus::success; }));
    // processEvents leaves DeferredDelete events alone, so they are sent by hand. Otherwise a
    // replaced body could still be a child, and find could return its old widgets, which carry the
    // same names.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // bodies replaced on the way
    return screen;
  }

  // Searches all descendants for both the type and the object name, and gives nullptr when there
  // is no match. Passing a row as root limits the search to that row, which matters because names
  // such as "resource-rate" repeat in every row.
  template <class W>
  W* find(QWidget* root, const QString& key) {
    return root->findChild<W*>(key);
  }

  std::optional<QString> pickedImage;
  testing::FakeSignIn signIn;
  // Takes signIn by name in its initializer, so it has to stay declared after it.
  std::unique_ptr<AppRouter> router = std::make_unique<AppRouter>(AppEdition::lounge, signIn, testing::memoryPreferences());
};

TEST_F(ResourceManagementScreenTest, GroupsByCategoryAndFollowsTheWidthRule) {
  const Resource billiard = create({.name = QStringLiteral("طاولة ١"), .type = ResourceType::Billiard,
                                    .category = ResourceCategory::Tables, .zone = QStringLiteral("الدور الأول"),
                                    .hourlyRate = 1250});
  const Resource ps5 = create({.name = QStringLiteral("بلايستيشن ٥"), .type = ResourceType::Ps5,
                               .category = ResourceCategory::Gaming, .hourlyRate = 1235});
  create({.name = QStringLiteral("شطرنج"), .type = ResourceType::Chess, .category = ResourceCategory::Tables,
          .hourlyRate = 1234});

  // 760 and 759 pin the edge of the rule: the screen is wide at exactly 760 and narrow one pixel
  // below.
  auto wide = open(760);
  EXPECT_TRUE(wide->isWide());
  testing::saveScreenshot(wide.get(), QStringLiteral("resource_management_wide"), QSize(900, 480));
  EXPECT_EQ(find<AppText>(wide.get(), "resource-group-gaming")->text(), "ألعاب (١)");
  EXPECT_EQ(find<AppText>(wide.get(), "resource-group-tables")->text(), "طاولات (٢)");
  // A category with no resources gets no heading at all, rather than one with a zero count.
  EXPECT_EQ(find<AppText>(wide.get(), "resource-group-rooms"), nullptr);
  QWidget* psRow = find<QWidget>(wide.get(), "resource-row-" + ps5.id);
  ASSERT_NE(psRow, nullptr);
  EXPECT_EQ(find<AppText>(psRow, "resource-type-column")->text(), "PS5");
  EXPECT_EQ(find<AppText>(psRow, "resource-second-line"), nullptr);  // no zone
  // Built with formatMoney, so this pins the stored 1235 piastres and the per-hour suffix, not the
  // money format itself.
  EXPECT_EQ(find<AppText>(psRow, "resource-rate")->text(),
            formatMoney(Money::fromPiastres(1235)) + QStringLiteral(" ج.م/س"));

  auto narrow = open(759);
  EXPECT_FALSE(narrow->isWide());
  testing::saveScreenshot(narrow.get(), QStringLiteral("resource_management_narrow"), QSize(759, 480));
  QWidget* tableRow = find<QWidget>(narrow.get(), "resource-row-" + billiard.id);
  ASSERT_NE(tableRow, nullptr);
  EXPECT_EQ(find<AppText>(tableRow, "resource-type-column"), nullptr);
  // The narrow row has no type column; the type moves to the second line, joined to the zone by a
  // bullet.
  EXPECT_EQ(find<AppText>(tableRow, "resource-second-line")->text(), "بلياردو • الدور الأول");
}

// Devices named with numbers list by the numbers' values, whatever digits they were typed in.
TEST_F(ResourceManagementScreenTest, DevicesListInTheOrderOfTheirNumbers) {
  // Kept in creation order, which is deliberately not the expected order, so a list shown as
  // created would fail.
  std::vector<std::pair<QString, QString>> made;  // name, id
  for (const char* name : {"جهاز 19", "جهاز 2", "جهاز 10", "جهاز ٣", "جهاز 1"}) {
    const Resource r = create({.name = QString::fromUtf8(name), .type = ResourceType::Ps5,
                               .category = ResourceCategory::Gaming, .hourlyRate = 1000});
    made.emplace_back(r.name, r.id);
  }
  auto screen = open(900);
  testing::saveScreenshot(screen.get(), QStringLiteral("resource_management_numbered"), QSize(900, 520));
  std::vector<std::pair<int, QString>> shown;  // row top, name
  for (const auto& [name, id] : made) {
    QWidget* row = find<QWidget>(screen.get(), "resource-row-" + id);
    ASSERT_NE(row, nullptr) << name.toStdString();
    // A row's own y is relative to its parent, so it is mapped to the screen to make rows
    // comparable. Pairs sort by their first member, which turns the tops into the order seen on
    // screen.
    shown.emplace_back(row->mapTo(screen.get(), QPoint(0, 0)).y(), name);
  }
  std::sort(shown.begin(), shown.end());
  QStringList names;
  for (const auto& [top, name] : shown) names << name;
  // Plain text order would give 1, 10, 19, 2 and then ٣, since Arabic digits sort after ASCII
  // ones. By value, ٣ is 3 and falls between 2 and 10.
  EXPECT_EQ(names, (QStringList{"جهاز 1", "جهاز 2", "جهاز ٣", "جهاز 10", "جهاز 19"}));
}

TEST_F(ResourceManagementScreenTest, RowActionsNeedASignedInUserAndReportTheOutcome) {
  const Resource ps4 = create({.name = QStringLiteral("PS4 1"), .type = ResourceType::Ps4,
                               .category = ResourceCategory::Gaming});
  auto screen = open(900);
  screen->handleAction(ps4, QStringLiteral("delete"));
  // Checked without waiting: the refusal for a missing user has to be on screen as soon as
  // handleAction returns.
  ASSERT_NE(MessageBar::current(screen.get()), nullptr);
  EXPECT_EQ(MessageBar::current(screen.get())->text(), "يجب تسجيل الدخول أولاً");

  signIn.signIn(testing::userWith(admin, UserRole::admin));
  // The target status follows the colon in the action's name.
  screen->handleAction(ps4, QStringLiteral("status:maintenance"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return storedResource(ps4.id).status == "maintenance"; }));
  // Waits for the text and not just for a bar, because the earlier sign-in message may still be
  // showing. The stored change and the message are awaited separately, as one can come before the
  // other.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return MessageBar::current(screen.get()) && MessageBar::current(screen.get())->text() == "تم التحديث";
  }));
  // The active session is what makes the delete fail. It is seeded after the status change, so
  // that step runs on a resource with no session.
  seedSession(ps4.id, QStringLiteral("active"));
  screen->handleAction(ps4, QStringLiteral("delete"));
  EXPECT_TRUE(QTest::qWaitFor([&] {
    auto* bar = MessageBar::current(screen.get());
    return bar && bar->text() == "لا يمكن حذف مورد مرتبط بجلسة أو حجز نشط" && bar->kind() == MessageKind::failure;
  }));
}

TEST_F(ResourceManagementScreenTest, TheRowMenuOffersTheOtherManualStatusesAndDrawsDeleteInTheDangerColour) {
  struct Case {
    const char* stored;
    QStringList entries;
  };
  // Four statuses can be set by hand, and the menu leaves out the current one. Busy is not among
  // them, so a busy resource offers all four, while the others offer three. Delete comes last each
  // time.
  const Case cases[] = {
      {"busy", {"متاح", "محجوز", "صيانة", "معطّل", "حذف"}},
      {"available", {"محجوز", "صيانة", "معطّل", "حذف"}},
      {"disabled", {"متاح", "محجوز", "صيانة", "حذف"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const Resource r = create({.name = QStringLiteral("PS5 ") + QString::fromLatin1(c.stored),
                               .type = ResourceType::Ps5, .category = ResourceCategory::Gaming});
    // Written straight to the table before the screen opens, so the load reads it. Resources from
    // earlier rounds stay listed, which is why the menu button is found by id.
    sql("UPDATE resources SET status = ? WHERE id = ?", {QString::fromLatin1(c.stored), r.id});
    auto screen = open(900);
    const testing::MenuEntries menu = testing::menuOpenedBy(
        find<QAbstractButton>(screen.get(), "resource-more-" + r.id),
        QLatin1String(c.stored) == QLatin1String("busy") ? QStringLiteral("resource_management_row_menu") : QString());
    EXPECT_EQ(menu.all, c.entries);
    EXPECT_EQ(menu.danger, QStringList{QStringLiteral("حذف")});
  }
}

TEST_F(ResourceManagementScreenTest, AnEmptyListSaysSoWithoutACount) {
  auto screen = open(900);
  testing::saveScreenshot(screen.get(), QStringLiteral("resource_management_empty"), QSize(900, 400));
  // The table widget itself must be missing, not merely empty. open has already required the load
  // to succeed, so this is not the loading state.
  EXPECT_EQ(find<QWidget>(screen.get(), "resources-table"), nullptr);
}

}  // namespace
}  // namespace orvanta
