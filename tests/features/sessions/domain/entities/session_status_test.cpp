/*
 * Checks that each stored status name converts to its enum value and back, and that reading other
 * text yields Active rather than an error.
 */
#include "features/sessions/domain/entities/session_status.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(SessionStatus, StoredNamesReadBackAndAnyOtherTextIsActive) {
  const std::pair<const char*, SessionStatus> names[] = {{"active", SessionStatus::Active},
                                                         {"paused", SessionStatus::Paused},
                                                         {"completed", SessionStatus::Completed},
                                                         {"cancelled", SessionStatus::Cancelled}};
  for (const auto& [name, status] : names) {
    EXPECT_EQ(sessionStatusName(status), name);
    EXPECT_EQ(sessionStatusFromName(QString::fromLatin1(name)), status) << name;
  }
  // Matching is exact: upper case, the one-l spelling and empty text all miss the stored names and
  // fall back to Active.
  for (const char16_t* other : {u"PAUSED", u"canceled", u"", u"ended"}) {
    EXPECT_EQ(sessionStatusFromName(other), SessionStatus::Active);
  }
}

}  // namespace
}  // namespace orvanta
