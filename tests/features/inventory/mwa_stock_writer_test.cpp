/*
 * Runs the stock writer against a real SQLite database and compares three things after a call: the
 * returned result, the product's pool, and the rows in inventory_movements and
 * inventory_value_events. The request id names both rows, so sending it again either replays the
 * stored answer or is refused as a collision. The builders below make requests that differ only in
 * what a test varies, and the fixture runs them and turns failures into text. Some tests go around
 * the writer with plain SQL, or listen to SQLite's trace, to set up or observe states that the
 * writer's own calls do not show.
 */
#include "features/inventory/data/datasources/mwa_stock_writer.h"

#include "core/database/sqlite/sqlite_connection.h"

#include "stock_engine_fixture.h"

#include <sqlite3.h>

namespace orvanta::testing {
namespace {

using S = InventoryValuationStatus;

// Appears literally in the pinned fingerprints, so a change here breaks them.
const QString kUser = QStringLiteral("user-1");

// Leaves the reason, movement type, reference type and provenance at the request's defaults. The
// pinned fingerprint in the first test shows what those are.
StockReceiveRequest receipt(const QString& product, int64_t quantity, int64_t value, const QString& requestId) {
  StockReceiveRequest r;
  r.productId = product;
  r.quantity = quantity;
  r.totalValuePiastres = value;
  r.requestId = requestId;
  r.referenceId = QStringLiteral("rcpt-1");
  r.performedBy = kUser;
  return r;
}

StockConsumeRequest sale(const QString& product, std::vector<StockConsumeLine> lines, const QString& requestId) {
  // Filled by position: after the request id come reference type, reference id, actor, reason and
  // movement type. Several neighbours are strings, so a swap compiles and shows up only in the
  // fingerprint.
  return {product, std::move(lines), requestId, QStringLiteral("sale"), QStringLiteral("sale-1"), kUser,
          QStringLiteral("بيع"), QStringLiteral("subtraction")};
}

// The reference id is fixed, so a test that makes a second return overwrites it.
StockRestoreRequest giveBack(const QString& product, std::vector<StockRestoreLine> lines, const QString& requestId) {
  StockRestoreRequest r;
  r.productId = product;
  r.lines = std::move(lines);
  r.requestId = requestId;
  r.referenceType = QStringLiteral("return");
  r.referenceId = QStringLiteral("ret-1");
  r.performedBy = kUser;
  r.reason = QStringLiteral("تالف");
  r.movementType = QStringLiteral("return");
  return r;
}

// `confirmed` is the explicit consent to a zero cost. Calls that leave out the request id share
// "count-1", so within one test a second such call is a repeat of the first. The time is fixed so
// that repeats are identical.
StockValuedManualMovementRequest counted(const QString& product, StockValuedManualMovementDirection direction,
                                         int64_t quantity, std::optional<int64_t> cost, bool confirmed,
                                         const QString& requestId = QStringLiteral("count-1")) {
  return {requestId, product, direction, quantity, DateTime::local(2025, 3, 1, 9, 0), kUser,
          QStringLiteral("stock_count: جرد"), cost, confirmed};
}

TEST_F(StockEngineTest, AReceiptIsWrittenOnceAndItsFingerprintIsPinned) {
  const QString p = seedProduct(0, 0, "empty", QStringLiteral("p-1"));
  // The repeat pads the id with spaces and is still recognised, so the id is trimmed before it is
  // looked up.
  const StockMutationResult first = onWorker([&] { return writer.receive(receipt(p, 5, 2500, "mwa:r1")); });
  const StockMutationResult again = onWorker([&] { return writer.receive(receipt(p, 5, 2500, " mwa:r1 ")); });

  EXPECT_FALSE(first.replayed);
  EXPECT_TRUE(again.replayed);
  // The replay reports the original step from 0 to 5, not a step from the present stock of 5 to
  // 10. The cost of goods is 0 because nothing was consumed.
  EXPECT_EQ(std::tie(again.quantityBefore, again.quantityAfter, again.cogsPiastres), std::make_tuple(0, 5, 0));
  EXPECT_EQ(poolOf(p), (InventoryValuePool{5, 2500, S::verified}));
  EXPECT_EQ(count("inventory_movements"), 1);
  EXPECT_EQ(count("inventory_value_events"), 1);
  // Compares the stored text whole, so a change in field order, spelling or number form fails
  // here. The request id itself is not part of the text; "rcpt-1" is the reference id.
  EXPECT_EQ(event("mwa:r1")->requestFingerprint,
            QStringLiteral(R"(["receive","p-1","purchase_receipt","rcpt-1","addition","user-1",)"
                           R"("استلام بضاعة من مورد","inbound",5,2500,"purchaseReceipt",[]])"));
  const InventoryMovementModel m = *movement("mwa:r1");
  EXPECT_EQ(std::tie(m.type, m.quantity, m.quantityBefore, m.quantityAfter), std::make_tuple("addition", 5, 0, 5));
  EXPECT_EQ(m.referenceType, "purchase_receipt");
  // The time comes from the fixture's clock, as the receipt carries none.
  EXPECT_EQ(m.createdAt, kNow);
}

TEST_F(StockEngineTest, AReusedRequestIdWithAnyChangeCollidesAndWritesNothing) {
  const QString p = seedProduct(0, 0, "empty");
  const QString other = seedProduct(0, 0, "empty");
  onWorker([&] { return writer.receive(receipt(p, 5, 2500, "mwa:r1")); });
  // The four variants change one thing each: quantity, value, product and actor. One difference is
  // enough to collide.
  StockReceiveRequest otherActor = receipt(p, 5, 2500, "mwa:r1");
  otherActor.performedBy = QStringLiteral("user-2");
  for (const StockReceiveRequest& changed :
       {receipt(p, 6, 2500, "mwa:r1"), receipt(p, 5, 2400, "mwa:r1"), receipt(other, 5, 2500, "mwa:r1"), otherActor}) {
    // The message is the one that `validation` formats; only the code in front of it differs.
    EXPECT_EQ(failureOf([&] { writer.receive(changed); }), validation("معرّف الطلب مستخدم لحركة مخزون مختلفة")
                                                                 .replace("VALIDATION_ERROR", "MWA_REQUEST_ID_COLLISION"));
  }
  EXPECT_EQ(poolOf(p), (InventoryValuePool{5, 2500, S::verified}));
  // The product named by the colliding request is untouched as well.
  EXPECT_EQ(poolOf(other), InventoryValuePool::zero());
  EXPECT_EQ(count("inventory_movements"), 1);
}

// A value event left without its movement gets the movement back from the stored figures and is
// answered as a replay; a movement written outside the engine has no event and never replays.
TEST_F(StockEngineTest, AnEventWithoutItsMovementIsCompletedAndAMovementWithoutItsEventCollides) {
  const QString p = seedProduct(0, 0, "empty");
  onWorker([&] { return writer.receive(receipt(p, 5, 2500, "mwa:r1")); });
  // Leaves the event and the pool as they were, so only half of the first write's record remains.
  sql("DELETE FROM inventory_movements WHERE id = 'mwa:r1'");
  const StockMutationResult again = onWorker([&] { return writer.receive(receipt(p, 5, 2500, "mwa:r1")); });
  EXPECT_TRUE(again.replayed);
  EXPECT_EQ(std::tie(again.quantityBefore, again.quantityAfter), std::make_tuple(0, 5));
  // Completing the record must not apply the receipt again: the stock stays at 5, not 10.
  EXPECT_EQ(poolOf(p), (InventoryValuePool{5, 2500, S::verified}));
  const InventoryMovementModel m = *movement("mwa:r1");
  EXPECT_EQ(std::tie(m.quantity, m.quantityBefore, m.quantityAfter), std::make_tuple(5, 0, 5));
  EXPECT_EQ(count("inventory_value_events"), 1);

  const QString other = seedProduct(0, 0, "empty");
  // The row has the id, reason, reference, type and quantity that the receipt below would write,
  // so the missing event is what keeps it from being taken for a replay.
  sql("INSERT INTO inventory_movements (id, product_id, type, quantity, quantity_before, quantity_after, performed_by, "
      "reason, reference_id, reference_type, created_at) VALUES ('outside', ?, 'addition', 2, 0, 2, 'user-1', "
      "'استلام بضاعة من مورد', 'rcpt-2', 'purchase_receipt', '2025-01-01T00:00:00.000 +00:00')",
      {other});
  StockReceiveRequest outside = receipt(other, 2, 100, "outside");
  outside.referenceId = QStringLiteral("rcpt-2");
  // Keeps the part before the first colon, which is the code.
  EXPECT_EQ(failureOf([&] { writer.receive(outside); }).section(':', 0, 0), "MWA_REQUEST_ID_COLLISION");
  EXPECT_EQ(poolOf(other), InventoryValuePool::zero());
}

TEST_F(StockEngineTest, AConsumeSplitsItsCostOverTheLinesAndLabelsThemByThePoolsStatus) {
  // For 3 units worth 100, line l1 gets 100 * 1 / 3 = 33 and l2 the remaining 67. Truncating each
  // line separately would give 33 and 66 and lose a piastre.
  const QString verified = seedProduct(3, 100, "verified", QStringLiteral("p-1"));
  const StockMutationResult out = onWorker([&] {
    // The 150 given with l2 goes into the fingerprint but does not set the cost: l2 is still
    // charged 67.
    return writer.consume(sale(verified, {{"l1", 1}, {"l2", 2, true, 150, kVerifiedBasis}}, "c-1"));
  });
  EXPECT_EQ(out.cogsPiastres, 100);
  EXPECT_EQ(out.lineCosts.value("l1"), (StockCostSnapshot{33, kVerifiedBasis}));
  EXPECT_EQ(out.lineCosts.value("l2"), (StockCostSnapshot{67, kVerifiedBasis}));
  EXPECT_EQ(poolOf(verified), InventoryValuePool::zero());
  EXPECT_EQ(event("c-1")->requestFingerprint,
            QStringLiteral(R"(["consume","p-1","sale","sale-1","subtraction","user-1","بيع","outbound",3,)"
                           R"([["l1",1,false,null,null],["l2",2,true,150,"moving_weighted_average_verified"]]])"));
  // One movement covers both lines, and outgoing stock is stored as a negative quantity.
  EXPECT_EQ(movement("c-1")->quantity, -3);

  const QString estimated = seedProduct(4, 100, "estimated_opening");
  const StockMutationResult est = onWorker([&] { return writer.consume(sale(estimated, {{"a", 1}}, "c-2")); });
  // 100 / 4 is 25. The pool's status picks the basis label, so these units are marked as
  // estimated.
  EXPECT_EQ(est.lineCosts.value("a"), (StockCostSnapshot{25, kEstimatedBasis}));

  // A replay brings the same snapshots back from the stored event.
  const StockMutationResult replay = onWorker([&] { return writer.consume(sale(estimated, {{"a", 1}}, "c-2")); });
  EXPECT_TRUE(replay.replayed);
  EXPECT_EQ(replay.lineCosts, est.lineCosts);
  // One unit is gone after two identical calls, so the replay consumed nothing.
  EXPECT_EQ(poolOf(estimated), (InventoryValuePool{3, 75, S::estimatedOpening}));
}

TEST_F(StockEngineTest, ARestoreGivesBackOnlyMovingAverageLinesAndSkipsTheRest) {
  const QString p = seedProduct(1, 50, "verified");
  const StockMutationResult out = onWorker([&] {
    // Line b has a known cost, but its basis is not a moving average one, so neither its 3 units
    // nor its 90 piastres come back.
    return writer.restore(giveBack(p, {{"a", 2, 200, kVerifiedBasis}, {"b", 3, 90, "product_cost_at_consumption"}}, "r-1"));
  });
  // 1 unit at 50 plus line a's 2 units at 200. The units return at the cost given on the line, not
  // at the pool's present average.
  EXPECT_EQ(poolOf(p), (InventoryValuePool{3, 250, S::verified}));
  EXPECT_EQ(out.restoreDispositions.value("a"), StockRestoreDisposition::restored);
  EXPECT_EQ(out.restoreDispositions.value("b"), StockRestoreDisposition::skippedUnknownCost);
  // Counts the restored units only: 2, not 5.
  EXPECT_EQ(movement("r-1")->quantity, 2);

  // A legacy or estimated basis among the eligible lines makes the pool estimated.
  StockRestoreRequest legacy = giveBack(p, {{"c", 1, 10, "moving_weighted_average"}}, "r-2");
  // A separate return document on the same product, so it has its own reference id.
  legacy.referenceId = QStringLiteral("ret-2");
  onWorker([&] { return writer.restore(legacy); });
  // 250 + 10 piastres over 4 units. One line with a basis other than the verified one is enough to
  // lower the whole pool.
  EXPECT_EQ(poolOf(p), (InventoryValuePool{4, 260, S::estimatedOpening}));
}

TEST_F(StockEngineTest, ARestoreWithNothingEligibleOrIntoUnknownStockWritesNothing) {
  const QString p = seedProduct(4, 40, "verified");
  const StockMutationResult none = onWorker([&] {
    // Line a has the wrong basis and line b has no cost. With nothing left to write, the blank
    // request id is no failure here, although a consume refuses one.
    return writer.restore(giveBack(p, {{"a", 1, 10, "product_cost_at_consumption"}, {"b", 1, std::nullopt, kVerifiedBasis}}, " "));
  });
  EXPECT_EQ(std::tie(none.quantityBefore, none.quantityAfter, none.replayed), std::make_tuple(4, 4, false));
  // The absent status tells a call that did nothing from a real write; the quantities both show
  // the present stock.
  EXPECT_FALSE(none.statusBefore.has_value());
  EXPECT_EQ(none.restoreDispositions.value("b"), StockRestoreDisposition::skippedUnknownCost);

  // The line is eligible by basis and cost, but a pool without a value cannot take it. The
  // calculator refuses this case with MWA_UNKNOWN_STOCK; the writer reports the line as skipped
  // instead.
  const QString unknown = seedProduct(6, 0, "unknown");
  const StockMutationResult skipped =
      onWorker([&] { return writer.restore(giveBack(unknown, {{"a", 1, 10, kVerifiedBasis}}, "r-9")); });
  EXPECT_EQ(skipped.restoreDispositions.value("a"), StockRestoreDisposition::skippedUnknownCost);
  EXPECT_EQ(poolOf(unknown), (InventoryValuePool{6, 0, S::unknown}));
  // Adds both tables, so one check covers both calls. Seeding a product writes to neither.
  EXPECT_EQ(count("inventory_movements") + count("inventory_value_events"), 0);

  // A missing product is an error, even though the skipped cases above are not.
  EXPECT_EQ(failureOf([&] { writer.restore(giveBack(newId(), {{"a", 1, 10, kVerifiedBasis}}, "r-10")); }),
            "PRODUCT_NOT_FOUND: المنتج غير موجود");
}

TEST_F(StockEngineTest, AnOpeningDeclarationReplaysWhenIdenticalAndCollidesOtherwise) {
  // The id is fixed because it appears in the request id, the reference id and the fingerprint.
  const QString p = seedProduct(5, 0, "unknown", QStringLiteral("p-1"));
  auto opening = [&](int64_t quantity, int64_t value) {
    // Quantity and value are the new totals, not additions.
    return StockDeclareOpeningRequest{p, quantity, value, S::estimatedOpening, "opening:" + p, "opening_balance",
                                      "opening:" + p, kUser, QStringLiteral("إعلان رصيد افتتاحي (تقدير افتتاحي)"), "initial"};
  };
  const StockMutationResult first = onWorker([&] { return writer.declareOpening(opening(8, 800)); });
  EXPECT_EQ(std::tie(first.quantityBefore, first.quantityAfter), std::make_tuple(5, 8));
  EXPECT_EQ(first.statusBefore, S::unknown);
  EXPECT_EQ(poolOf(p), (InventoryValuePool{8, 800, S::estimatedOpening}));
  // The movement holds the difference between the counted 5 and the declared 8.
  EXPECT_EQ(movement("opening:p-1")->quantity, 3);
  EXPECT_EQ(event("opening:p-1")->requestFingerprint,
            QStringLiteral(R"x(["declare_opening","p-1","opening_balance","opening:p-1","initial","user-1",)x"
                           R"x("إعلان رصيد افتتاحي (تقدير افتتاحي)",null,8,800,"estimated_opening",[]])x"));

  // The pool is already valued now, so a new declaration would be refused with MWA_ALREADY_VALUED.
  // The repeat succeeds, so the request id is matched before the pool's status is judged. The
  // altered value below reports the collision for the same reason.
  EXPECT_TRUE(onWorker([&] { return writer.declareOpening(opening(8, 800)); }).replayed);
  EXPECT_EQ(failureOf([&] { writer.declareOpening(opening(8, 900)); }).section(':', 0, 0), "MWA_REQUEST_ID_COLLISION");
}

TEST_F(StockEngineTest, ValuedCountMovementsCheckTheirCostAndReplayExactly) {
  using D = StockValuedManualMovementDirection;
  const QString p = seedProduct(5, 500, "verified", QStringLiteral("p-1"));
  // Most of these refused calls use "count-1". None may leave a row behind, or the accepted gain
  // with that id further down would collide.
  EXPECT_EQ(failureOf([&] { writer.recordValuedManualMovement(counted(p, D::gain, 3, std::nullopt, false)); }),
            "MWA_GAIN_COST_REQUIRED: تكلفة كسب المخزون مطلوبة");
  EXPECT_EQ(failureOf([&] { writer.recordValuedManualMovement(counted(p, D::gain, 3, 0, false)); }),
            "MWA_ZERO_COST_CONFIRMATION_REQUIRED: يجب تأكيد تكلفة الصفر صراحةً");
  EXPECT_EQ(failureOf([&] { writer.recordValuedManualMovement(counted(p, D::gain, 3, -1, false)); }),
            "MWA_NEGATIVE_INPUT: تكلفة كسب المخزون لا يمكن أن تكون سالبة");
  EXPECT_EQ(failureOf([&] { writer.recordValuedManualMovement(counted(p, D::loss, 3, 10, false)); }),
            "MWA_LOSS_COST_NOT_ALLOWED: خسارة المخزون لا تقبل تكلفة إدخال");
  EXPECT_EQ(failureOf([&] { writer.recordValuedManualMovement(counted(p, D::loss, 0, std::nullopt, false)); }),
            "MWA_INVALID_QUANTITY: كمية حركة المخزون يجب أن تكون أكبر من صفر");
  EXPECT_EQ(failureOf([&] { writer.recordValuedManualMovement(counted(p, D::loss, 1, std::nullopt, false, "  ")); }),
            "MWA_MISSING_REQUEST_ID: معرّف الطلب مطلوب لحركة المخزون المقيّمة");

  const StockMutationResult gain =
      onWorker([&] { return writer.recordValuedManualMovement(counted(p, D::gain, 3, 0, true)); });
  EXPECT_EQ(gain.quantityAfter, 8);
  // 3 free units join 5 worth 500: the value stays, the average falls from 100 to 62.5, and the
  // verified pool becomes estimated.
  EXPECT_EQ(poolOf(p), (InventoryValuePool{8, 500, S::estimatedOpening}));
  const InventoryMovementModel m = *movement("count-1");
  // The consent to the zero cost is kept with the movement.
  EXPECT_EQ(m.notes, "zero_cost_confirmed=true");
  EXPECT_EQ(std::tie(m.type, m.quantity), std::make_tuple("adjustment", 3));
  EXPECT_EQ(m.referenceType, "inventory_gain");
  // Takes the time of the count from the request, not from the fixture's clock.
  EXPECT_EQ(m.createdAt, DateTime::local(2025, 3, 1, 9, 0));
  // Has another layout than a supplier receipt: quantity and cost come before the direction, the
  // request id serves as reference id, and the zero-cost consent is part of the text.
  EXPECT_EQ(event("count-1")->requestFingerprint,
            QStringLiteral(R"(["receive","p-1","inventory_gain","count-1",3,0,"gain","user-1","stock_count: جرد",true,[]])"));

  EXPECT_TRUE(onWorker([&] { return writer.recordValuedManualMovement(counted(p, D::gain, 3, 0, true)); }).replayed);
  EXPECT_EQ(failureOf([&] { writer.recordValuedManualMovement(counted(p, D::gain, 2, 0, true)); }).section(':', 0, 0),
            "MWA_REQUEST_ID_COLLISION");

  const StockMutationResult loss = onWorker(
      [&] { return writer.recordValuedManualMovement(counted(p, D::loss, 4, std::nullopt, false, "count-2")); });
  // 500 * 4 / 8 is 250. A loss takes its value from the pool's average, which is why a cost given
  // with one is refused.
  EXPECT_EQ(std::tie(loss.quantityAfter, loss.movedValuePiastres), std::make_tuple(4, 250));
  EXPECT_EQ(movement("count-2")->quantity, -4);
}

TEST_F(StockEngineTest, AValuedRequestIdKnownOnlyAsAMovementOrOnlyAsAnEventCollides) {
  using D = StockValuedManualMovementDirection;
  const QString p = seedProduct(5, 500, "verified");
  // Writes a movement and an event for the same product, quantity and value as the gain tried
  // below. The id still belongs to another kind of request.
  onWorker([&] { return writer.receive(receipt(p, 1, 100, "only-both")); });
  sql("INSERT INTO inventory_movements (id, product_id, type, quantity, quantity_before, quantity_after, performed_by, "
      "created_at) VALUES ('only-movement', ?, 'adjustment', 1, 6, 7, 'x', '2025-01-01T00:00:00.000 +00:00')",
      {p});
  // The first id has a movement without an event, the second has both but from a receipt. Neither
  // may be answered as a replay of the count.
  for (const char* id : {"only-movement", "only-both"}) {
    EXPECT_EQ(failureOf([&] { writer.recordValuedManualMovement(counted(p, D::gain, 1, 100, false, id)); })
                  .section(':', 0, 0),
              "MWA_REQUEST_ID_COLLISION");
  }
}

TEST_F(StockEngineTest, AWriteJoinsTheCallersTransactionAndRollsBackWithIt) {
  const QString p = seedProduct(3, 90, "verified");
  EXPECT_THROW(sync([&](AppDatabase& d) {
                 d.transaction([&] {
                   // The consume succeeds inside the outer transaction, and the exception comes
                   // after it. If the writer committed on its own, the 2 units would stay gone.
                   writer.consume(sale(p, {{"l", 2}}, "c-1"));
                   throw std::runtime_error("the document failed");
                 });
               }),
               std::runtime_error);
  EXPECT_EQ(poolOf(p), (InventoryValuePool{3, 90, S::verified}));
  EXPECT_EQ(count("inventory_movements") + count("inventory_value_events"), 0);
}

// Another connection tries to write at the moment the engine reads the product's pool; the
// engine's transaction must already hold the write lock, inside a caller's transaction or not.
TEST_F(StockEngineTest, NoOtherConnectionCanWriteBetweenTheEnginesReadAndItsWrite) {
  const QString p = seedProduct(3, 90, "verified");
  sqlite3* other = nullptr;
  // A second connection to the same file stands in for another program. No busy timeout is set on
  // it, so a blocked write returns at once and does not wait.
  ASSERT_EQ(sqlite3_open(db->path().toUtf8().constData(), &other), SQLITE_OK);
  // SQLite passes one untyped pointer to the callback, and a lambda used as a C function cannot
  // capture, so all it needs is packed here.
  struct Probe {
    sqlite3* other;
    std::vector<int> codes;
  } probe{other, {}};
  sync([&](AppDatabase& d) {
    // The trace event fires as a statement starts to run, so the probe acts at the very moment of
    // the engine's read.
    sqlite3_trace_v2(
        d.connection().handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) -> int {
          auto* probe = static_cast<Probe*>(context);
          const char* text = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
          // Picks out reads of the products table by their text, with the table name in double
          // quotes. A change in how the statements are generated would leave `codes` empty and
          // fail the size check.
          if (text != nullptr && std::string_view(text).starts_with("SELECT") &&
              std::string_view(text).find("FROM \"products\"") != std::string_view::npos) {
            // SQLITE_BUSY means the engine already holds the write lock. With a lock taken only at
            // the first write, this update would get through and the engine would go on with
            // figures read before it.
            probe->codes.push_back(sqlite3_exec(probe->other, "UPDATE products SET price = price + 1", nullptr, nullptr, nullptr));
          }
          return 0;
        },
        &probe);
  });
  // The first consume opens its own transaction; the second, below, runs inside one opened by the
  // caller. Both ways must lock before they read.
  onWorker([&] { return writer.consume(sale(p, {{"l", 1}}, "c-1")); });
  StockConsumeRequest second = sale(p, {{"l", 1}}, "c-2");
  second.referenceId = QStringLiteral("sale-2");
  sync([&](AppDatabase& d) { d.transaction([&] { writer.consume(second); }); });
  // The trace must end before `probe` leaves scope and before the other connection closes, since
  // the callback uses both. It also keeps the poolOf read below from being counted.
  sync([&](AppDatabase& d) { sqlite3_trace_v2(d.connection().handle(), 0, nullptr, nullptr); });
  sqlite3_close(other);

  // One matching read for each consume, so both paths were really probed.
  ASSERT_EQ(probe.codes.size(), 2u);
  EXPECT_EQ(probe.codes, (std::vector<int>{SQLITE_BUSY, SQLITE_BUSY}));
  // Each sale took 1 unit at 30, and the blocked updates cost the engine nothing.
  EXPECT_EQ(poolOf(p), (InventoryValuePool{1, 30, S::verified}));
}

TEST_F(StockEngineTest, TheEngineAssignsNoKeyColumnOfProducts) {
  const QString p = seedProduct(3, 90, "verified");
  std::vector<std::string> statements;
  sync([&](AppDatabase& d) {
    sqlite3_trace_v2(
        d.connection().handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) -> int {
          if (const char* text = sqlite3_sql(static_cast<sqlite3_stmt*>(statement))) {
            // Copies the text, because SQLite owns it and frees it with the statement.
            static_cast<std::vector<std::string>*>(context)->emplace_back(text);
          }
          return 0;
        },
        &statements);
    // Runs between switching the trace on and off in one block, so the list holds what the writer
    // executed.
    writer.consume(sale(p, {{"l", 1}}, "c-1"));
    sqlite3_trace_v2(d.connection().handle(), 0, nullptr, nullptr);
  });
  for (const std::string& s : statements) EXPECT_EQ(s.find("SET id"), std::string::npos) << s;
}

TEST_F(StockEngineTest, ABlankRequestIdFailsBeforeTheDatabaseIsTouched) {
  const QString p = seedProduct(3, 90, "verified");
  // The product exists and has enough stock, so the blank id is the one reason to refuse.
  EXPECT_EQ(failureOf([&] { writer.consume(sale(p, {{"l", 1}}, "   ")); }),
            "MWA_MISSING_REQUEST_ID: معرّف الطلب مطلوب لتحديث قيمة المخزون");
  // The row is still there but marked as deleted, which the writer treats like a missing product.
  sql("UPDATE products SET is_deleted = 1 WHERE id = ?", {p});
  EXPECT_EQ(failureOf([&] { writer.consume(sale(p, {{"l", 1}}, "c-1")); }), "PRODUCT_NOT_FOUND: المنتج غير موجود");
}

}  // namespace
}  // namespace orvanta::testing
