/*
 * Checks, through a subclass that counts its callbacks, when an AppScreen draws, loads and changes
 * its width step. Each test builds a CountingScreen over a CounterCubit, drives it with a new
 * state, a resize, a click or a wait, and reads the counters. The test shares the cubit with the
 * screen, so it can still look at the state after the screen is destroyed. A load put off until
 * after set-up needs the event loop to run before its count is compared.
 */
#include "core/widgets/app_screen.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/app_button.h"
#include "support/screenshot.h"
#include "support/settled.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

namespace orvanta {
namespace {

class CounterCubit : public Cubit<int> {
 public:
  void set(int value) { emitState(value); }
};

// A screen that counts what its scaffold asks of it and draws its state as the body's text.
class CountingScreen : public AppScreen {
 public:
  struct Options {
    std::vector<int> steps;
    bool ownStepHandler = false;
    FirstLoad firstLoad = FirstLoad::now;
    int* loadsSeen = nullptr;  // counts the loads outside the screen too
  };

  // The first render has run by the time this constructor returns, so cubit_ must be set in the
  // initialiser list: render() reads its state.
  CountingScreen(std::shared_ptr<CounterCubit> cubit, Options options, QWidget* parent = nullptr)
      : AppScreen(QStringLiteral("counting-screen"), parent), cubit_(std::move(cubit)) {
    setHeader({.title = QStringLiteral("العدّاد"),
               .actions = {refreshAction(QStringLiteral("counting-refresh"), [this] { ++refreshes; })}});
    follow(cubit_);
    if (!options.steps.empty()) {
      if (options.ownStepHandler) {
        switchByWidth(options.steps, [this] { ++stepChanges; });
      } else {
        switchByWidth(options.steps);
      }
    }
    start(
        [this, seen = options.loadsSeen] {
          ++loads;
          if (seen) ++*seen;
        },
        options.firstLoad);
  }

  void render() override {
    ++renders;
    // Recorded at draw time, so a test can tell that the redraw already saw the new step.
    drawnStep = widthStep();
    setBody(new QLabel(QString::number(cubit_->state())));
  }

  using AppScreen::body;
  using AppScreen::fillWithCanvas;

  int renders = 0;
  int loads = 0;
  int refreshes = 0;
  int stepChanges = 0;
  // widthStep() is -1 before the first layout, so -2 can only mean that nothing was drawn yet.
  int drawnStep = -2;

 private:
  std::shared_ptr<CounterCubit> cubit_;
};

TEST(AppScreen, RedrawsOnEveryNewStateAndClosesItsHolderWhenItGoes) {
  auto cubit = std::make_shared<CounterCubit>();
  auto screen = std::make_unique<CountingScreen>(cubit, CountingScreen::Options{});
  EXPECT_EQ(screen->objectName(), QStringLiteral("counting-screen"));
  EXPECT_EQ(screen->layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(screen->renders, 1);
  EXPECT_EQ(screen->loads, 1);  // at once, after the first render

  cubit->set(7);
  cubit->set(7);  // an equal state is not published
  EXPECT_EQ(screen->renders, 2);
  EXPECT_EQ(qobject_cast<QLabel*>(screen->body())->text(), QStringLiteral("7"));

  screen.reset();
  EXPECT_TRUE(cubit->isClosed());
  // The closed cubit drops the new value, so its state stays 7.
  cubit->set(8);
  EXPECT_EQ(cubit->state(), 7);
}

TEST(AppScreen, AFirstLoadAfterSetUpRunsOnceTheBuilderIsDoneAndNotForAScreenAlreadyGone) {
  auto cubit = std::make_shared<CounterCubit>();
  auto screen = std::make_unique<CountingScreen>(cubit, CountingScreen::Options{.firstLoad = AppScreen::FirstLoad::afterSetUp});
  EXPECT_EQ(screen->renders, 1);
  EXPECT_EQ(screen->loads, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return screen->loads == 1; }));

  // The screen's own counter dies with it at the end of the block, before the event loop runs
  // again, so a late load could only be seen in an int that outlives the screen.
  int loadsOfTheGone = 0;
  {
    CountingScreen gone(std::make_shared<CounterCubit>(),
                        {.firstLoad = AppScreen::FirstLoad::afterSetUp, .loadsSeen = &loadsOfTheGone});
  }
  ASSERT_TRUE(testing::waitUntilDrawn(screen.get()));  // what was queued before has run
  EXPECT_EQ(loadsOfTheGone, 0);
}

TEST(AppScreen, TheFirstResizeAndEveryResizeAcrossAStepRedraw) {
  auto cubit = std::make_shared<CounterCubit>();
  QWidget window;
  auto& screen = *new CountingScreen(cubit, {.steps = {600, 900}}, &window);
  EXPECT_EQ(screen.widthStep(), -1);  // not laid out yet
  // Qt holds back the resize event of a hidden child until it is shown, so step 1 (700 lies
  // between 600 and 900) is reached during showAndSettle.
  screen.setGeometry(0, 0, 700, 400);
  testing::showAndSettle(&window, QSize(1400, 400));
  EXPECT_EQ(screen.widthStep(), 1);
  EXPECT_EQ(screen.renders, 2);
  EXPECT_EQ(screen.drawnStep, 1);

  // The render counts add up from row to row, so the order matters. A width equal to a step
  // belongs to the upper side: 900 gives step 2 and 600 gives step 1, while 599 gives 0. Going
  // from 1400 to 599 crosses both steps but redraws once, from 3 to 4.
  const struct {
    int width;
    int step;
    int renders;
  } resizes[] = {{800, 1, 2}, {900, 2, 3}, {1400, 2, 3}, {599, 0, 4}, {600, 1, 5}};
  for (const auto& r : resizes) {
    screen.resize(r.width, 400);  // a shown child: the resize arrives at once
    EXPECT_EQ(screen.widthStep(), r.step) << r.width;
    EXPECT_EQ(screen.renders, r.renders) << r.width;
    EXPECT_EQ(screen.drawnStep, screen.widthStep()) << r.width;
  }

  // A screen with its own handler for the steps runs it instead of a redraw.
  auto& arranging = *new CountingScreen(cubit, {.steps = {600}, .ownStepHandler = true}, &window);
  arranging.setGeometry(0, 0, 500, 400);
  arranging.show();
  arranging.resize(650, 400);
  arranging.resize(700, 400);
  // One call for the first layout at 500 and one for crossing 600 on the way to 650; 700 stays in
  // the same step.
  EXPECT_EQ(arranging.stepChanges, 2);
  EXPECT_EQ(arranging.renders, 1);
}

TEST(AppScreen, TheBodyIsReplacedUnderTheHeaderWhoseRefreshActionIsKeyed) {
  auto cubit = std::make_shared<CounterCubit>();
  CountingScreen screen(cubit, {});
  testing::showAndSettle(&screen, QSize(500, 300));
  // A QPointer turns null when its widget is deleted, which shows that the old body is destroyed
  // and not merely hidden.
  QPointer<QWidget> first = screen.body();
  cubit->set(1);
  ASSERT_TRUE(testing::waitUntilDrawn(&screen));
  EXPECT_TRUE(first.isNull());
  ASSERT_NE(screen.body(), nullptr);
  EXPECT_TRUE(screen.body()->isVisible());
  auto* column = static_cast<QVBoxLayout*>(screen.layout());
  ASSERT_EQ(column->count(), 2);
  EXPECT_EQ(column->itemAt(0)->widget(), screen.header());
  EXPECT_EQ(column->itemAt(1)->widget(), screen.body());

  auto* refresh = screen.findChild<AppIconButton*>(QStringLiteral("counting-refresh"));
  ASSERT_NE(refresh, nullptr);
  EXPECT_EQ(refresh->toolTip(), QStringLiteral("تحديث"));
  EXPECT_EQ(refresh->appIcon(), AppIcons::refresh);
  refresh->click();
  EXPECT_EQ(screen.refreshes, 1);

  EXPECT_FALSE(screen.autoFillBackground());
  screen.fillWithCanvas();
  EXPECT_TRUE(screen.autoFillBackground());
  EXPECT_EQ(screen.palette().color(QPalette::Window), AppColors::canvas);
}

}  // namespace
}  // namespace orvanta
