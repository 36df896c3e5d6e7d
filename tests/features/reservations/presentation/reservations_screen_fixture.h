/*
 * Gives widget tests a window, the reservations screen and the real use cases behind it, on top of
 * the reservation fixture's data. A test seeds bookings, calls showScreen(), which waits for the
 * first load, and then works through find() and press(), followed by settle() when an action
 * starts a request. Widgets are looked up by object name, first in the window and then in visible
 * top-level widgets, because dialogs may live outside the window's tree. Teardown deletes open
 * dialogs before the base fixture lets its data go.
 */
#pragma once

#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "features/reservations/domain/usecases/reservation_usecases.h"
#include "features/reservations/presentation/cubit/reservations_cubit.h"
#include "features/reservations/presentation/screens/reservations_screen.h"
#include "features/resources/data/datasources/pricing_plan_local_data_source.h"
#include "features/resources/data/datasources/resource_local_data_source.h"
#include "features/resources/data/repositories/activity_repository_impl.h"
#include "features/resources/data/repositories/resource_audit_writer.h"
#include "features/resources/data/repositories/resource_repository_impl.h"
#include "features/resources/domain/usecases/manage_activities.h"
#include "features/resources/domain/usecases/pricing_plan_usecases.h"
#include "features/resources/domain/usecases/resource_usecases.h"
#include "features/resources/data/repositories/pricing_plan_repository_impl.h"
#include "features/sessions/domain/usecases/session_usecases.h"
#include "features/sessions/presentation/cubit/session_pricing_cubit.h"

#include "features/reservations/reservation_fixture.h"
#include "support/settled.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace orvanta::testing {

// The field whose line edit carries `key` (the field itself carries no key), under `root`.
inline AppTextField* textFieldOf(QLineEdit* edit) {
  // Climbs from the edit itself through its parents. A null edit skips the loop and gives null, so
  // a failed lookup can be passed straight in.
  for (QWidget* w = edit; w; w = w->parentWidget()) {
    if (auto* field = qobject_cast<AppTextField*>(w)) return field;
  }
  return nullptr;
}
// `root` must not be null; a key that is missing under it gives null.
inline AppTextField* textFieldOf(QWidget* root, const QString& key) {
  return textFieldOf(root->findChild<QLineEdit*>(key));
}

// The widget keyed `key` under `window` or in a shown dialog over it.
template <class W = QWidget>
W* findShown(QWidget& window, const QString& key) {
  // The window wins when a key exists in both places. This first search does not look at
  // visibility, so a hidden child of the window is found as well.
  if (auto* w = window.findChild<W*>(key)) return w;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    // findChild() looks at descendants only, so a dialog that carries the key itself has to be
    // compared here.
    if (top->objectName() == key) {
      if (auto* w = qobject_cast<W*>(top)) return w;
    }
    if (auto* w = top->findChild<W*>(key)) return w;
  }
  return nullptr;
}

// Deletes the dialogs a test left open, before its database goes.
inline void closeOpenDialogs() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // Deleted at once and not with deleteLater(), which would need another pass of the event loop.
    if (auto* dialog = qobject_cast<AppDialog*>(w)) delete dialog;
  }
}

// The lounge of the reservation fixture behind the real use cases, and a window to show the
// reservations screen and its dialogs in.
class ReservationsScreenFixture : public ReservationFixture {
 protected:
  void SetUp() override {
    // The base goes first, so its data exists before a test can build a screen on it.
    ReservationFixture::SetUp();
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(1366, 768);
    window.show();
  }

  void TearDown() override {
    closeOpenDialogs();
    ReservationFixture::TearDown();
  }

  // Each call makes a new cubit, so two contexts share the stored data but not the state. The
  // lambdas capture the fixture, so a context must not outlive it.
  ReservationDialogContext context() {
    std::shared_ptr<ReservationRepository> repo = reservations;
    ReservationsCubit::UseCases useCases{std::make_shared<GetReservations>(repo), std::make_shared<CreateReservation>(repo),
                                         std::make_shared<UpdateReservation>(repo),
                                         std::make_shared<MarkReservationAsNoShow>(repo),
                                         std::make_shared<StartSession>(repository)};
    ReservationDialogContext c;
    c.cubit = std::make_shared<ReservationsCubit>(std::move(useCases), clock);
    c.getAllResources = std::make_shared<GetAllResources>(repository);
    c.cancelReservation = std::make_shared<CancelReservation>(repo);
    c.getPricingPlans = std::make_shared<GetPricingPlans>(plans);
    c.sessions = repository;
    // A factory: each call makes a separate pricing cubit, so one dialog's chosen option does not
    // leak into the next.
    c.newPricing = [this] {
      return std::make_shared<SessionPricingCubit>(std::make_shared<GetResourcePricingOptions>(resourcesRepo),
                                                   std::make_shared<GetActivities>(activities));
    };
    User user;
    // The signed-in user is the fixture's employee, so actions on the screen are made under an id
    // the data knows.
    user.id = employee;
    user.username = QStringLiteral("cashier");
    c.user = user;
    // Stands in for navigation: tests check how often the sessions page was asked for.
    c.openSessions = [this] { ++sessionsOpened; };
    return c;
  }

  // The screen at `width`, after its first load.
  ReservationsScreen* showScreen(int width = 1366) {
    // Overwrites `screen` without deleting an earlier one. A test that calls this twice deletes
    // the first screen itself, or find() could return widgets of the old one.
    window.resize(width, 768);
    screen = new ReservationsScreen(context(), nullptr, &window);
    // No layout ties the screen to the window, so later width changes must resize both.
    screen->setGeometry(window.rect());
    screen->show();
    settle();
    return screen;
  }

  // Needs a screen. Waits until neither a load nor a request is running; a timeout is recorded as
  // a failure, but the test goes on.
  void settle() {
    EXPECT_TRUE(waitUntilDrawn(&window, [&] {
      const ReservationsState& s = screen->cubit().state();
      return !s.isLoading && !s.isSubmitting;
    }));
  }

  template <class W = QWidget>
  W* find(const QString& key) {
    return findShown<W>(window, key);
  }

  // A failed ASSERT leaves this helper only, not the calling test, so the steps after it still
  // run.
  static void press(QWidget* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }

  // The keys of a dialog's action buttons, in order.
  static QStringList actionKeys(AppDialog* dialog) {
    QStringList keys;
    for (AppButton* b : dialog->findChildren<AppButton*>()) {
      // The prefix keeps out other buttons such as "reservation-started-session", and hidden
      // buttons are left out, so the result is what the operator can press.
      if (b->objectName().startsWith(QStringLiteral("reservation-details-")) && b->isVisible()) keys << b->objectName();
    }
    return keys;
  }

  // These members are initialised when the fixture object is built, before SetUp() runs, so they
  // need `db` and `clock` from the base at that point. Their order matters too: the repositories
  // below use the sources and the audit writer above them.
  std::shared_ptr<ResourceLocalDataSource> resourceSource = std::make_shared<ResourceLocalDataSource>(*db);
  std::shared_ptr<PricingPlanLocalDataSource> planSource = std::make_shared<PricingPlanLocalDataSource>(*db);
  std::shared_ptr<ResourceAuditWriter> resourceAudit = std::make_shared<ResourceAuditWriter>(clock);
  std::shared_ptr<ResourceRepository> resourcesRepo =
      std::make_shared<ResourceRepositoryImpl>(resourceSource, planSource, resourceAudit, db, nullptr, clock);
  std::shared_ptr<PricingPlanRepository> plans =
      std::make_shared<PricingPlanRepositoryImpl>(planSource, resourceAudit, db, clock);
  std::shared_ptr<ActivityRepository> activities =
      std::make_shared<ActivityRepositoryImpl>(db, planSource, resourceAudit, clock);

  // Declared after the repositories, so it is destroyed before them, together with the screen it
  // owns.
  QWidget window;
  ReservationsScreen* screen = nullptr;
  int sessionsOpened = 0;
};

}  // namespace orvanta::testing
