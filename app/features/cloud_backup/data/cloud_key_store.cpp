/*
 * Fetches an account's credential and master key from secure storage and checks their form before
 * handing them out. Both readers check the account id first, then go through read(), which waits
 * for the channel's answer and narrows its faults to cloud exceptions.
 */
#include "features/cloud_backup/data/cloud_key_store.h"

#include "core/platform/platform_channels.h"
#include "core/utils/ordered_json.h"
#include "features/cloud_backup/data/cloud_spool.h"

#include <QCoreApplication>
#include <QPromise>
#include <QRegularExpression>
#include <QThread>

namespace orvanta {

CloudKeyMaterial::CloudKeyMaterial(QString keyId, const QByteArray& key) : keyId_(std::move(keyId)) {
  requireCloudUuid(keyId_);
  if (key.size() != 32) throw CloudKeyUnavailable();
  // Copies the bytes, so the stored key does not share the caller's buffer.
  key_ = QByteArray(key.constData(), key.size());
}

std::optional<QString> CloudKeyStore::read(const QString& key) const {
  // A CloudException passes; any other fault of the key store is KEY_UNAVAILABLE.
  try {
    QFuture<std::optional<QString>> answer;
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object, or already on its thread, the channel is asked directly;
    // otherwise the request is posted there and a promise carries the answer back.
    if (app == nullptr || QThread::currentThread() == app->thread()) {
      answer = channel_->read(key);
    } else {
      auto promise = std::make_shared<QPromise<std::optional<QString>>>();
      promise->start();
      answer = promise->future();
      // The lambda holds the channel and the promise by value, so both last until the answer
      // comes. Each path must finish the promise, or the waiting thread would never wake.
      QMetaObject::invokeMethod(app, [channel = channel_, key, promise] {
        try {
          channel->read(key)
              .then([promise](const std::optional<QString>& value) {
                promise->addResult(value);
                promise->finish();
              })
              .onFailed([promise] {
                promise->setException(std::current_exception());
                promise->finish();
              });
        } catch (...) {
          promise->setException(std::current_exception());
          promise->finish();
        }
      });
    }
    // Blocks until the answer is there and rethrows an exception stored in the future, which the
    // handlers below then sort.
    return answer.result();
  } catch (const CloudException&) {
    throw;
  } catch (const std::exception&) {
    throw CloudKeyUnavailable();
  }
}

QString CloudKeyStore::readCredential(const QString& accountId) const {
  requireCloudUuid(accountId);
  const auto value = read(QStringLiteral("vdq_cloud_cred_") + accountId);
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
  // A missing credential and a malformed one give the same error; upper-case hex digits are
  // refused too.
  if (!value || !hex.match(*value).hasMatch()) throw CloudException(QStringLiteral("UNAUTHORIZED"));
  return *value;
}

CloudKeyMaterial CloudKeyStore::readMasterKey(const QString& accountId) const {
  requireCloudUuid(accountId);
  const auto value = read(QStringLiteral("vdq_cloud_mk_") + accountId);
  if (!value) throw CloudKeyUnavailable();
  // Only the stored value is judged inside this block, so a bad key id in it becomes
  // KEY_UNAVAILABLE, while a bad `accountId` keeps its own error from above.
  try {
    const OrderedJson json = OrderedJson::parse(value->toStdString());
    const QString keyId = cloudString(json, "key_id");
    // Decoding stops with an error at an illegal character instead of skipping it, so a damaged
    // key is not shortened silently. The constructor then checks the length.
    const auto key = QByteArray::fromBase64Encoding(cloudString(json, "mk").toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!key) throw CloudKeyUnavailable();
    return CloudKeyMaterial(keyId, key.decoded);
  } catch (const CloudException&) {
    throw CloudKeyUnavailable();
  } catch (const OrderedJson::exception&) {
    throw CloudKeyUnavailable();
  }
}

}  // namespace orvanta
