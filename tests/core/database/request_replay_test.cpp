/*
 * Checks how replayOf treats a request id that was seen before. With no stored row it returns
 * nothing, with a matching row it returns that row, and with a differing one it throws the failure
 * it was given. Matching is tested both by comparing extracted content and by a yes-or-no rule.
 */
#include "core/database/request_replay.h"
#include "core/error/exceptions.h"
#include "core/error/failures.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

namespace orvanta {
namespace {

struct StoredPayment {
  QString id;
  QString supplierId;
  int64_t amount = 0;
};

using PaymentAsked = std::tuple<QString, int64_t>;

// Leaves out the row's own id, which a repeated request has no way of knowing.
PaymentAsked askedOf(const StoredPayment& row) { return {row.supplierId, row.amount}; }

const Failure kCollision = ValidationFailure("مفتاح الطلب مستخدم لعملية مختلفة", "REQUEST_ID_COLLISION");

TEST(RequestReplay, FirstRequestSameContentReplayAndDifferentContentCollision) {
  const StoredPayment stored{"p1", "s1", 500};
  struct Case {
    const char* name;
    std::optional<StoredPayment> stored;
    PaymentAsked requested;
    bool replay;
    bool collision;
  };
  const Case cases[] = {
      {"first request", std::nullopt, {"s1", 500}, false, false},
      {"same content", stored, {"s1", 500}, true, false},
      {"other amount", stored, {"s1", 501}, false, true},
      {"other supplier", stored, {"s2", 500}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The throwing cases are handled apart, so that the plain call below may treat any exception
    // as a failure.
    if (c.collision) {
      try {
        (void)replayOf(c.stored, askedOf, c.requested, kCollision);
        ADD_FAILURE() << "no collision";
      } catch (const ValidationException& e) {
        EXPECT_EQ(e.message(), kCollision.message());
        EXPECT_EQ(e.code(), "REQUEST_ID_COLLISION");
      }
      continue;
    }
    const std::optional<StoredPayment> earlier = replayOf(c.stored, askedOf, c.requested, kCollision);
    EXPECT_EQ(earlier.has_value(), c.replay);
    if (earlier) {
      // The stored row itself comes back, so the caller can answer with the first payment's id.
      EXPECT_EQ(earlier->id, "p1");
    }
  }
}

TEST(RequestReplay, ACollisionIsThrownAsTheKindItsFeatureGives) {
  const Failure databaseCollision = DatabaseFailure("معرف الطلب مستخدم لعملية أخرى", "LOYALTY_REQUEST_CONFLICT");
  // The same helper throws a different exception type here, because the kind of Failure passed in
  // decides it.
  EXPECT_THROW((void)replayOf(std::optional<StoredPayment>(StoredPayment{"p1", "s1", 5}), askedOf,
                              PaymentAsked{"s1", 6}, databaseCollision),
               DatabaseException);
}

TEST(RequestReplay, AStoredRequestCheckedByItsOwnRuleReplaysOnlyWhenItAsksTheSame) {
  const std::optional<StoredPayment> stored = StoredPayment{"p1", "s1", 5};
  // Counts calls to the rule, to show that it is skipped when there is no stored row to hand it.
  int asked = 0;
  const auto sameAmount = [&](const StoredPayment& row) {
    ++asked;
    return row.amount == 5;
  };
  EXPECT_TRUE(replayOf(stored, sameAmount, kCollision).has_value());
  EXPECT_FALSE(replayOf(std::optional<StoredPayment>(), sameAmount, kCollision).has_value());
  EXPECT_EQ(asked, 1);  // a new id asks nothing
  // A rule that says no counts as a collision, just as differing content does.
  EXPECT_THROW((void)replayOf(stored, [](const StoredPayment&) { return false; }, kCollision), ValidationException);
}

}  // namespace
}  // namespace orvanta
