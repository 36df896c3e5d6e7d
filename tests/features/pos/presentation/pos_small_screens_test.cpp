/*
 * Drives the real point-of-sale page through router, shell and checkout dialog, and measures
 * whether its parts fit the window. The fixture keeps one seeded database for the whole test,
 * while openPos rebuilds the registry, router and view for each edition and size. That order
 * matters: registrations come first, then the router and the sign-in, then the route, and the view
 * last. The test then reads geometry from the drawn widgets and from the card grid, so it waits
 * for drawing to finish before it measures.
 */
#include "core/di/service_registry.h"
#include "core/edition/app_edition.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/utils/clock.h"
#include "core/widgets/app_text.h"
#include "core/widgets/card_grid_view.h"
#include "core/widgets/cash_received_field.h"
#include "features/customers/data/customers_data_registration.h"
#include "features/customers/presentation/customers_presentation_registration.h"
#include "features/pos/data/repositories/pos_repository_impl.h"
#include "features/pos/domain/usecases/pos_usecases.h"
#include "features/pos/presentation/pages/pos_screen.h"
#include "features/pos/presentation/pos_presentation_registration.h"
#include "features/pos/presentation/widgets/pos_widgets.h"
#include "features/pos/presentation/widgets/process_sale_dialog.h"

#include "features/pos/presentation/pos_screen_fixture.h"
#include "support/fake_platform_channels.h"
#include "support/fake_sign_in.h"
#include "support/registry_scope.h"
#include "support/screenshot.h"
#include "support/settled.h"
#include "support/signed_out_auth.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <optional>

namespace orvanta {
namespace {

// The point of sale as a cashier meets it, inside its edition's shell, at the two small screens
// the shops use.
class PosSmallScreensTest : public testing::PosScreenFixture {
 protected:
  // The base SetUp has to run first, since the repository is built from the db, stock and clock of
  // the base fixture. The last three dependencies stay null; the sale is not completed in this
  // test, which opens the checkout and dismisses it.
  void SetUp() override {
    PosScreenFixture::SetUp();
    processSale = std::make_shared<ProcessSale>(
        std::make_shared<POSRepositoryImpl>(POSRepositoryImpl::Dependencies{db, stock, clock, nullptr, nullptr, nullptr}));
  }

  // Taken down against the order of building: the view holds a reference to the router, and the
  // router was made while the registry was in force. All three go before the base fixture lets go
  // of the database they share.
  void TearDown() override {
    view_.reset();
    router_.reset();
    registry_.reset();
    PosScreenFixture::TearDown();
  }

  // Builds the app anew for one edition and window size, and may be called again and again in one
  // test. The old view, router and registry are dropped first, in the same order as in TearDown,
  // so that two registries do not overlap. An ASSERT in here ends only this helper and not the
  // test, which is why the caller checks screen() for null afterwards.
  void openPos(AppEdition edition, QSize size) {
    view_.reset();
    router_.reset();
    registry_.reset();
    // Starts from an empty registry, so whatever the page asks for has to be registered below
    // before the router and view are made.
    registry_.emplace(testing::RegistryScope::Start::empty);
    ServiceRegistry& r = registry_->registry();
    r.registerSingleton<AppEdition>(std::make_shared<AppEdition>(edition));
    r.registerSingleton<AppDatabase>(db);
    r.registerSingleton<Clock>(std::static_pointer_cast<Clock>(clock));
    r.registerSingleton<AuthCubit>(testing::signedOutAuthCubit(db));
    registerCustomersDataDependencies(r);
    registerCustomersPresentationDependencies(r);
    registerPosPresentationDependencies(r);
    // Must follow registerPosPresentationDependencies, whose PosCubit factory it replaces. The
    // replacement comes from the fixture, with a tax fraction of 0.14, so the checkout has a tax
    // to show.
    registry_->replaceFactory<PosCubit>([this](ServiceRegistry&) { return newCubit(0.14); });
    router_ = std::make_unique<AppRouter>(edition, signIn_, testing::memoryPreferences());
    // Users exist and an admin signs in, which lets the router leave its start location "/". Going
    // to the point of sale waits for that move, so that the redirect after sign-in does not land
    // on top of it.
    signIn_.answerHasUsers(true);
    signIn_.signIn(testing::userWith(admin, UserRole::admin));
    (void)QTest::qWaitFor([&] { return router_->location() != QStringLiteral("/"); });
    router_->go(AppRoutes::pos);
    view_ = std::make_unique<RouterView>(*router_);
    view_->setLayoutDirection(Qt::RightToLeft);
    testing::showAndSettle(view_.get(), size);
    // A drawn window is not enough: the products load on their own, and the grid has nothing to
    // measure until the list is filled and isLoading is false again.
    ASSERT_TRUE(testing::waitUntilDrawn(view_.get(), [&] {
      PosScreen* s = screen();
      return s && !s->cubit().state().products.empty() && !s->cubit().state().isLoading;
    }));
  }

  // Null before openPos has made a view, and also when the router shows some other page.
  [[nodiscard]] PosScreen* screen() const { return view_ ? view_->findChild<PosScreen*>() : nullptr; }

  // Whether all of `widget` shows inside `area` (both mapped to the window).
  static bool whollyInside(const QWidget* widget, const QWidget* area) {
    // Each rectangle is mapped to its own widget's window, so the two compare properly only when
    // both widgets are in the same window. A hidden widget counts as not inside, even if its
    // geometry would fit.
    const QRect shown(widget->mapTo(widget->window(), QPoint()), widget->size());
    const QRect room(area->mapTo(area->window(), QPoint()), area->size());
    return widget->isVisible() && room.contains(shown);
  }

  // Members are destroyed from the last to the first, so the view goes before the router, and the
  // router before the sign-in it was given.
  testing::FakeSignIn signIn_;
  std::optional<testing::RegistryScope> registry_;
  std::unique_ptr<AppRouter> router_;
  std::unique_ptr<RouterView> view_;
};

// Runs four rounds, two editions by two sizes, over the same ten products. The trace name, such as
// retail_1024x768, tells which round failed and also names the screenshots.
TEST_F(PosSmallScreensTest, theGridTheCartAndTheCheckoutFitBothEditionsAt1366And1024) {
  std::vector<QString> ids;
  const QString names[] = {QStringLiteral("مياه معدنية كبيرة ١٫٥ لتر"), QStringLiteral("شيبسي بالجبنة والطماطم"),
                           QStringLiteral("قهوة تركي محوجة"), QStringLiteral("عصير مانجو طبيعي"),
                           QStringLiteral("بسكويت شوكولاتة"), QStringLiteral("كولا"), QStringLiteral("شاي بالنعناع"),
                           QStringLiteral("كرواسون بالزبدة"), QStringLiteral("مشروب طاقة"), QStringLiteral("لبان")};
  // Prices run from 12.50 to 57.50 in steps of 5.00. Even indexes get 3 in stock, under the
  // reorder level of 5, and odd ones get 40. The ids are kept in the order of names, so ids[i] and
  // names[i] are the same product.
  for (int i = 0; i < 10; ++i) {
    // Every other product is low on stock, so its badge shows.
    ids.push_back(seed({.name = names[i], .price = 1250 + 500 * i, .quantity = i % 2 == 0 ? 3 : 40, .reorderLevel = 5}));
  }
  start(QStringLiteral("كريم"));

  for (const AppEdition edition : {AppEdition::lounge, AppEdition::retail}) {
    for (const QSize size : {QSize(1366, 768), QSize(1024, 768)}) {
      const QString name = QStringLiteral("%1_%2x%3")
                               .arg(edition == AppEdition::retail ? QStringLiteral("retail") : QStringLiteral("lounge"))
                               .arg(size.width())
                               .arg(size.height());
      SCOPED_TRACE(name.toStdString());
      openPos(edition, size);
      PosScreen* pos = screen();
      ASSERT_NE(pos, nullptr);
      // Four different products make four cart lines of one unit each, all with steppers of their
      // own.
      for (int i = 0; i < 4; ++i) pos->cubit().addToCart(byName(pos->cubit().state(), names[i]));
      ASSERT_TRUE(testing::waitUntilDrawn(view_.get()));
      testing::saveScreenshot(view_.get(), QStringLiteral("pos_") + name, size);

      // Whole tiles: every card of the first screenful stands inside the grid, with its name and
      // stock label inside the card.
      auto* cards = view_->findChild<CardGridView*>();
      ASSERT_NE(cards, nullptr);
      QWidget* grid = cards->viewport();
      ASSERT_GE(cards->paintedCards().first, 0);
      // The painted range includes both ends, hence the <=. The check above on its first index
      // makes sure that the loop has a card to look at.
      for (int i = cards->paintedCards().first; i <= cards->paintedCards().second; ++i) {
        const QRect card = cards->cardRect(i);
        const QString id = cards->model()->row(i).id;
        const std::string name = cards->model()->row(i).title.toStdString();
        // Cards that start below the viewport are passed over. One that is cut by the bottom edge
        // is still checked for its width and its parts.
        if (card.y() > grid->height()) continue;
        EXPECT_GE(card.left(), 0) << name;
        // QRect::right() is left + width - 1, so a card that ends flush with a 900 wide grid has
        // right() 899; the + 1 makes up for that.
        EXPECT_LE(card.right() + 1, grid->width()) << name;
        for (const char* part : {"product-card-name-", "product-card-stock-", "product-card-price-"}) {
          // The parts are painted by the grid and are not child widgets, so they are looked up by
          // row and by part name with the product id at its end.
          const std::optional<DenseListView::PartHit> shown = cards->findPart(i, QString::fromUtf8(part) + id);
          ASSERT_TRUE(shown) << part;
          EXPECT_TRUE(card.contains(shown->rect)) << part << " " << name;
          // Whole, not cut to an ellipsis.
          EXPECT_FALSE(shown->elided) << part << " " << name;
        }
      }

      // A few cart lines with their steppers.
      auto* cart = view_->findChild<QWidget*>(QStringLiteral("pos-cart-panel"));
      ASSERT_NE(cart, nullptr);
      int linesShown = 0;
      for (int i = 0; i < 4; ++i) {
        auto* plus = cart->findChild<QWidget*>(QStringLiteral("cart-inc-") + ids[i]);
        auto* minus = cart->findChild<QWidget*>(QStringLiteral("cart-dec-") + ids[i]);
        ASSERT_NE(plus, nullptr);
        auto* lines = cart->findChild<QScrollArea*>()->viewport();
        // A line counts only when both its steppers are whole within the cart's scroll viewport.
        // Three of the four lines are enough, as the fourth may need scrolling.
        if (whollyInside(plus, lines) && whollyInside(minus, lines)) ++linesShown;
      }
      EXPECT_GE(linesShown, 3);
      EXPECT_TRUE(whollyInside(view_->findChild<QWidget*>(QStringLiteral("pos-checkout-button")), view_.get()));

      // The checkout: the amount due and the cash received stand together.
      view_->findChild<QAbstractButton*>(QStringLiteral("pos-checkout-button"))->click();
      QPointer<ProcessSaleDialog> dialog;
      ASSERT_TRUE(QTest::qWaitFor([&] {
        dialog = view_->findChild<ProcessSaleDialog*>();
        return dialog && dialog->isVisible();
      }));
      ASSERT_TRUE(testing::waitUntilDrawn(dialog));
      QWidget* due = dialog->findChild<QWidget*>(QStringLiteral("sale-bill-due"));
      QLineEdit* received = dialog->cashField()->findChild<QLineEdit*>();
      ASSERT_NE(due, nullptr);
      ASSERT_NE(received, nullptr);
      // Focus comes first and scrolling after it, with a redraw after both, so the geometry below
      // is that of a cashier about to type the cash.
      received->setFocus();
      ASSERT_TRUE(testing::waitUntilDrawn(dialog));
      // Only scroll areas that hold the field are moved. The amount due is not scrolled to, and so
      // the checks below show whether it stays in view by itself.
      for (auto* scroll : dialog->findChildren<QScrollArea*>()) {
        if (scroll->isAncestorOf(received)) scroll->ensureWidgetVisible(received);
      }
      ASSERT_TRUE(testing::waitUntilDrawn(dialog));
      EXPECT_TRUE(whollyInside(due, dialog)) << "the amount due scrolled away";
      // Walks up through the parents and wants the widget whole in the viewport of each scroll
      // area on the way. A widget outside any scroll area passes, since no viewport can clip it.
      const auto visibleIn = [](QWidget* w) {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
          if (auto* area = qobject_cast<QScrollArea*>(p)) {
            if (!whollyInside(w, area->viewport())) return false;
          }
        }
        return true;
      };
      EXPECT_TRUE(visibleIn(due)) << "the amount due is out of view";
      EXPECT_TRUE(visibleIn(received)) << "the cash received is out of view";
      testing::saveScreenshot(dialog, QStringLiteral("pos_checkout_") + name, dialog->size());
      dialog->dismiss();
      // The next round destroys the view under which the dialog was found, so this round waits
      // until the dialog is hidden or deleted.
      ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull() || !dialog->isVisible(); }));
    }
  }
}

}  // namespace
}  // namespace orvanta
