/*
 * Drives the returns cubit through search, line selection, quoting, refund allocation and the
 * final write, against the fixture's repository and a clock the tests move. HeldRepository sits
 * between the cubit and that repository and can delay one sale read or one quote, which lets a
 * test make an older answer arrive after a newer one. Cubit calls give futures, so a test settles
 * them before it reads the state, and leaves one unsettled where the order of answers is the
 * point.
 */
#include "features/pos/domain/usecases/pos_usecases.h"
#include "features/pos/presentation/cubit/returns_cubit.h"

#include "features/pos/pos_fixture.h"

#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// The real repository, except that one sale read or quote can be held back and answered later,
// after the answers asked for behind it.
class HeldRepository : public POSRepository {
 public:
  explicit HeldRepository(std::shared_ptr<POSRepository> inner) : inner_(std::move(inner)) {}
  Future<Sale> processSale(const ProcessSaleParams& p) override { return inner_->processSale(p); }
  Future<ProcessedReturn> processReturn(const ProcessReturnParams& p, bool allow) override {
    return inner_->processReturn(p, allow);
  }
  Future<ReturnQuote> quoteReturn(const std::vector<SaleItem>& items, const QString& saleId) override {
    // The inner call is made at once and just its answer is withheld, so a held quote reflects the
    // data at the time it was asked for.
    return hold(inner_->quoteReturn(items, saleId), heldQuote_);
  }
  Future<Sale> getSaleById(const QString& id) override { return hold(inner_->getSaleById(id), heldSale_); }
  Future<std::vector<Sale>> getSalesHistory(const DateTime& from, const DateTime& to) override {
    return inner_->getSalesHistory(from, to);
  }

  // The next quote (or sale read) is held until release().
  void holdNextQuote() { holdQuote_ = true; }
  void holdNextSale() { holdSale_ = true; }
  void release() {
    // A slot is empty unless something was held, and it is emptied after it runs. A second
    // release() therefore does not finish the same promise twice.
    for (auto* held : {&heldQuote_, &heldSale_}) {
      if (*held) (*held)();
      *held = nullptr;
    }
  }

 private:
  template <class T>
  Future<T> hold(Future<T> answer, std::function<void()>& slot) {
    // The slot's address tells which flag belongs to this call: the quote slot goes with
    // holdQuote_, the other with holdSale_.
    bool& armed = &slot == &heldQuote_ ? holdQuote_ : holdSale_;
    if (!armed) return answer;
    // Disarming here lets the next request of the same kind pass straight through and overtake the
    // held one.
    armed = false;
    // QPromise can be moved but not copied, while std::function needs a callable it can copy, so
    // the lambda shares the promise through a pointer.
    auto promise = std::make_shared<QPromise<Result<T>>>();
    promise->start();
    slot = [promise, answer]() mutable {
      // result() waits for the inner answer if it is not in yet, so release() may block for a
      // moment.
      promise->addResult(answer.result());
      promise->finish();
    };
    return promise->future();
  }

  std::shared_ptr<POSRepository> inner_;
  bool holdQuote_ = false, holdSale_ = false;
  std::function<void()> heldQuote_, heldSale_;
};

class ReturnsCubitTest : public testing::PosFixture {
 protected:
  void SetUp() override {
    PosFixture::SetUp();
    // Wraps the fixture's repository, so sales written directly through it are found by reads that
    // go through the wrapper.
    held = std::make_shared<HeldRepository>(repository);
    cola = seedProduct(QStringLiteral("كولا"), 1000, 200, 120000);
    openShift();
  }

  std::unique_ptr<ReturnsCubit> cubit(const QString& role = QStringLiteral("admin"), bool allowEmployees = false) {
    ReturnsCubit::Dependencies deps;
    deps.getSaleById = std::make_shared<GetSaleById>(held);
    // The write goes to the plain repository, while sale reads and quotes go through the one that
    // can hold them. The employee right is given twice from the same argument, to the use case
    // here and to the cubit below.
    deps.processReturn = std::make_shared<ProcessReturn>(repository, [allowEmployees] { return allowEmployees; }, clock);
    deps.repository = held;
    deps.clock = clock;
    deps.userId = role == QLatin1String("admin") ? admin : employee;
    deps.role = role;
    deps.allowEmployeeReturns = allowEmployees;
    return std::make_unique<ReturnsCubit>(std::move(deps));
  }

  // A failed ASSERT leaves just this helper, not the test that called it. The wait keeps the event
  // loop running, so answers delivered through it can arrive.
  static void settle(const QFuture<void>& f) { ASSERT_TRUE(QTest::qWaitFor([&] { return f.isFinished(); }, 10000)); }
  // An ASSERT cannot be used in a function that returns a value, hence EXPECT. After a timeout,
  // result() still waits for the future to finish.
  static bool settled(const QFuture<bool>& f) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.isFinished(); }, 10000));
    return f.result();
  }

  ProcessSaleParams mixedCart(int64_t units) {
    ProcessSaleParams p = cart({line(cola, units, 1000)}, 0, PaymentMethodKind::mixed);
    // Card takes three quarters and cash one quarter: 4 units at 1000 give 3000 and 1000. The
    // position in this list is the part index used by the allocations, 0 for card and 1 for cash.
    p.tenderParts = std::vector<TenderPart>{{QStringLiteral("card"), units * 750, std::nullopt},
                                            {QStringLiteral("cash"), units * 250, std::nullopt}};
    return p;
  }

  QString cola;
  std::shared_ptr<HeldRepository> held;
};

TEST_F(ReturnsCubitTest, oneRequestIdPerChosenSaleKeptThroughAFailedAttempt) {
  const Sale sale = ok(repository->processSale(cart({line(cola, 3, 1000)}, 0, PaymentMethodKind::cash)));
  auto returns = cubit();
  settle(returns->searchSale(sale.id));
  ASSERT_TRUE(returns->state().originalSale.has_value());
  const std::optional<QString> requestId = returns->state().requestId;
  ASSERT_TRUE(requestId.has_value());
  const QString key = saleLineKey(sale.items[0]);
  // Three units were sold, so choosing four is refused with an error and two are chosen next.
  settle(returns->selectItem(key, 4));
  EXPECT_EQ(returns->state().error, QStringLiteral("الكمية غير صالحة"));
  settle(returns->selectItem(key, 2));
  EXPECT_EQ(returns->state().refundAmount(), 2000);

  // The shift closes: the write fails and the request id stays.
  sql("UPDATE shifts SET closed_at = ?", {now()});
  EXPECT_FALSE(settled(returns->processReturn(QStringLiteral("تالف"))));
  EXPECT_TRUE(returns->state().error->startsWith(QStringLiteral("فشل إتمام الإرجاع: ")));
  EXPECT_EQ(returns->state().requestId, requestId);
  openShift();
  EXPECT_TRUE(settled(returns->processReturn(QStringLiteral("تالف"))));
  // Confirming again under the same request id reports success but adds no second row, which is
  // what makes a retry harmless.
  EXPECT_TRUE(settled(returns->processReturn(QStringLiteral("تالف"))));
  EXPECT_EQ(count("transactions", "type = 'return'"), 1);
  returns->reset();
  EXPECT_FALSE(returns->state().requestId.has_value());
  settle(returns->searchSale(sale.id));
  // The same sale chosen after a reset counts as a new return, so it must not reuse the old id.
  EXPECT_NE(returns->state().requestId, requestId);
}

TEST_F(ReturnsCubitTest, anEmployeeReturnsOnlyWhenAllowed) {
  const Sale sale = ok(repository->processSale(cart({line(cola, 1, 1000)}, 0)));
  // Both rounds use the same one-unit sale. The refused round must write nothing, or the allowed
  // round would have no unit left to return.
  for (bool allowed : {false, true}) {
    auto returns = cubit(QStringLiteral("employee"), allowed);
    returns->selectSale(sale);
    settle(returns->selectItem(saleLineKey(sale.items[0]), 1));
    EXPECT_EQ(settled(returns->processReturn(QStringLiteral("تالف"))), allowed);
    if (!allowed) {
      EXPECT_EQ(returns->state().error, QStringLiteral("ليس لديك صلاحية معالجة المرتجعات"));
    }
  }
}

TEST_F(ReturnsCubitTest, aMixedSaleIsQuotedAndItsRefundProposedOverTheParts) {
  const Sale sale = ok(repository->processSale(mixedCart(4)));
  auto returns = cubit();
  returns->selectSale(sale);
  const QString key = saleLineKey(sale.items[0]);
  // A quote asked for one unit is dropped when two are chosen before it arrives.
  const QFuture<void> dropped = returns->selectItem(key, 1);
  settle(returns->selectItem(key, 2));
  // A dropped quote's future still has to finish, even though its answer is not used.
  settle(dropped);
  ASSERT_TRUE(returns->state().quote.has_value());
  EXPECT_EQ(returns->state().quote->refundAmount, 2000);
  // The 2000 refund follows the sale's own split of 3000 card to 1000 cash, 3:1, which gives 1500
  // and 500.
  EXPECT_EQ(returns->state().allocation, (std::map<int64_t, int64_t>{{0, 1500}, {1, 500}}));
  EXPECT_EQ(returns->allocationError(), std::nullopt);
  // Part 1 still holds 500, so the parts now add up to 2500 against a refund of 2000. Setting part
  // 1 to 0 below makes them agree again.
  returns->setPartRefund(0, 2000);
  EXPECT_TRUE(returns->allocationError().has_value());
  returns->setPartRefund(1, 0);
  EXPECT_EQ(returns->allocationError(), std::nullopt);
  EXPECT_TRUE(settled(returns->processReturn(QStringLiteral("تالف"))));
  const auto rows = rowsWhere("WHERE type = 'return'");
  ASSERT_EQ(rows.size(), 1u);
  // The whole refund went to part 0, so a single card row is written, with the amount negative.
  EXPECT_EQ(rows[0].paymentMethod, "card");
  EXPECT_EQ(rows[0].amount, -2000);
}

TEST_F(ReturnsCubitTest, anOlderSearchOrQuoteAnswerNeverReplacesANewerOne) {
  const Sale first = ok(repository->processSale(cart({line(cola, 1, 1000)}, 0)));
  const Sale second = ok(repository->processSale(mixedCart(4)));
  auto returns = cubit();
  held->holdNextSale();
  const QFuture<void> older = returns->searchSale(first.id);
  // The hold was used up by the first search, so this one is answered normally while the older one
  // waits.
  settle(returns->searchSale(second.id));
  held->release();
  settle(older);
  EXPECT_EQ(returns->state().originalSale->id, second.id);
  EXPECT_FALSE(returns->state().isLoading);

  // The quote of one unit arrives after the quote of two: the two-unit quote stays.
  const QString key = saleLineKey(second.items[0]);
  held->holdNextQuote();
  const QFuture<void> slow = returns->selectItem(key, 1);
  settle(returns->selectItem(key, 2));
  held->release();
  settle(slow);
  EXPECT_EQ(returns->state().quote->refundAmount, 2000);
  // Back to one unit: the held answer for one unit, asked before, still loses to the newest.
  held->holdNextQuote();
  // Quotes are asked for 1, 2 and 1 units, and the first is answered last. One unit refunds 1000,
  // split 750 to card and 250 to cash.
  const QFuture<void> stale = returns->selectItem(key, 1);
  settle(returns->selectItem(key, 2));
  settle(returns->selectItem(key, 1));
  held->release();
  settle(stale);
  EXPECT_EQ(returns->state().quote->refundAmount, 1000);
  EXPECT_EQ(returns->state().allocation, (std::map<int64_t, int64_t>{{0, 750}, {1, 250}}));
}

TEST_F(ReturnsCubitTest, aTypedAllocationSurvivesLaterQuotesUntilItIsReset) {
  const Sale sale = ok(repository->processSale(mixedCart(4)));
  auto returns = cubit();
  returns->selectSale(sale);
  const QString key = saleLineKey(sale.items[0]);
  // Nothing is selected yet, so there is no quote to check the parts against and the error says
  // the refund is still being worked out.
  EXPECT_EQ(returns->allocationError(), QStringLiteral("جارٍ حساب مبلغ الاسترداد"));
  settle(returns->selectItem(key, 1));
  returns->setPartRefund(0, 1000);
  returns->setPartRefund(1, 0);
  EXPECT_EQ(returns->allocationError(), std::nullopt);
  // The quote grows to 2000 but the typed 1000 and 0 stay as they are, so the sum no longer
  // matches and the cashier has to settle it.
  settle(returns->selectItem(key, 2));
  EXPECT_EQ(returns->state().allocation, (std::map<int64_t, int64_t>{{0, 1000}, {1, 0}}));
  EXPECT_EQ(returns->allocationError(), QStringLiteral("مجموع توزيع الاسترداد لا يساوي مبلغ الاسترداد"));
  // An unreadable share comes as -1.
  returns->setPartRefund(1, -1);
  // 1000 and -1 also miss the sum of 2000, but the negative share is what gets reported.
  EXPECT_EQ(returns->allocationError(), QStringLiteral("مبلغ الاسترداد لا يمكن أن يكون سالباً"));
  EXPECT_FALSE(settled(returns->processReturn(QStringLiteral("تالف"))));
  EXPECT_EQ(returns->state().error, QStringLiteral("مبلغ الاسترداد لا يمكن أن يكون سالباً"));
  // Drops the typed shares and proposes again from the current quote of 2000.
  returns->resetAllocation();
  EXPECT_FALSE(returns->state().allocationEdited);
  EXPECT_EQ(returns->state().allocation, (std::map<int64_t, int64_t>{{0, 1500}, {1, 500}}));
  settle(returns->deselectItem(key));
  EXPECT_FALSE(returns->state().quote.has_value());
  EXPECT_TRUE(returns->state().allocation.empty());
  EXPECT_FALSE(settled(returns->processReturn(QStringLiteral("تالف"))));
  EXPECT_EQ(returns->state().error, QStringLiteral("لا يوجد منتجات محددة للإرجاع"));
}

TEST_F(ReturnsCubitTest, theRecentListHoldsTheLastSevenDaysNewestFirstAtMostFifty) {
  const Sale old = ok(repository->processSale(cart({line(cola, 1, 1000)}, 0)));
  // One second more than seven days (604800), which puts the first sale just outside the list.
  clock->advanceSeconds(604801);
  std::vector<QString> ids;
  for (int i = 0; i < 52; ++i) {
    ids.push_back(ok(repository->processSale(cart({line(cola, 1, 100)}, 0))).id);
    // A minute between sales gives each its own time, so newest first is a definite order, and all
    // 52 stay within the seven days.
    clock->advanceSeconds(60);
  }
  auto returns = cubit();
  settle(returns->loadRecentSales());
  const std::vector<Sale>& recent = returns->state().recentSales;
  ASSERT_EQ(recent.size(), 50u);
  EXPECT_EQ(recent.front().id, ids.back());
  // Of 52 sales the newest 50 are kept, so ids 0 and 1 fall off and the list ends at index 2.
  EXPECT_EQ(recent.back().id, ids[2]);
  EXPECT_TRUE(std::none_of(recent.begin(), recent.end(), [&](const Sale& s) { return s.id == old.id; }));
}

TEST_F(ReturnsCubitTest, aSearchThatFindsNothingSaysSo) {
  auto returns = cubit();
  settle(returns->searchSale(QStringLiteral("no-such-sale")));
  // The message joins the search's own prefix with the reason, and the search must also end its
  // loading state on failure.
  EXPECT_EQ(returns->state().error, QStringLiteral("فشل البحث عن الفاتورة: الفاتورة غير موجودة"));
  EXPECT_FALSE(returns->state().originalSale.has_value());
  EXPECT_FALSE(returns->state().isLoading);
  returns->clearError();
  EXPECT_FALSE(returns->state().error.has_value());
}

}  // namespace
}  // namespace orvanta
