/*
 * Checks how stored text turns into the resource enums and the billing mode, and back. Types,
 * categories and statuses are read leniently, with case, blanks and separators folded and a
 * fallback for unknown words, whereas the billing token must match exactly.
 */
#include "features/resources/domain/entities/pricing_billing_mode.h"
#include "features/resources/domain/entities/resource_type.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(ResourceVocabulary, EveryMemberReadsBackFromItsStoredName) {
  // The loop counts from 0 to Custom, so it covers the whole enum as long as Custom stays last and
  // the values have no gaps. The status loop rests on Disabled in the same way.
  for (int i = 0; i <= static_cast<int>(ResourceType::Custom); ++i) {
    const auto type = static_cast<ResourceType>(i);
    EXPECT_EQ(resourceTypeFromStored(resourceTypeName(type)), type) << resourceTypeName(type).toStdString();
  }
  for (int i = 0; i <= static_cast<int>(ResourceCategory::Custom); ++i) {
    const auto category = static_cast<ResourceCategory>(i);
    EXPECT_EQ(resourceCategoryFromStored(resourceCategoryName(category)), category);
  }
  for (int i = 0; i <= static_cast<int>(ResourceStatus::Disabled); ++i) {
    const auto status = static_cast<ResourceStatus>(i);
    EXPECT_EQ(resourceStatusFromStored(resourceStatusName(status)), status);
  }
  // The round trip would still pass if a name changed on both sides; these literals pin the text
  // that existing rows hold.
  EXPECT_EQ(resourceTypeName(ResourceType::PcGaming), "pcGaming");
  EXPECT_EQ(resourceTypeName(ResourceType::VipRoom), "vipRoom");
}

TEST(ResourceVocabulary, OtherSpellingsAreFoldedAndUnknownTextsFallBack) {
  // A "Pro" suffix folds into its base console, repeated separators count as none ("ping__pong"
  // gives PingPong), and both "arcade" and the empty text end as Custom.
  const std::pair<const char*, ResourceType> types[] = {
      {"PS4 Pro", ResourceType::Ps4},         {"ps5_pro", ResourceType::Ps5},    {"PC", ResourceType::PcGaming},
      {" pc-gaming ", ResourceType::PcGaming}, {"VIP room", ResourceType::VipRoom}, {"ping__pong", ResourceType::PingPong},
      {"PRIVATE-ROOM", ResourceType::PrivateRoom}, {"arcade", ResourceType::Custom}, {"", ResourceType::Custom},
  };
  for (const auto& [text, expected] : types) EXPECT_EQ(resourceTypeFromStored(QString::fromUtf8(text)), expected) << text;

  // The fallback differs by enum: an unknown category becomes Gaming, not Custom, and an unknown
  // status below becomes Available.
  const std::pair<const char*, ResourceCategory> categories[] = {
      {" Rooms", ResourceCategory::Rooms}, {"TABLES", ResourceCategory::Tables}, {"lounge", ResourceCategory::Gaming}};
  for (const auto& [text, expected] : categories) EXPECT_EQ(resourceCategoryFromStored(QString::fromUtf8(text)), expected) << text;

  const std::pair<const char*, ResourceStatus> statuses[] = {{"MAINTENANCE", ResourceStatus::Maintenance},
                                                             {"busy ", ResourceStatus::Busy},
                                                             {"broken", ResourceStatus::Available}};
  for (const auto& [text, expected] : statuses) EXPECT_EQ(resourceStatusFromStored(QString::fromUtf8(text)), expected) << text;
}

TEST(PricingBillingMode, OnlyTheExactFixedTokenBillsAFixedPrice) {
  EXPECT_EQ(pricingBillingModeToken(PricingBillingMode::Hourly), "hourly");
  EXPECT_EQ(pricingBillingModeToken(PricingBillingMode::Fixed), "fixed");
  EXPECT_EQ(pricingBillingModeFromToken(u"fixed"), PricingBillingMode::Fixed);
  // No folding here: "Fixed" with a capital reads as Hourly, as do the empty and the unknown
  // token.
  for (const char16_t* other : {u"hourly", u"Fixed", u"", u"flat"}) {
    EXPECT_EQ(pricingBillingModeFromToken(other), PricingBillingMode::Hourly);
  }
}

}  // namespace
}  // namespace orvanta
