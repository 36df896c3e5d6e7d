/*
 * Asks the connectivity channel for the current link kinds and reduces them to one yes or no.
 * Failures thrown by the call itself and those carried by its future both end in the same helper,
 * which logs them and answers false.
 */
#include "core/services/network_info.h"

#include "core/platform/platform_channels.h"
#include "core/utils/logger.h"

#include <algorithm>

namespace orvanta {

namespace {

bool failed(const QString& error) {
  Logger::error(QStringLiteral("Failed to check network connectivity"), error);
  return false;
}

}  // namespace

NetworkInfoImpl::NetworkInfoImpl(std::shared_ptr<ConnectivityChannel> connectivity)
    : connectivity_(std::move(connectivity)) {}

QFuture<bool> NetworkInfoImpl::isConnected() {
  QFuture<QList<ConnectivityKind>> kinds;
  // The channel may throw before it returns a future, which the onFailed handlers below could not
  // catch.
  try {
    kinds = connectivity_->checkConnectivity();
  } catch (const std::exception& e) {
    return QtFuture::makeReadyFuture(failed(QString::fromUtf8(e.what())));
  }
  return kinds
      .then(QtFuture::Launch::Sync,
            [](const QList<ConnectivityKind>& list) {
              // One matching kind is enough, whatever else is listed; an empty list gives false.
              const bool connected = std::any_of(list.begin(), list.end(), [](ConnectivityKind kind) {
                return kind == ConnectivityKind::wifi || kind == ConnectivityKind::ethernet ||
                       kind == ConnectivityKind::mobile;
              });
              Logger::debug(QStringLiteral("Network connectivity check: ") +
                            (connected ? QStringLiteral("true") : QStringLiteral("false")));
              return connected;
            })
      .onFailed([](const std::exception& e) { return failed(QString::fromUtf8(e.what())); })
      .onFailed([] { return failed(QStringLiteral("unknown error")); });
}

}  // namespace orvanta
