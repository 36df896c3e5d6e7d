#include "core/utils/shared_list.h"

#include <gtest/gtest.h>

#include <QString>

namespace orvanta {
namespace {

// A state's copies share the list; a reload with the same items still equals the state it would
// replace, so a holder that publishes only changed states does not publish it again.
TEST(SharedList, CopiesShareTheItemsAndListsCompareByTheirItems) {
  const SharedList<QString> loaded(std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")});
  const SharedList<QString> copy = loaded;
  EXPECT_EQ(copy.shared().get(), loaded.shared().get());
  EXPECT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy[1], QStringLiteral("b"));

  const SharedList<QString> reloaded(std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")});
  EXPECT_NE(reloaded.shared().get(), loaded.shared().get());
  EXPECT_EQ(reloaded, loaded);
  EXPECT_NE(SharedList<QString>(std::vector<QString>{QStringLiteral("a")}), loaded);

  const SharedList<QString> none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none, SharedList<QString>(std::vector<QString>{}));
  EXPECT_NE(none.shared(), nullptr);
  EXPECT_TRUE(none.shared()->empty());
}

}  // namespace
}  // namespace orvanta
