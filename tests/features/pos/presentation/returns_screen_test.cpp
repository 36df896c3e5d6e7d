#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dense_list.h"
#include "features/pos/domain/usecases/pos_usecases.h"
#include "features/pos/presentation/cubit/returns_cubit.h"
#include "features/pos/presentation/screens/returns_screen.h"

#include "features/pos/pos_fixture.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

class ReturnsScreenTest : public testing::PosFixture {
 protected:
  void SetUp() override {
    PosFixture::SetUp();
    cola = seedProduct(QStringLiteral("كولا"), 1000);
    chips = seedProduct(QStringLiteral("شيبسي"), 500, 0, 0);
    openShift();
    sale = ok(repository->processSale(cart({line(cola, 3, 1000, QStringLiteral("كولا"))}, 0, PaymentMethodKind::cash)));
    // A line sold before costs were kept: it cannot go back into stock.
    sync([&](AppDatabase& d) {
      d.execute("UPDATE transaction_items SET total_cost_snapshot = NULL, cost_basis = NULL WHERE transaction_id = ?", {sale.id});
    });
  }

  std::unique_ptr<ReturnsScreen> open(QSize size) {
    ReturnsCubit::Dependencies deps;
    deps.getSaleById = std::make_shared<GetSaleById>(repository);
    deps.processReturn = std::make_shared<ProcessReturn>(repository, [] { return false; }, clock);
    deps.repository = repository;
    deps.clock = clock;
    deps.userId = admin;
    deps.role = QStringLiteral("admin");
    auto screen = std::make_unique<ReturnsScreen>(std::make_shared<ReturnsCubit>(std::move(deps)));
    testing::showAndSettle(screen.get(), size);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->cubit().state().recentSales.empty(); }, 10000));
    QTest::qWait(30);
    return screen;
  }

  template <class T = QWidget>
  static T* find(QWidget* root, const QString& key) {
    return root->findChild<T*>(key);
  }

  QString cola, chips;
  Sale sale;
};

TEST_F(ReturnsScreenTest, takesAChosenLineBackAndNamesWhatDidNotGoBackIntoStock) {
  auto screen = open(QSize(1200, 800));
  testing::saveScreenshot(screen.get(), QStringLiteral("returns_selection"), QSize(1200, 800));
  auto* recent = find<DenseRow>(screen.get(), QStringLiteral("returns-recent:") + sale.id);
  ASSERT_NE(recent, nullptr);
  QTest::mouseClick(recent, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->cubit().state().originalSale.has_value(); }, 5000));
  const std::optional<QString> requestId = screen->cubit().state().requestId;

  const QString key = saleLineKey(sale.items[0]);
  auto* box = find<QCheckBox>(screen.get(), QStringLiteral("return-item-check:") + key);
  ASSERT_NE(box, nullptr);
  box->click();
  QTest::qWait(30);
  find<AppButton>(screen.get(), QStringLiteral("return-item-more:") + key)->click();
  QTest::qWait(30);
  EXPECT_EQ(screen->cubit().state().selectedItems.at(key).quantity, 2);
  find<QPlainTextEdit>(screen.get(), QStringLiteral("returns-reason"))->setPlainText(QStringLiteral("تالف"));
  if (auto* area = find<AppTextArea>(screen.get(), QStringLiteral("returns-reason"))) area->setText(QStringLiteral("تالف"));
  testing::saveScreenshot(screen.get(), QStringLiteral("returns_flow_wide"), QSize(1200, 800));
  testing::saveScreenshot(screen.get(), QStringLiteral("returns_flow_narrow"), QSize(700, 1000));
  EXPECT_EQ(screen->cubit().state().requestId, requestId);

  find<AppButton>(screen.get(), QStringLiteral("returns-complete"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->cubit().state().originalSale && !screen->cubit().state().isLoading; }, 10000));
  EXPECT_EQ(count("transactions", "type = 'return'"), 1);
  EXPECT_EQ(screen->cubit().lastUnrestocked(), std::vector<QString>{QStringLiteral("كولا")});
  testing::saveScreenshot(screen.get(), QStringLiteral("returns_done"), QSize(1200, 800));
}

}  // namespace
}  // namespace orvanta
