#pragma once

#include "core/platform/platform_channels.h"

class QNetworkInterface;

namespace orvanta {

// The connectivity channel: the desktop's network information service when one answers
// (NetworkManager), else the interfaces that are up and carry a routable address.
class ConnectivityPlugin : public ConnectivityChannel {
 public:
  [[nodiscard]] QFuture<QList<ConnectivityKind>> checkConnectivity() override;

  // The kinds of the interfaces that are up, running and not loopback; {none} without any.
  static QList<ConnectivityKind> fromInterfaces(const QList<QNetworkInterface>& interfaces);
};

}  // namespace orvanta
