/*
 * Answers which kinds of network connection the computer has. The system's network service is
 * asked first, and a disconnected state or a known medium from it gives a single kind. When the
 * service is absent or cannot name the medium, the answer is built from the network interfaces
 * instead and may hold several kinds.
 */
#include "plugins/connectivity_plugin.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

namespace orvanta {

namespace {

// One suitable address is enough. An interface that has given itself only a link-local address
// does not count, while a private LAN address does.
bool hasRoutableAddress(const QNetworkInterface& interface) {
  const auto entries = interface.addressEntries();
  return std::any_of(entries.begin(), entries.end(), [](const QNetworkAddressEntry& entry) {
    const QHostAddress ip = entry.ip();
    return !ip.isLoopback() && !ip.isLinkLocal() && !ip.isNull();
  });
}

ConnectivityKind kindOf(QNetworkInterface::InterfaceType type) {
  switch (type) {
    case QNetworkInterface::Ethernet:
      return ConnectivityKind::ethernet;
    case QNetworkInterface::Wifi:
      return ConnectivityKind::wifi;
    case QNetworkInterface::Phonet:
    case QNetworkInterface::Ppp:
      return ConnectivityKind::mobile;
    case QNetworkInterface::Virtual:
      return ConnectivityKind::vpn;
    default:
      return ConnectivityKind::other;
  }
}

}  // namespace

QList<ConnectivityKind> ConnectivityPlugin::fromInterfaces(const QList<QNetworkInterface>& interfaces) {
  QList<ConnectivityKind> kinds;
  for (const QNetworkInterface& interface : interfaces) {
    const auto flags = interface.flags();
    if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
        flags.testFlag(QNetworkInterface::IsLoopBack) || !hasRoutableAddress(interface)) {
      continue;
    }
    const ConnectivityKind kind = kindOf(interface.type());
    // Two active Ethernet cards still give one ethernet entry; the order follows the interface
    // list.
    if (!kinds.contains(kind)) kinds << kind;
  }
  // Callers get at least one entry, so having no connection is stated as none and not as an empty
  // list.
  if (kinds.isEmpty()) kinds << ConnectivityKind::none;
  return kinds;
}

QFuture<QList<ConnectivityKind>> ConnectivityPlugin::checkConnectivity() {
  // A function-local static: loading the backend is tried once per process, and a failed attempt
  // is not repeated.
  static const bool loaded = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
  if (QNetworkInformation* info = loaded ? QNetworkInformation::instance() : nullptr) {
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected) {
      return QtFuture::makeReadyFuture(QList<ConnectivityKind>{ConnectivityKind::none});
    }
    switch (info->transportMedium()) {
      case QNetworkInformation::TransportMedium::Ethernet:
        return QtFuture::makeReadyFuture(QList<ConnectivityKind>{ConnectivityKind::ethernet});
      case QNetworkInformation::TransportMedium::WiFi:
        return QtFuture::makeReadyFuture(QList<ConnectivityKind>{ConnectivityKind::wifi});
      case QNetworkInformation::TransportMedium::Cellular:
        return QtFuture::makeReadyFuture(QList<ConnectivityKind>{ConnectivityKind::mobile});
      case QNetworkInformation::TransportMedium::Bluetooth:
        return QtFuture::makeReadyFuture(QList<ConnectivityKind>{ConnectivityKind::bluetooth});
      // Leaves the switch, not the function, so an unknown medium falls through to the interface
      // scan below.
      case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
  }
  return QtFuture::makeReadyFuture(fromInterfaces(QNetworkInterface::allInterfaces()));
}

}  // namespace orvanta
