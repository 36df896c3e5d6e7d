#include "features/sessions/presentation/widgets/settlement_history_dialog.h"

#include "core/di/service_registry.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/status_badge.h"
#include "features/sessions/domain/usecases/session_usecases.h"
#include "features/sessions/domain/usecases/settlement_correction_usecases.h"
#include "features/sessions/presentation/cubit/settlement_history_cubit.h"
#include "features/sessions/data/sessions_data_registration.h"
#include "features/sessions/presentation/sessions_presentation_registration.h"

#include "features/sessions/data/correction_fixture.h"
#include "support/await_future.h"
#include "support/dialog_screenshot.h"
#include "support/registry_scope.h"
#include "support/screenshot.h"
#include "support/settled.h"

#include <gtest/gtest.h>

#include <optional>

#include <QAbstractButton>

namespace orvanta {
namespace {

class SettlementHistoryTest : public testing::CorrectionFixture {
 protected:
  void SetUp() override {
    CorrectionFixture::SetUp();
    registry_.emplace(testing::RegistryScope::Start::empty);
    ServiceRegistry& r = registry_->registry();
    r.registerSingleton<AppDatabase>(db);
    r.registerSingleton<Clock>(std::static_pointer_cast<Clock>(clock));
    registerSessionsDataDependencies(r);
    registerSessionsPresentationDependencies(r);
    registry_->replace<SessionRepository>(std::static_pointer_cast<SessionRepository>(repository));
    registry_->replace<GetSettlementCorrectionSummary>(std::make_shared<GetSettlementCorrectionSummary>(corrections));
    registry_->replace<GetSettlementCorrectionSummaries>(std::make_shared<GetSettlementCorrectionSummaries>(corrections));
    host = std::make_unique<QWidget>();
    testing::showAndSettle(host.get(), {1366, 768});
  }
  void TearDown() override { registry_.reset(); }

  std::optional<testing::RegistryScope> registry_;

  // A completed card settlement of `amount`, ended `minutes` after the clock's start.
  QString settled(int64_t amount, int minutes, const QString& name) {
    const Session s = start(name);
    clock->advanceSeconds(60);
    sql("UPDATE sessions SET status = 'completed', end_time = ?, total_cost = ? WHERE id = ?",
        {DateTime::fromQDateTime(clock->now()).addSeconds(minutes * 60).toStorageText(), amount, s.id});
    sql("UPDATE resources SET status = 'available' WHERE id = ?", {resource});
    seedSettlement(s.id, amount, 0, QStringLiteral("card"), std::nullopt);
    return s.id;
  }

  SettlementHistoryDialog* open(SettlementCorrector corrector = {}) {
    auto* dialog = showSettlementHistoryDialog(
        host.get(), sessionDialogSources(registry_->registry()).newSettlementHistory(), admin, std::move(corrector));
    EXPECT_TRUE(testing::waitUntilDrawn(dialog, [&] { return dialog->list() != nullptr; }, 20000));
    return dialog;
  }

  std::unique_ptr<QWidget> host;
};

TEST_F(SettlementHistoryTest, ListsTheFiftyLatestCompletedSessionsWithoutVoidedOnes) {
  const QString earliest = settled(1000, 0, QStringLiteral("الأول"));
  for (int i = 1; i <= 50; ++i) settled(1000, i, QStringLiteral("عميل %1").arg(i));
  const Session voided = start(QStringLiteral("ملغاة"));
  ok(repository->voidSession(admin, QStringLiteral("تجربة"), voided.id));

  auto cubit = ServiceRegistry::instance().get<SettlementHistoryCubit>();
  testing::await(cubit->load(), 60000);
  ASSERT_EQ(cubit->state().sessions.size(), 50u);
  EXPECT_EQ(cubit->state().sessions.front().customerName, QStringLiteral("عميل 50"));
  for (const Session& s : cubit->state().sessions) {
    EXPECT_NE(s.id, earliest);
    EXPECT_NE(s.id, voided.id);
  }
  EXPECT_EQ(cubit->state().summaries.size(), 50u);
}

TEST_F(SettlementHistoryTest, ShowsEachSettlementsStatusAndOffersTheCorrectionUnlessFullyReversed) {
  openShift();
  const QString reversed = settled(1140, 1, QStringLiteral("منى"));
  const QString untouched = settled(500, 2, QStringLiteral("كريم"));
  ASSERT_TRUE(testing::await(corrections->reverseSettlement(admin, std::nullopt, QStringLiteral("خطأ"), {}, reversed)).isOk());

  int opened = 0;
  SettlementHistoryDialog* dialog = open([&](QWidget*, const QString&, const QString& sessionId,
                                             const SettlementCorrectionSummary&, auto done) {
    ++opened;
    EXPECT_EQ(sessionId, untouched);
    done(std::nullopt);  // cancelled: nothing reloads
  });
  testing::saveDialogScreenshot(dialog, QStringLiteral("settlement_history_dialog"));
  EXPECT_EQ(dialog->findChild<StatusBadge*>("settlement-status-" + reversed)->label(), QStringLiteral("معكوسة بالكامل"));
  EXPECT_EQ(dialog->findChild<QWidget*>("settlement-correct-" + reversed), nullptr);
  EXPECT_EQ(dialog->findChild<StatusBadge*>("settlement-status-" + untouched)->label(), QStringLiteral("بدون تصحيح"));
  auto* correct = dialog->findChild<QAbstractButton*>("settlement-correct-" + untouched);
  ASSERT_NE(correct, nullptr);
  const auto& corrections = dialog->cubit()->state().summaries.at(reversed).corrections;
  ASSERT_EQ(corrections.size(), 1u);
  auto* row = dialog->findChild<DenseRow*>("settlement-correction-" + corrections.front().id);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->titleText()->text(), QStringLiteral("عكس كامل · ١١٫٤٠ ج.م"));
  EXPECT_TRUE(row->subtitleText()->text().startsWith(QStringLiteral("بطاقة · ")));
  EXPECT_TRUE(row->subtitleText()->text().endsWith(QStringLiteral(" · manager · خطأ")));
  correct->click();
  EXPECT_EQ(opened, 1);
  dialog->dismiss();
}

}  // namespace
}  // namespace orvanta
