/*
 * Checks how the connection kinds reported by a platform channel become a single yes or no. The
 * fake channel supplies either a list of kinds or an error, and NetworkInfoImpl reads it when
 * isConnected() is called.
 */
#include "core/services/network_info.h"
#include "core/utils/logger.h"

#include "support/fake_platform_channels.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::FakeConnectivityChannel;

TEST(NetworkInfo, OnlyWifiEthernetOrMobileCountAsConnected) {
  using K = ConnectivityKind;
  struct Case {
    QList<K> kinds;
    bool connected;
  };
  // One counting kind in the list is enough: vpn with wifi is connected, vpn with bluetooth is
  // not, and neither is an empty list.
  for (const Case& c : {Case{{K::wifi}, true}, Case{{K::ethernet}, true}, Case{{K::mobile}, true},
                        Case{{K::vpn}, false}, Case{{K::bluetooth}, false}, Case{{K::vpn, K::bluetooth}, false},
                        Case{{K::other}, false}, Case{{K::none}, false}, Case{{}, false},
                        Case{{K::vpn, K::wifi}, true}}) {
    auto channel = std::make_shared<FakeConnectivityChannel>();
    channel->kinds = c.kinds;
    NetworkInfoImpl info(channel);
    EXPECT_EQ(info.isConnected().result(), c.connected) << c.kinds.size() << " kinds";
  }
}

TEST(NetworkInfo, AFailingPlatformAnswersNotConnectedAndLogsIt) {
  auto channel = std::make_shared<FakeConnectivityChannel>();
  channel->error = QStringLiteral("no D-Bus");
  testing::LogCapture log;
  NetworkInfoImpl info(channel);
  const bool connected = info.isConnected().result();
  log.stop();
  const std::vector<LogRecord> logged = log.records();
  // The caller sees the error only as false; its text survives in the record's error field, apart
  // from the fixed message.
  EXPECT_FALSE(connected);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].message, "Failed to check network connectivity");
  EXPECT_EQ(logged[0].error, "no D-Bus");
}

}  // namespace
}  // namespace orvanta
