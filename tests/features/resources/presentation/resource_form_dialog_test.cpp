/*
 * Exercises the form for adding or editing a resource at three levels. The first tests drive
 * ResourceFormModel directly: choices go in through its setters and submit() gives back either a
 * ResourceFormValue or an error text. The next ones build a ResourceFormDialog over the same
 * sample inputs, find its controls by object name and check that they and the model stay in step.
 * The last group opens the dialog from ResourceManagementScreen with repositories behind it, so a
 * save can be followed into storage, the message bar and the router. Pictures and saves finish
 * asynchronously, so these tests wait for a state before reading results.
 */
#include "features/resources/presentation/widgets/resource_form_dialog.h"

#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/elided_choice.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/product_image_picker.h"
#include "features/resources/domain/usecases/manage_activities.h"
#include "features/resources/domain/usecases/pricing_plan_usecases.h"
#include "features/resources/presentation/cubit/resources_cubit.h"
#include "features/resources/presentation/screens/resource_management_screen.h"

#include "features/resources/data/resources_test_fixture.h"
#include "support/fake_platform_channels.h"
#include "support/fake_sign_in.h"
#include "support/screenshot.h"
#include "support/settled.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTest>

#include <stdexcept>

namespace orvanta {
namespace {

// Leaves the billing mode at the PricingPlan default; a fixed-price plan needs its mode and price
// set afterwards, as venue() does for a2.
PricingPlan plan(const QString& id, const QString& activityId, int64_t rate, bool active = true) {
  PricingPlan p;
  p.id = id;
  p.name = QStringLiteral("خيار ") + id;
  p.hourlyRate = rate;
  p.activityId = activityId;
  p.isActive = active;
  return p;
}

Activity activity(const QString& id, const QString& name) {
  Activity a;
  a.id = id;
  a.name = name;
  return a;
}

// Two activities: consoles with options a1 (1250), a2 (fixed 3000) and inactive a3; billiards
// with b1.
ResourceFormInputs venue() {
  ResourceFormInputs inputs;
  inputs.activities = {activity("consoles", QStringLiteral("بلايستيشن")), activity("billiards", QStringLiteral("بلياردو"))};
  // The hourly rate is 0 because the price of a fixed plan sits in fixedPrice.
  PricingPlan fixed = plan("a2", "consoles", 0);
  fixed.billingMode = PricingBillingMode::Fixed;
  fixed.fixedPrice = 3000;
  inputs.plans = {plan("a1", "consoles", 1250), fixed, plan("a3", "consoles", 900, false), plan("b1", "billiards", 2000)};
  return inputs;
}

// The type is a raw string, as a stored record holds it, so a test can pair it with a category it
// does not belong to. Activity and default plan are fixed to consoles and a1 whatever the
// category, so these records fit inputs from venue().
Resource stored(const QString& type, ResourceCategory category, ResourceStatus status = ResourceStatus::Available) {
  Resource r;
  r.id = "r1";
  r.name = QStringLiteral("جهاز ١");
  r.type = type;
  r.category = category;
  r.status = status;
  r.activityId = "consoles";
  r.pricingPlanId = "a1";
  r.imagePath = QStringLiteral("media/resource_images/old.png");
  return r;
}

// A successful outcome becomes a null QString, which compares equal to an empty one. That lets a
// table row write "no error expected" as QString().
QString errorOf(const std::variant<ResourceFormValue, QString>& outcome) {
  const auto* message = std::get_if<QString>(&outcome);
  return message ? *message : QString();
}

// A row can break several rules at once, and the expected text shows which check wins. The
// blank-name row also has no activity, yet reports the name; the mismatched-type row has no ticked
// option either, yet reports the type.
TEST(ResourceFormModel, SubmitChecksRunInOrderAndStopAtTheFirstFailure) {
  // Without a value in editing the form starts as a new resource. act then makes the choices a
  // user would make before pressing save.
  struct Case {
    const char* what;
    QString name;
    std::optional<Resource> editing;
    std::function<void(ResourceFormModel&)> act;
    QString error;
  };
  const Case cases[] = {
      {"blank name", QStringLiteral("   "), std::nullopt, [](ResourceFormModel&) {}, "اسم المورد مطلوب"},
      {"stored type outside its category", QStringLiteral("أ"), stored("billiard", ResourceCategory::Gaming),
       [](ResourceFormModel&) {}, "نوع المورد لا ينتمي إلى الفئة المحددة"},
      {"no activity", QStringLiteral("أ"), std::nullopt, [](ResourceFormModel&) {}, "اختر النشاط"},
      {"activity without ticked options", QStringLiteral("أ"), std::nullopt,
       [](ResourceFormModel& m) { m.chooseActivity("consoles"); }, "حدد خيار تسعير نشطًا واحدًا على الأقل"},
      {"default not ticked", QStringLiteral("أ"), std::nullopt,
       [](ResourceFormModel& m) {
         m.chooseActivity("consoles");
         m.setOptionTicked("a1", true);
         // Choosing an unticked option as default is not refused on the spot: a1 is ticked, a2 is
         // the default, and submit() is what catches the mismatch.
         m.chooseDefault("a2");
       },
       "الخيار الافتراضي يجب أن يكون ضمن الخيارات المحددة"},
      {"inactive option cannot be ticked", QStringLiteral("أ"), std::nullopt,
       [](ResourceFormModel& m) {
         m.chooseActivity("consoles");
         // a3 is inactive, so this tick leaves nothing chosen and the row ends with the same error
         // as having no ticks.
         m.setOptionTicked("a3", true);
       },
       "حدد خيار تسعير نشطًا واحدًا على الأقل"},
      {"valid", QStringLiteral("  بلايستيشن ٥  "), std::nullopt,
       [](ResourceFormModel& m) {
         // a2 is ticked before a1, the reverse of their order in the inputs, so the result can
         // tell tick order from list order.
         m.chooseActivity("consoles");
         m.setOptionTicked("a2", true);
         m.setOptionTicked("a1", true);
         m.chooseDefault("a1");
       },
       QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResourceFormInputs inputs = venue();
    inputs.resource = c.editing;
    // A fresh model per row keeps ticks and error text from leaking into the next one.
    ResourceFormModel model(inputs);
    c.act(model);
    const auto outcome = model.submit(c.name, QStringLiteral(" الدور الأول "));
    EXPECT_EQ(errorOf(outcome), c.error);
    // submit() also leaves its error in the model, where the dialog reads it. After a success
    // errorText() has no value, which is mapped to an empty string here.
    EXPECT_EQ(model.errorText().value_or(QString()), c.error);
    // std::get throws when the variant holds the error text, so the value is read just for rows
    // that expect success.
    if (c.error.isEmpty()) {
      const auto& value = std::get<ResourceFormValue>(outcome);
      EXPECT_EQ(value.name, QStringLiteral("بلايستيشن ٥"));
      EXPECT_EQ(value.zone, QStringLiteral("الدور الأول"));
      EXPECT_EQ(value.pricingPlanIds, (std::vector<QString>{"a2", "a1"}));  // in the order ticked
      EXPECT_EQ(value.pricingPlanId, QStringLiteral("a1"));
      EXPECT_EQ(value.activityId, QStringLiteral("consoles"));
      EXPECT_EQ(value.imagePath, std::nullopt);
    }
  }
}

// Follows the dependent choices downwards: category decides the types, activity decides the
// options, and ticks decide the possible defaults. A change higher up drops whatever no longer
// fits below it.
TEST(ResourceFormModel, ChoicesFollowCategoryActivityAndTicks) {
  ResourceFormModel model(venue());
  EXPECT_EQ(model.category(), ResourceCategory::Gaming);
  EXPECT_EQ(model.type(), ResourceType::Ps5);
  EXPECT_EQ(model.status(), ResourceStatus::Available);
  EXPECT_TRUE(model.listedOptions().empty());
  EXPECT_TRUE(model.defaultChoices().empty());
  // The key is "resource-default-", the activity id, the ticked ids joined by commas and the
  // default id, separated by dashes. With all three parts empty just the dashes remain.
  EXPECT_EQ(model.defaultControlKey(), "resource-default---");

  // PS5 stays selected because the custom category also accepts it. The tables category does not,
  // so the model falls back to the first type of that category, Billiard.
  model.chooseCategory(ResourceCategory::Custom);
  EXPECT_EQ(model.type(), ResourceType::Ps5);
  EXPECT_EQ(resourceTypesOf(ResourceCategory::Custom).size(), 13u);
  model.chooseCategory(ResourceCategory::Tables);
  EXPECT_EQ(model.type(), ResourceType::Billiard);
  EXPECT_EQ(resourceTypesOf(ResourceCategory::Tables),
            (std::vector<ResourceType>{ResourceType::Billiard, ResourceType::PingPong, ResourceType::Chess,
                                       ResourceType::Domino, ResourceType::Backgammon}));

  model.chooseActivity("consoles");
  ASSERT_EQ(model.listedOptions().size(), 2u);  // the inactive a3 is not offered
  model.setOptionTicked("a1", true);
  model.setOptionTicked("a2", true);
  model.chooseDefault("a2");
  EXPECT_EQ(model.defaultControlKey(), "resource-default-consoles-a1,a2-a2");
  // Unticking the option that is the default clears the default; it does not move to a1, although
  // a1 is still ticked.
  model.setOptionTicked("a2", false);
  EXPECT_EQ(model.defaultPlanId(), std::nullopt);
  model.chooseDefault("a1");
  // Options belong to one activity, so switching it empties both the ticks and the default.
  model.chooseActivity("billiards");
  EXPECT_TRUE(model.chosenPlanIds().empty());
  EXPECT_EQ(model.defaultPlanId(), std::nullopt);
}

// The stored links are filtered when the model is built: of a3, b1 and a1, only a1 is both active
// and part of the consoles activity.
TEST(ResourceFormModel, EditingKeepsOnlyLinksOfferedForItsActivityAndListsBusyAsItsOwnState) {
  ResourceFormInputs inputs = venue();
  inputs.linkedPlanIds = {"a3", "b1", "a1"};  // inactive, another activity's, and a valid one
  // The stored type is upper case here and lower case in other tests; both forms are recognised.
  inputs.resource = stored("PS4", ResourceCategory::Gaming, ResourceStatus::Busy);
  ResourceFormModel model(inputs);
  EXPECT_EQ(model.type(), ResourceType::Ps4);
  EXPECT_EQ(model.chosenPlanIds(), std::vector<QString>{"a1"});
  EXPECT_EQ(model.defaultPlanId(), QStringLiteral("a1"));
  EXPECT_EQ(model.statusChoices(),
            (std::vector<ResourceStatus>{ResourceStatus::Available, ResourceStatus::Busy, ResourceStatus::Reserved,
                                         ResourceStatus::Maintenance, ResourceStatus::Disabled}));

  // No activity in the inputs has this id, so the model starts with none chosen instead of keeping
  // an id the list cannot show.
  inputs.resource->activityId = "archived";
  EXPECT_EQ(ResourceFormModel(inputs).activityId(), std::nullopt);
  // Busy is listed for a resource that is already busy. For an available one the list shrinks from
  // five entries to four, which shifts the positions of the later statuses.
  inputs.resource->status = ResourceStatus::Available;
  EXPECT_EQ(ResourceFormModel(inputs).statusChoices().size(), 4u);
}

// The result has three meanings: no value leaves the picture alone, an empty string clears the
// stored one, and a path names a newly picked file. A new resource has nothing stored to clear, so
// picking and then removing gives no value, not an empty string.
TEST(ResourceFormModel, ImagePathIsNoneWhenUnchangedEmptyWhenRemovedAndThePickedFileOtherwise) {
  struct Case {
    const char* what;
    bool editing;
    std::function<void(ResourceFormModel&)> act;
    std::optional<QString> expected;
  };
  const Case cases[] = {
      {"edit untouched", true, [](ResourceFormModel&) {}, std::nullopt},
      {"edit removed", true, [](ResourceFormModel& m) { m.removeImage(); }, QString()},
      {"edit picked", true, [](ResourceFormModel& m) { m.imagePicked("/tmp/new.png"); }, QString("/tmp/new.png")},
      {"new without picture", false, [](ResourceFormModel&) {}, std::nullopt},
      {"new picked then removed", false,
       [](ResourceFormModel& m) {
         m.imagePicked("/tmp/new.png");
         m.removeImage();
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResourceFormInputs inputs = venue();
    inputs.linkedPlanIds = {"a1"};
    if (c.editing) inputs.resource = stored("ps5", ResourceCategory::Gaming);
    ResourceFormModel model(inputs);
    // A new form starts without activity or ticks, so both are set here to get past the checks in
    // submit() and reach the picture result.
    if (!c.editing) {
      model.chooseActivity("consoles");
      model.setOptionTicked("a1", true);
    }
    c.act(model);
    const auto outcome = model.submit(QStringLiteral("اسم"), QString());
    // Has to be a fatal check, since the std::get after it would throw on an error outcome.
    ASSERT_TRUE(std::holds_alternative<ResourceFormValue>(outcome)) << errorOf(outcome).toStdString();
    EXPECT_EQ(std::get<ResourceFormValue>(outcome).imagePath, c.expected);
  }
}

// Looks a widget up by object name and type; a subclass matches too, so an ElidedComboBox is also
// found as a QComboBox. A miss records a failure with the name and returns null, but does not end
// the test.
template <class W>
W* key(QWidget* root, const QString& name) {
  W* found = root->findChild<W*>(name);
  EXPECT_NE(found, nullptr) << name.toStdString();
  return found;
}

// The name of this control changes with the activity, ticks and default, so it is matched by its
// prefix and looked up again after each change. Exactly one match is expected, which would also
// expose an outdated control left behind in the dialog.
QComboBox* defaultControl(QWidget* root) {
  const auto all = root->findChildren<QComboBox*>(QRegularExpression("^resource-default-"));
  EXPECT_EQ(all.size(), 1);
  return all.isEmpty() ? nullptr : all.front();
}

// The width is set by the caller and the height follows the size hint, so the picture grows with
// the content, for example when an error line appears.
QSize dialogShot(QWidget* dialog, int width) { return {width, dialog->sizeHint().height()}; }

TEST(ResourceFormDialogWidget, NewFormOpensEmptyAndFollowsTheControls) {
  // The picker answers at once with no path, as if the user had closed it without choosing.
  ResourceFormDialog dialog(venue(), [] { return QtFuture::makeReadyFuture(std::optional<QString>()); });
  testing::saveScreenshot(&dialog, QStringLiteral("resource_form_new"), dialogShot(&dialog, dialogWidth(AppDialogSize::md)));
  EXPECT_EQ(dialog.titleText()->text(), "إضافة مورد");
  EXPECT_EQ(key<QComboBox>(&dialog, "resource-type")->currentText(), "PS5");
  EXPECT_EQ(key<QComboBox>(&dialog, "resource-status")->currentText(), "متاح");
  EXPECT_EQ(key<QComboBox>(&dialog, "resource-activity")->currentIndex(), -1);
  // At index -1 currentText() is empty, so the prompt is checked through the text the control
  // shows.
  EXPECT_EQ(key<ElidedComboBox>(&dialog, "resource-activity")->shownText(), "اختر النشاط");
  EXPECT_EQ(key<AppText>(&dialog, "resource-options-empty")->text(), "لا توجد خيارات نشطة. أضف خيارات من الأنشطة والتسعير.");
  // The single entry is "no default". It keeps row 0 once options are ticked, so the first ticked
  // option sits at row 1.
  EXPECT_EQ(defaultControl(&dialog)->count(), 1);
  EXPECT_EQ(defaultControl(&dialog)->currentText(), "بدون افتراضي");
  EXPECT_EQ(key<AppText>(&dialog, "resource-image-hint")->text(), "اختيارية");
  // isHidden() reports the button's own state, whereas isVisible() would also be false because of
  // a parent that is not shown.
  EXPECT_TRUE(key<AppButton>(&dialog, "resource-image-remove")->isHidden());

  key<QComboBox>(&dialog, "resource-category")->setCurrentIndex(2);  // tables
  EXPECT_EQ(key<QComboBox>(&dialog, "resource-type")->currentText(), "بلياردو");
  key<QComboBox>(&dialog, "resource-activity")->setCurrentIndex(0);
  key<QCheckBox>(&dialog, "resource-option-a1")->setChecked(true);
  key<QCheckBox>(&dialog, "resource-option-a2")->setChecked(true);
  EXPECT_EQ(dialog.findChild<QCheckBox*>("resource-option-a3"), nullptr);
  QComboBox* defaults = defaultControl(&dialog);
  // Nothing follows the last dash because ticking options does not choose a default.
  EXPECT_EQ(defaults->objectName(), "resource-default-consoles-a1,a2-");
  // Row 0 is "no default" and row 1 is a1, so row 2 is a2.
  defaults->setCurrentIndex(2);
  EXPECT_EQ(dialog.model().defaultPlanId(), QStringLiteral("a2"));
  key<QCheckBox>(&dialog, "resource-option-a2")->setChecked(false);
  // Looked up again because unticking a2 changed the name of the control; the earlier pointer is
  // not reused.
  EXPECT_EQ(defaultControl(&dialog)->currentText(), "بدون افتراضي");

  key<AppButton>(&dialog, "resource-form-save")->click();  // no name yet
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(key<AppText>(&dialog, "resource-form-error")->text(), "اسم المورد مطلوب");
  testing::saveScreenshot(&dialog, QStringLiteral("resource_form_filled_error"),
                          dialogShot(&dialog, dialogWidth(AppDialogSize::md)));
  key<QLineEdit>(&dialog, "resource-name")->setText(QStringLiteral(" طاولة ٣ "));
  key<AppButton>(&dialog, "resource-form-save")->click();
  // formValue() is filled by an accepted save, so it has to be checked before the fields are read
  // through it.
  ASSERT_TRUE(dialog.formValue().has_value());
  EXPECT_EQ(dialog.formValue()->name, QStringLiteral("طاولة ٣"));
  EXPECT_EQ(dialog.formValue()->type, ResourceType::Billiard);
  EXPECT_EQ(dialog.formValue()->pricingPlanIds, std::vector<QString>{"a1"});
}

TEST(ResourceFormDialogWidget, EditingABusyResourceShowsBusyWhichCannotBeChosenAgainAndThePickerReportsFailures) {
  ResourceFormInputs inputs = venue();
  inputs.linkedPlanIds = {"a1"};
  inputs.resource = stored("ps5", ResourceCategory::Gaming, ResourceStatus::Busy);
  // With no picture stored, a path that appears in the model later has to come from the picker.
  inputs.resource->imagePath.reset();
  // The picker captures this flag by reference, so changing it switches the next pick from failing
  // to succeeding within the same dialog.
  bool fail = true;
  ResourceFormDialog dialog(inputs, [&fail]() -> QFuture<std::optional<QString>> {
    if (fail) return QtFuture::makeExceptionalFuture<std::optional<QString>>(std::make_exception_ptr(std::runtime_error("x")));
    return QtFuture::makeReadyFuture(std::optional<QString>(QStringLiteral("/tmp/picked.png")));
  });
  testing::showAndSettle(&dialog, dialogShot(&dialog, dialogWidth(AppDialogSize::md)));
  EXPECT_EQ(dialog.titleText()->text(), "تعديل المورد");
  QComboBox* status = key<QComboBox>(&dialog, "resource-status");
  EXPECT_EQ(status->currentText(), "مشغول");
  // Whether a single row is enabled is stored in the item model, not in the combo box, so the cast
  // has to succeed before the row can be inspected.
  auto* items = qobject_cast<QStandardItemModel*>(status->model());
  ASSERT_NE(items, nullptr);
  // Row 1 is Busy, in the order Available, Busy, Reserved, Maintenance, Disabled.
  EXPECT_FALSE(items->item(1)->isEnabled());
  EXPECT_TRUE(key<QCheckBox>(&dialog, "resource-option-a1")->isChecked());

  QTest::mouseClick(key<ProductImagePickerPreview>(&dialog, "resource-image-preview"), Qt::LeftButton);
  // The outcome of the pick arrives through a future. The exception's own text "x" is not shown;
  // the form displays a general message instead.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.model().errorText().has_value(); }));
  EXPECT_EQ(key<AppText>(&dialog, "resource-form-error")->text(), "تعذر فتح اختيار الصور");
  fail = false;
  QTest::mouseClick(dialog.findChild<ProductImagePickerPreview*>("resource-image-preview"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.model().imagePath().has_value(); }));
  // A successful pick also clears the error left by the failed one.
  EXPECT_FALSE(dialog.model().errorText().has_value());
  EXPECT_EQ(key<AppText>(&dialog, "resource-image-hint")->text(), "اضغط على الصورة لتغييرها");
  EXPECT_FALSE(key<AppButton>(&dialog, "resource-image-remove")->isHidden());
  testing::saveScreenshot(&dialog, QStringLiteral("resource_form_edit_busy"),
                          dialogShot(&dialog, dialogWidth(AppDialogSize::md)));

  // Row 3 is Maintenance because Busy takes up row 1 here. In a form that does not list Busy,
  // Maintenance is row 2.
  status->setCurrentIndex(3);
  key<AppButton>(&dialog, "resource-form-save")->click();
  ASSERT_TRUE(dialog.formValue().has_value());
  EXPECT_EQ(dialog.formValue()->status, ResourceStatus::Maintenance);
  EXPECT_EQ(dialog.formValue()->imagePath, QStringLiteral("/tmp/picked.png"));
}

// The screen's add and edit paths through a real file: the form's choices come from the
// repositories, the picture is copied into the data folder, and a status other than available
// is a second write.
class ResourceFormSaveTest : public testing::ResourcesTest {
 protected:
  // The base set-up has to run first, since it provides the repositories used below. The activity
  // is created before the plan because the plan carries its id.
  void SetUp() override {
    testing::ResourcesTest::SetUp();
    consoles = testing::await(activities->createActivity(QStringLiteral("بلايستيشن"), admin)).value();
    hourly = testing::await(plans->createPlan({.name = QStringLiteral("ساعة عادية"), .hourlyRate = 2500,
                                               .actorUserId = admin, .activityId = consoles.id}))
                 .value();
    cubit = std::make_shared<ResourcesCubit>(
        std::make_shared<GetResources>(resources), std::make_shared<CreateResource>(resources),
        std::make_shared<UpdateResource>(resources), std::make_shared<ChangeResourceStatus>(resources),
        std::make_shared<DeleteResource>(resources));
    // The picker reads picked when it is called, not when the screen is built, so a test can set
    // or reset it at any time before clicking the preview.
    screen = std::make_unique<ResourceManagementScreen>(
        router.get(), cubit,
        ResourceFormSources{std::make_shared<GetPricingPlans>(plans), std::make_shared<GetActivities>(activities),
                            std::make_shared<GetResourcePricingOptions>(resources),
                            [this] { return QtFuture::makeReadyFuture(picked); }});
    testing::showAndSettle(screen.get(), QSize(900, 600));
    // Waits for the first load to finish, so that a test does not start with the list still on its
    // way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cubit->state().status == ResourcesLoadStatus::success; }));
  }

  void TearDown() override {
    // The screen goes first, while the repositories, cubit and router it was built with still
    // exist.
    screen.reset();
    testing::ResourcesTest::TearDown();
  }

  // Waits until a form is visible and searches from the window, so a form parented there is found
  // as well. The visibility check skips a closed form that still exists, which matters when one
  // test opens a second form. On timeout it records a failure and returns null, so callers assert
  // the pointer.
  ResourceFormDialog* openedForm() {
    ResourceFormDialog* found = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      for (auto* d : screen->window()->findChildren<ResourceFormDialog*>()) {
        if (d->isVisible()) found = d;
      }
      return found != nullptr;
    }));
    return found;
  }

  QString lastMessage() {
    MessageBar* bar = MessageBar::current(screen.get());
    return bar ? bar->text() : QString();
  }

  Activity consoles;
  PricingPlan hourly;
  // What the fake picker returns: a source file, or no value for a pick that was cancelled.
  std::optional<QString> picked;
  // Declared ahead of router, because members are initialised in declaration order and the
  // router's initialiser uses it.
  testing::FakeSignIn signIn;
  std::unique_ptr<AppRouter> router = std::make_unique<AppRouter>(AppEdition::lounge, signIn, testing::memoryPreferences());
  std::shared_ptr<ResourcesCubit> cubit;
  // Declared last and therefore destroyed first, ahead of the cubit and the router it uses.
  std::unique_ptr<ResourceManagementScreen> screen;
};

TEST_F(ResourceFormSaveTest, AddingCopiesThePictureLinksTheOptionAndSetsTheChosenStatus) {
  signIn.signIn(testing::userWith(admin, UserRole::admin));
  // A real image file is needed because the save copies it; a made-up path would be enough for the
  // model but not for storage.
  const QString source = folder.path() + QStringLiteral("/picked.png");
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(source));
  picked = source;

  key<AppButton>(screen.get(), "resources-add")->click();
  ResourceFormDialog* form = openedForm();
  ASSERT_NE(form, nullptr);
  key<QLineEdit>(form, "resource-name")->setText(QStringLiteral("بلايستيشن ١"));
  QTest::mouseClick(form->findChild<ProductImagePickerPreview*>("resource-image-preview"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->model().imagePath().has_value(); }));
  key<QComboBox>(form, "resource-activity")->setCurrentIndex(0);
  key<QCheckBox>(form, "resource-option-" + hourly.id)->setChecked(true);
  // Row 0 is "no default", so row 1 is the single ticked option, hourly.
  defaultControl(form)->setCurrentIndex(1);
  // A new resource does not list Busy, so the rows run Available, Reserved, Maintenance.
  key<QComboBox>(form, "resource-status")->setCurrentIndex(2);  // maintenance
  key<AppButton>(form, "resource-form-save")->click();

  ASSERT_TRUE(QTest::qWaitFor([&] { return lastMessage() == QStringLiteral("تم الحفظ بنجاح"); }));
  ASSERT_EQ(cubit->state().resources.size(), 1u);
  const Resource saved = cubit->state().resources.front();
  EXPECT_EQ(saved.status, ResourceStatus::Maintenance);
  EXPECT_EQ(saved.pricingPlanId, hourly.id);
  // The form has no field for this rate in the test; 2500 comes from the default plan.
  EXPECT_EQ(saved.hourlyRate, 2500);
  ASSERT_TRUE(saved.imagePath.has_value());
  // The stored value is a reference relative to the data folder, not the picked path. It has to be
  // resolved before the copy can be looked for on disk.
  EXPECT_TRUE(saved.imagePath->startsWith(QStringLiteral("media/resource_images/"))) << saved.imagePath->toStdString();
  const std::optional<QString> copy = media->resolveManagedReference(*saved.imagePath);
  ASSERT_TRUE(copy.has_value());
  EXPECT_TRUE(QFile::exists(*copy));
  const auto linked = testing::await(resources->getPricingOptions(saved.id)).value();
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(linked.front().id, hourly.id);

  // Editing only the status: one update, then the status change.
  picked.reset();
  key<QAbstractButton>(screen.get(), "resource-edit-" + saved.id)->click();
  ResourceFormDialog* edit = openedForm();
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(key<QCheckBox>(edit, "resource-option-" + hourly.id)->isChecked());
  EXPECT_EQ(key<QLineEdit>(edit, "resource-name")->text(), QStringLiteral("بلايستيشن ١"));
  key<QComboBox>(edit, "resource-status")->setCurrentIndex(0);  // available
  // The first save left a bar with the same text, which the next wait could match at once. The
  // wait on the status after it does not depend on the bar.
  if (MessageBar* bar = MessageBar::current(screen.get())) bar->hide();
  key<AppButton>(edit, "resource-form-save")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lastMessage() == QStringLiteral("تم الحفظ بنجاح"); }));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // front() on an empty vector is undefined, so emptiness is tested first while the list may
    // still be changing.
    return !cubit->state().resources.empty() && cubit->state().resources.front().status == ResourceStatus::Available;
  }));
  // The edit submits no picture value, and that has to mean "keep", not "clear".
  EXPECT_EQ(storedResource(saved.id).imagePath, saved.imagePath);  // untouched picture kept
}

// Signing in is the one step left out; the form itself is valid. The refusal therefore comes from
// the save, after the form's own checks, and leaves the form open with the error in it.
TEST_F(ResourceFormSaveTest, WithoutASignedInUserAFilledFormWritesNothing) {
  screen->showForm(std::nullopt);
  ResourceFormDialog* form = openedForm();
  ASSERT_NE(form, nullptr);
  key<QLineEdit>(form, "resource-name")->setText(QStringLiteral("بلايستيشن ١"));
  key<QComboBox>(form, "resource-activity")->setCurrentIndex(0);
  key<QCheckBox>(form, "resource-option-" + hourly.id)->setChecked(true);
  key<AppButton>(form, "resource-form-save")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->model().errorText() == QStringLiteral("يجب تسجيل الدخول أولاً"); }));
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(testing::await(resources->getResources(std::nullopt, std::nullopt, true)).value().empty());
}

// A newcomer's form: the activity list asks for a choice, an activity without an active option
// says where options are made and leads there, and the refusal comes into view.
TEST_F(ResourceFormSaveTest, AnActivityWithoutOptionsLeadsToThePricingScreenAndTheRefusalShows) {
  // Created without any plan, and after the screen was first shown, so the form has to list
  // activities added since then.
  const Activity billiards = testing::await(activities->createActivity(QStringLiteral("بلياردو جديد"), admin)).value();
  signIn.signIn(testing::userWith(admin, UserRole::admin));
  // A small window makes the form tight, so an error at its edge could end up scrolled out of
  // sight.
  screen->window()->resize(1024, 768);
  screen->showForm(std::nullopt);
  ResourceFormDialog* form = openedForm();
  ASSERT_NE(form, nullptr);
  auto* activity = key<QComboBox>(form, "resource-activity");
  EXPECT_EQ(activity->currentIndex(), -1);
  EXPECT_EQ(activity->placeholderText(), QStringLiteral("اختر النشاط"));
  EXPECT_GE(activity->count(), 2);
  EXPECT_EQ(form->findChild<QWidget*>("resource-form-open-pricing"), nullptr);  // no activity yet

  key<QLineEdit>(form, "resource-name")->setText(QStringLiteral("طاولة ١"));
  // Found by id, so the test does not depend on how the list is sorted.
  activity->setCurrentIndex(activity->findData(billiards.id));
  auto* open = key<AppButton>(form, "resource-form-open-pricing");
  ASSERT_NE(open, nullptr);
  key<AppButton>(form, "resource-form-save")->click();
  auto* error = key<AppText>(form, "resource-form-error");
  EXPECT_EQ(error->text(), QStringLiteral("حدد خيار تسعير نشطًا واحدًا على الأقل"));
  // A widget scrolled out of its viewport still counts as visible to isVisible(), but its visible
  // region is empty. That is why the region is tested.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !error->visibleRegion().isEmpty(); })) << "the refusal is out of view";
  testing::saveScreenshot(form, QStringLiteral("resource_form_no_options_1024"));

  // A QPointer turns null when the dialog is deleted, so the wait can accept either a hidden or a
  // destroyed form without touching a dangling pointer.
  const QPointer<ResourceFormDialog> closed(form);
  QTest::mouseClick(open, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !closed || !closed->isVisible(); }));
  EXPECT_EQ(router->location(), AppRoutes::pricingPlans);
  EXPECT_TRUE(testing::await(resources->getResources(std::nullopt, std::nullopt, true)).value().empty());
}

// Whether `widget` lies wholly inside `dialog`.
bool formHoldsField(QWidget* dialog, QWidget* widget) {
  // The widget's corner is translated into dialog coordinates first, as its own geometry is
  // relative to its direct parent. The dialog has to be an ancestor for mapTo() to work.
  return dialog->rect().contains(QRect(widget->mapTo(dialog, QPoint(0, 0)), widget->size()));
}

// Covers two things in one form: names of the greatest length must not push fields past the
// dialog's edge, and a save refused by storage must leave the input ready for another try.
TEST_F(ResourceFormSaveTest, LongNamesStayInsideTheFormAndARefusedSaveKeepsWhatWasTyped) {
  const QString longName = QString(100, QChar(u'ن'));
  const Activity wide = testing::await(activities->createActivity(longName, admin)).value();
  const PricingPlan longPlan =
      testing::await(plans->createPlan({.name = QString(100, QChar(u'خ')), .hourlyRate = 3000, .actorUserId = admin,
                                        .activityId = wide.id}))
          .value();
  // Takes the name that the form will try to use later on.
  create({.name = QStringLiteral("طاولة بلياردو"), .type = ResourceType::Billiard, .category = ResourceCategory::Tables});
  cubit->load();
  signIn.signIn(testing::userWith(admin, UserRole::admin));
  screen->window()->resize(1366, 768);

  screen->showForm(std::nullopt);
  ResourceFormDialog* form = openedForm();
  ASSERT_NE(form, nullptr);
  auto* name = key<QLineEdit>(form, "resource-name");
  // The field cuts longer text even when it is set from code: of 304 characters, 100 remain.
  name->setText(QString(304, QChar(u'م')));
  EXPECT_EQ(name->text().size(), 100);  // the stored limit
  auto* activity = key<QComboBox>(form, "resource-activity");
  activity->setCurrentIndex(activity->findData(wide.id));
  auto* option = key<QCheckBox>(form, "resource-option-" + longPlan.id);
  ASSERT_NE(option, nullptr);
  option->setChecked(true);
  // Positions and sizes are final only after layout and drawing, so measuring has to wait.
  ASSERT_TRUE(testing::waitUntilDrawn(form));
  testing::saveScreenshot(form, QStringLiteral("resource_form_long_names"));
  // The casts give the list a single element type, which the loop needs because the three pointers
  // differ.
  for (QWidget* field : {static_cast<QWidget*>(name), static_cast<QWidget*>(activity), static_cast<QWidget*>(option)}) {
    EXPECT_TRUE(formHoldsField(form, field)) << field->objectName().toStdString();
  }

  name->setText(QStringLiteral("طاولة بلياردو"));
  key<AppButton>(form, "resource-form-save")->click();
  // A name already in use is found during the save, not by the form's own checks, so the error
  // arrives later and has to be waited for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->model().errorText() == QStringLiteral("اسم المورد مستخدم بالفعل"); }));
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(name->text(), QStringLiteral("طاولة بلياردو"));
  EXPECT_TRUE(option->isChecked());
  EXPECT_EQ(key<AppText>(form, "resource-form-error")->text(), QStringLiteral("اسم المورد مستخدم بالفعل"));

  // Only the name changes before the second try; the activity and the ticked option must have
  // survived the refusal for it to succeed.
  name->setText(QStringLiteral("طاولة ٢"));
  key<AppButton>(form, "resource-form-save")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lastMessage() == QStringLiteral("تم الحفظ بنجاح"); }));
  // One resource from the set-up and one from the second try, so the refused save added nothing.
  EXPECT_EQ(testing::await(resources->getResources(std::nullopt, std::nullopt, false)).value().size(), 2u);
}

}  // namespace
}  // namespace orvanta
