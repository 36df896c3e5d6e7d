#pragma once

#include "core/utils/ordered_json_fwd.h"

#include <QString>
#include <QUrl>

#include <memory>

class QThread;
class QObject;
class QNetworkAccessManager;

namespace orvanta {

// The hosted backup service: its base address and public API key (build-time settings).
struct CloudBackupConfig {
  QString baseUrl;
  QString publicKey;
  // `baseUrl` without trailing "/", then "/functions/v1/cloud-backup".
  [[nodiscard]] QString endpoint() const;
};

// The service's protocol. Blocking calls, made from the upload worker's own thread; every
// failure is a CloudException.
class CloudBackupRemote {
 public:
  virtual ~CloudBackupRemote() = default;
  // POSTs {"action": action, ...body} with the credential header; answers the JSON object.
  virtual OrderedJson call(const QString& action, const OrderedJson& body, const QString& credential) = 0;
  // PUTs the file, streamed, to a signed storage address on the service.
  virtual void upload(const QUrl& signedUrl, const QString& file) = 0;
};

// The protocol over HTTP. The credential header goes only to an HTTPS base address (plain HTTP
// is accepted for a literal loopback address alone, which never leaves the machine); any other
// base address is refused with INVALID_REQUEST when the client is built. Redirects are never
// followed. Network work runs on a thread of its own, so no call blocks the user-interface
// thread's event loop.
class CloudRemoteDatasource final : public CloudBackupRemote {
 public:
  static constexpr qint64 kMaxResponseBytes = 1'048'576;
  static constexpr int kResponseTimeoutMs = 30'000;
  static constexpr int kUploadTimeoutMs = 600'000;

  explicit CloudRemoteDatasource(CloudBackupConfig config);
  ~CloudRemoteDatasource() override;

  OrderedJson call(const QString& action, const OrderedJson& body, const QString& credential) override;
  void upload(const QUrl& signedUrl, const QString& file) override;

  // INVALID_RESPONSE unless `url` has the base address's scheme, host and port, no user
  // information, no ".." segment and a path under "/storage/v1/".
  void requireStorageUrl(const QUrl& url) const;

 private:
  CloudBackupConfig config_;
  QUrl base_;
  std::unique_ptr<QThread> thread_;
  QObject* context_ = nullptr;  // lives on thread_
  QNetworkAccessManager* network_ = nullptr;  // lives on thread_
};

}  // namespace orvanta
