#pragma once

#include <QFuture>

#include <memory>

namespace orvanta {

class ConnectivityChannel;

class NetworkInfo {
 public:
  virtual ~NetworkInfo() = default;
  // Whether the computer has a usable connection: Wi-Fi, Ethernet or mobile. A VPN or Bluetooth
  // link alone does not count. Never fails: a platform error answers false.
  [[nodiscard]] virtual QFuture<bool> isConnected() = 0;
};

class NetworkInfoImpl : public NetworkInfo {
 public:
  explicit NetworkInfoImpl(std::shared_ptr<ConnectivityChannel> connectivity);
  [[nodiscard]] QFuture<bool> isConnected() override;

 private:
  std::shared_ptr<ConnectivityChannel> connectivity_;
};

}  // namespace orvanta
