/*
 * Talks to the backup service over HTTP: JSON calls to one function endpoint, and file uploads to
 * signed storage URLs. The network manager lives on a private thread with its own event loop;
 * call() and upload() post their work there through onThread() and block until it delivers a
 * result. Both then turn the outcome into a return value or an exception on the calling thread.
 * They must not be called from the network thread, which would wait for itself.
 */
#include "features/cloud_backup/data/cloud_remote_data_source.h"

#include "core/utils/ordered_json.h"

#include "features/cloud_backup/data/cloud_spool.h"

#include <QFile>
#include <QFuture>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <system_error>

namespace orvanta {

namespace {

CloudException cloudError(const char* code) { return CloudException(QString::fromLatin1(code)); }

int effectivePort(const QUrl& url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); }

bool isLoopbackLiteral(const QString& host) {
  QHostAddress address;
  return address.setAddress(host) && address.isLoopback();
}

// Runs `work` on the thread of `context` and waits for its result. `work` may return before its
// reply is in, but it must later add one result and finish the promise on every path, or the
// caller stays blocked.
template <class T, class Work>
T onThread(QObject* context, Work&& work) {
  auto promise = std::make_shared<QPromise<T>>();
  promise->start();
  QFuture<T> future = promise->future();
  QMetaObject::invokeMethod(context, [promise, work = std::forward<Work>(work)]() mutable { work(promise); });
  return future.result();
}

}  // namespace

QString CloudBackupConfig::endpoint() const {
  QString base = baseUrl;
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + QStringLiteral("/functions/v1/cloud-backup");
}

CloudRemoteDatasource::CloudRemoteDatasource(CloudBackupConfig config)
    : config_(std::move(config)), base_(config_.baseUrl), thread_(std::make_unique<QThread>()) {
  // Plain http is accepted only for a loopback address. The check comes before the thread starts,
  // so a refused configuration leaves no running thread behind.
  const bool secure = base_.isValid() && base_.scheme() == QLatin1String("https") && !base_.host().isEmpty();
  const bool loopback = base_.isValid() && base_.scheme() == QLatin1String("http") && isLoopbackLiteral(base_.host());
  if (!secure && !loopback) throw cloudError("INVALID_REQUEST");
  thread_->setObjectName(QStringLiteral("cloud-network"));
  thread_->start();
  // It has no parent because Qt does not move an object with a parent to another thread; the
  // destructor deletes it.
  context_ = new QObject;
  context_->moveToThread(thread_.get());
  // The manager must be created on the thread that uses it. The blocking call ensures `network_`
  // is set before the constructor returns.
  QMetaObject::invokeMethod(context_, [this] { network_ = new QNetworkAccessManager(context_); }, Qt::BlockingQueuedConnection);
}

CloudRemoteDatasource::~CloudRemoteDatasource() {
  // The context is deleted on its own thread, along with the manager it owns, while the event loop
  // still runs. Quitting first would leave this blocking call without anyone to serve it.
  QMetaObject::invokeMethod(context_, [context = context_] { delete context; }, Qt::BlockingQueuedConnection);
  thread_->quit();
  thread_->wait();
}

OrderedJson CloudRemoteDatasource::call(const QString& action, const OrderedJson& body, const QString& credential) {
  OrderedJson payload = OrderedJson::object();
  payload["action"] = action;
  for (const auto& [key, value] : body.items()) payload[key] = value;
  const QByteArray bytes = QByteArray::fromStdString(payload.dump());

  QNetworkRequest request{QUrl(config_.endpoint())};
  // Redirects are not followed, so the credential headers go only to the configured endpoint; a
  // 3xx answer ends up among the errors below.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setTransferTimeout(kResponseTimeoutMs);
  request.setRawHeader("apikey", config_.publicKey.toUtf8());
  request.setRawHeader("authorization", "Bearer " + config_.publicKey.toUtf8());
  request.setRawHeader("content-type", "application/json");
  request.setRawHeader("x-orvanta-cloud-credential", credential.toUtf8());

  struct Answer {
    int status = 0;
    QByteArray body;
    bool tooLarge = false;
    bool failed = false;
  };
  const Answer answer = onThread<Answer>(context_, [this, request, bytes](std::shared_ptr<QPromise<Answer>> promise) {
    QNetworkReply* reply = network_->post(request, bytes);
    auto collected = std::make_shared<Answer>();
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, collected] {
      collected->body += reply->readAll();
      // The limit is checked as data arrives, so an oversized answer is cut off early. The flag is
      // set before abort() because aborting leads to the finished handler, which reads it.
      if (collected->body.size() > kMaxResponseBytes) {
        collected->tooLarge = true;
        reply->abort();
      }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, collected, promise] {
      if (!collected->tooLarge) collected->body += reply->readAll();
      if (collected->body.size() > kMaxResponseBytes) collected->tooLarge = true;
      const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
      collected->status = status.isValid() ? status.toInt() : 0;
      // Failure means that no HTTP status came at all. A connection lost after the status counts
      // as an answer, and its truncated JSON is refused by the parser below.
      collected->failed = collected->status == 0;
      promise->addResult(*collected);
      promise->finish();
      reply->deleteLater();
    });
  });
  if (answer.tooLarge) throw cloudError("INVALID_RESPONSE");
  if (answer.failed) throw cloudError("NETWORK_ERROR");
  // Parsing is told not to throw and returns a discarded value instead. The form is checked before
  // the status, so a 502 with an HTML page gives INVALID_RESPONSE.
  const OrderedJson json = OrderedJson::parse(answer.body.constData(), answer.body.constData() + answer.body.size(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) throw cloudError("INVALID_RESPONSE");
  if (answer.status >= 200 && answer.status <= 299) return json;
  const auto error = json.find("error");
  // The service's own error code is passed on unchanged as the exception's code.
  if (error != json.end() && error->is_string()) throw CloudException(QString::fromStdString(error->get<std::string>()));
  throw cloudError("INTERNAL_ERROR");
}

// Accepts a signed URL only on the same scheme, host and port as the base URL, without user info
// and under the storage path. The path is compared decoded, so ".." written as "%2e%2e" is found
// too.
void CloudRemoteDatasource::requireStorageUrl(const QUrl& url) const {
  const QStringList segments = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'));
  if (!url.isValid() || url.scheme() != base_.scheme() || url.host() != base_.host() || effectivePort(url) != effectivePort(base_) ||
      !url.userInfo().isEmpty() || segments.contains(QStringLiteral("..")) ||
      !url.path(QUrl::FullyDecoded).startsWith(QLatin1String("/storage/v1/"))) {
    throw cloudError("INVALID_RESPONSE");
  }
}

void CloudRemoteDatasource::upload(const QUrl& signedUrl, const QString& file) {
  requireStorageUrl(signedUrl);
  const int status = onThread<int>(context_, [this, signedUrl, file](std::shared_ptr<QPromise<int>> promise) {
    auto* body = new QFile(file);
    if (!body->open(QIODevice::ReadOnly)) {
      // No reply exists yet to own the file, so it is deleted here; -1 tells the caller's side
      // that nothing was sent.
      delete body;
      promise->addResult(-1);
      promise->finish();
      return;
    }
    QNetworkRequest request(signedUrl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
    QNetworkReply* reply = network_->put(request, body);
    // The file is read while the upload runs, so it must outlive this function; as a child of the
    // reply it is closed and deleted with it.
    body->setParent(reply);
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    // This limits the whole upload, even one still making progress, whereas the transfer timeout
    // in call() restarts as bytes move. Aborting before a status arrives gives 0, hence
    // NETWORK_ERROR.
    timer->start(kUploadTimeoutMs);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise] {
      const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
      (void)reply->readAll();
      promise->addResult(status.isValid() ? status.toInt() : 0);
      promise->finish();
      reply->deleteLater();
    });
  });
  // A file that could not be opened is reported as a system error, apart from the cloud codes used
  // for the outcomes of the request.
  if (status == -1) throw std::system_error(ENOENT, std::generic_category(), "open " + file.toStdString());
  if (status == 0) throw cloudError("NETWORK_ERROR");
  if (status == 413) throw cloudError("OBJECT_TOO_LARGE");
  if (status < 200 || status > 299) throw cloudError("STORAGE_UPLOAD_FAILED");
}

}  // namespace orvanta
