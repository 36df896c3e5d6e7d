/*
 * Drives a cloud upload worker end to end, with a spool folder on disk, an in-memory key store, a
 * fake clock and an HTTP server on the loopback address. The fixture writes a ciphertext file; a
 * test saves a job for it, installs a handler that plays both the backup service and its storage,
 * and runs a drain. The outcome is read back from the recorded requests and from what is left in
 * the spool, so the handler must be set before a drain that sends anything. Two smaller suites
 * check job file parsing and address rules without a server.
 */
#include "core/utils/ordered_json.h"
#include "features/cloud_backup/data/cloud_key_store.h"
#include "features/cloud_backup/data/cloud_remote_data_source.h"
#include "features/cloud_backup/data/cloud_spool.h"
#include "features/cloud_backup/data/cloud_upload_worker.h"
#include "core/platform/platform_channels.h"
#include "support/await_future.h"
#include "support/fake_clock.h"
#include "support/temp_data_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace orvanta {
namespace {

// The ids are lower-case on purpose: a job file whose backup id is in upper case is refused with
// INVALID_REQUEST.
const QString kAccount = QStringLiteral("11111111-2222-4333-8444-555555555555");
const QString kBackup = QStringLiteral("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");
const QString kKey = QStringLiteral("99999999-8888-4777-8666-555555555555");
// 64 lower-case characters; the same text in upper case makes the worker stop the job with
// UNAUTHORIZED.
const QString kCredential = QString(64, QLatin1Char('c'));

// Stands in for the platform's secure storage. Its futures are already finished when returned, and
// a key that was not stored reads as nullopt, not as an empty string.
class MemoryKeyStore : public SecureStorageChannel {
 public:
  QFuture<std::optional<QString>> read(const QString& key) override {
    const auto found = values.find(key);
    return QtFuture::makeReadyFuture(found == values.end() ? std::optional<QString>() : std::optional<QString>(found->second));
  }
  QFuture<void> write(const QString& key, const QString& value) override {
    values[key] = value;
    return QtFuture::makeReadyFuture();
  }
  QFuture<void> remove(const QString& key) override {
    values.erase(key);
    return QtFuture::makeReadyFuture();
  }
  std::map<QString, QString> values;
};

// One parsed request. Header names are stored in lower case, so lookups must use lower case too.
struct HttpRequest {
  QByteArray method;
  QByteArray path;
  std::map<QByteArray, QByteArray> headers;
  QByteArray body;
};

struct HttpAnswer {
  int status = 200;
  QByteArray body;
};

// A plain HTTP/1.1 server on 127.0.0.1 that answers each request through `handler` and closes.
class LocalHttpServer {
 public:
  LocalHttpServer() {
    // No port is given, so the system picks a free one and base() has to be asked for it
    // afterwards.
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // TCP may deliver a request in several pieces, so each connection gathers its bytes in its
        // own buffer, shared with the slot that outlives this loop turn.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
          *buffer += socket->readAll();
          const qsizetype end = buffer->indexOf("\r\n\r\n");
          // The blank line that ends the headers has not arrived yet; the next readyRead tries
          // again with more bytes.
          if (end < 0) return;
          HttpRequest request;
          // Splitting at the line feed leaves a carriage return on each line, which the trimmed()
          // calls below take off.
          const QList<QByteArray> lines = buffer->left(end).split('\n');
          const QList<QByteArray> first = lines.front().trimmed().split(' ');
          request.method = first.value(0);
          request.path = first.value(1);
          for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
          }
          const qsizetype length = request.headers.count("content-length") ? request.headers["content-length"].toLongLong() : 0;
          // Waits for the whole body. With headers ending at offset 300 and a length of 200,
          // nothing is answered until 504 bytes are there, four of them the blank line.
          if (buffer->size() < end + 4 + length) return;
          request.body = buffer->mid(end + 4, length);
          // Emptied before answering, so bytes that arrive later cannot make the same request
          // count twice.
          buffer->clear();
          // Recorded before the handler runs, so a request is counted whatever the handler
          // answers.
          requests.push_back(request);
          const HttpAnswer answer = handler(request);
          socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                        QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body);
          // Qt sends the bytes still waiting to be written before it closes the connection, so the
          // answer is not cut short.
          socket->disconnectFromHost();
        });
        // Frees the socket once the connection has ended. Deleting it directly inside its own
        // signal would pull it away from under the running slot.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  [[nodiscard]] QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  [[nodiscard]] int port() const { return server_.serverPort(); }
  void close() { server_.close(); }

  std::function<HttpAnswer(const HttpRequest&)> handler;
  std::vector<HttpRequest> requests;

 private:
  // Declared last and so destroyed first, together with its sockets, while the handler and the
  // request list that their slots use still exist.
  QTcpServer server_;
};

// Throws on a body that is not JSON. The PUT carries raw ciphertext, so handlers that may see one
// test the method before calling this.
nlohmann::ordered_json bodyOf(const HttpRequest& request) { return nlohmann::ordered_json::parse(request.body.toStdString()); }

// Wires a worker to the local server and gives it one backup that is ready to upload; the tests
// differ in the job they save and the answers they give.
class CloudUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spool_ = std::make_shared<CloudSpool>(folder_.file(QStringLiteral("spool")));
    // The folder must exist before the ciphertext is opened for writing below.
    QDir().mkpath(spool_->folder());
    // 200 bytes lies inside the range a job file accepts, which starts at 145.
    cipher_ = QByteArray(200, 'z');
    QFile file(spool_->ciphertext(kBackup));
    file.open(QIODevice::WriteOnly);
    file.write(cipher_);
    file.close();
    keyChannel_->values[QStringLiteral("vdq_cloud_cred_") + kAccount] = kCredential;
    // The stored entry pairs the key id with 32 bytes in base64. The id must match the one in the
    // job, and 31 or 33 bytes are refused.
    keyChannel_->values[QStringLiteral("vdq_cloud_mk_") + kAccount] =
        QStringLiteral("{\"key_id\":\"%1\",\"mk\":\"%2\"}").arg(kKey, QString::fromLatin1(QByteArray(32, 'k').toBase64()));
    remote_ = std::make_shared<CloudRemoteDatasource>(CloudBackupConfig{server_.base() + QStringLiteral("/"), QStringLiteral("pk")});
    worker_ = std::make_unique<CloudUploadWorker>(spool_, remote_, std::make_shared<CloudKeyStore>(keyChannel_), clock_);
  }

  // A job that matches the ciphertext on disk, with no attempts so far and a next attempt time in
  // the past, so a drain takes it up at once.
  CloudUploadJob job(CloudJobState state = CloudJobState::queued) const {
    return CloudUploadJob{ZrkIdentity(kAccount, kBackup, kKey), sha(), cipher_.size(), QStringLiteral("1.0.0"), 30, state, 0,
                          DateTime::utc(2020, 1, 1), std::nullopt};
  }
  QString sha() const { return QString::fromLatin1(QCryptographicHash::hash(cipher_, QCryptographicHash::Sha256).toHex()); }
  // The service's view of a finished upload: ids, size and hash all agree with the spooled job.
  QByteArray completeRecord() const {
    return QByteArray::fromStdString(nlohmann::ordered_json{{"backup", {{"backup_id", kBackup.toStdString()}, {"key_id", kKey.toStdString()},
                                                                        {"status", "complete"}, {"size_bytes", cipher_.size()},
                                                                        {"ciphertext_sha256", sha().toStdString()}}}}
                                         .dump());
  }
  QByteArray signedUrl(const QString& url) const {
    return QByteArray::fromStdString(nlohmann::ordered_json{{"signedUrl", url.toStdString()}}.dump());
  }
  // Same host and port as the service and below /storage/v1/, as a signed address must be to be
  // accepted.
  QString storage() const { return server_.base() + QStringLiteral("/storage/v1/object/backups/") + kBackup; }

  // The server runs on this thread as well, so the wait has to let its signals through; a plain
  // blocking wait would leave the requests unanswered.
  void drain() { testing::await(worker_->drain()); }
  // Needs a job still in the spool. Tests of a finished upload look for the files instead, since
  // the job is gone by then.
  CloudUploadJob stored() const { return spool_->jobs().at(0); }
  std::vector<QByteArray> methods() const {
    std::vector<QByteArray> out;
    for (const auto& r : server_.requests) out.push_back(r.method);
    return out;
  }

  // Members are destroyed in reverse order, so the worker goes before the server it talks to and
  // the folder it reads.
  testing::TempDataFolder folder_;
  LocalHttpServer server_;
  std::shared_ptr<MemoryKeyStore> keyChannel_ = std::make_shared<MemoryKeyStore>();
  std::shared_ptr<test::FakeClock> clock_ = std::make_shared<test::FakeClock>();
  std::shared_ptr<CloudSpool> spool_;
  std::shared_ptr<CloudRemoteDatasource> remote_;
  std::unique_ptr<CloudUploadWorker> worker_;
  QByteArray cipher_;
};

// The full path: a POST reserves and returns a signed address, a PUT sends the bytes there, and a
// second POST confirms with the hash. Only then are both spool files removed.
TEST_F(CloudUploadTest, ReservesSendsConfirmsAndRemovesTheJob) {
  spool_->save(job());
  server_.handler = [&](const HttpRequest& r) -> HttpAnswer {
    if (r.method == "PUT") return {200, "{}"};
    return bodyOf(r)["action"] == "init-upload" ? HttpAnswer{200, signedUrl(storage())} : HttpAnswer{200, completeRecord()};
  };
  drain();
  // An ASSERT, because the lines below index into the three requests.
  ASSERT_EQ(methods(), (std::vector<QByteArray>{"POST", "PUT", "POST"}));
  const HttpRequest& init = server_.requests[0];
  EXPECT_EQ(init.path, "/functions/v1/cloud-backup");
  EXPECT_EQ(init.headers.at("x-orvanta-cloud-credential"), kCredential.toLatin1());
  EXPECT_EQ(init.headers.at("apikey"), "pk");
  EXPECT_EQ(init.headers.at("authorization"), "Bearer pk");
  // Compared as text, so the order of the members counts as well as their values.
  EXPECT_EQ(init.body, R"({"action":"init-upload","backup_id":")" + kBackup.toLatin1() + R"(","key_id":")" + kKey.toLatin1() +
                           R"(","format_version":1,"app_version":"1.0.0","schema_version":30})");
  EXPECT_EQ(server_.requests[1].body, cipher_);
  EXPECT_EQ(server_.requests[1].headers.at("content-type"), "application/octet-stream");
  EXPECT_EQ(bodyOf(server_.requests[2])["ciphertext_sha256"], sha().toStdString());
  EXPECT_FALSE(QFile::exists(spool_->jobFile(kBackup)));
  EXPECT_FALSE(QFile::exists(spool_->ciphertext(kBackup)));
}

// When the first answer already reports a complete backup, the worker skips both the PUT and the
// confirmation and clears the job.
TEST_F(CloudUploadTest, AnUploadTheServiceAlreadyHoldsIsNotSentAgain) {
  spool_->save(job());
  server_.handler = [&](const HttpRequest&) {
    // Padded to exactly the largest answer that is read.
    QByteArray body = completeRecord();
    // Takes off the closing brace so that more members can be added to the same object.
    body.chop(1);
    body += R"(,"code":"ALREADY_COMPLETE","p":")";
    // If the body holds n bytes here, the filler takes 1,048,576 - n - 2 and the closing quote and
    // brace take the last two, which lands exactly on the limit.
    body += QByteArray(1'048'576 - body.size() - 2, 'x') + "\"}";
    return HttpAnswer{200, body};
  };
  drain();
  EXPECT_EQ(methods(), (std::vector<QByteArray>{"POST"}));
  EXPECT_FALSE(QFile::exists(spool_->jobFile(kBackup)));
}

// Each case runs one failed attempt and checks the code kept in the job, its state, its waiting
// time and the requests made on the way.
TEST_F(CloudUploadTest, FailuresAreRetriedOrStoppedByTheirCode) {
  struct Case {
    const char* name;
    std::function<HttpAnswer(const HttpRequest&)> handler;
    const char* code;
    CloudJobState state;
    std::vector<QByteArray> methods;
  };
  // Jobs that fail at the reservation stay queued, those that got an address answer stay
  // uploading, and refusals such as OBJECT_TOO_LARGE or QUOTA_EXCEEDED stop. In the last case the
  // text around the filler is 8 bytes, so 1,048,577 - 8 filler bytes give one byte more than is
  // read.
  const std::vector<Case> cases = {
      {"prune asked twice", [](const HttpRequest&) { return HttpAnswer{200, R"({"code":"PRUNE_REQUIRED"})"}; },
       "PRUNE_RETRY_REQUIRED", CloudJobState::queued, {"POST", "POST"}},
      {"storage says 413",
       [&](const HttpRequest& r) { return r.method == "PUT" ? HttpAnswer{413, "{}"} : HttpAnswer{200, signedUrl(storage())}; },
       "OBJECT_TOO_LARGE", CloudJobState::stopped, {"POST", "PUT"}},
      {"storage says 500",
       [&](const HttpRequest& r) { return r.method == "PUT" ? HttpAnswer{500, "{}"} : HttpAnswer{200, signedUrl(storage())}; },
       "STORAGE_UPLOAD_FAILED", CloudJobState::uploading, {"POST", "PUT"}},
      {"signed address on another port",
       [&](const HttpRequest&) { return HttpAnswer{200, signedUrl(QStringLiteral("http://127.0.0.1:1/storage/v1/x"))}; },
       "INVALID_RESPONSE", CloudJobState::uploading, {"POST"}},
      {"signed address with a dot-dot segment",
       [&](const HttpRequest&) { return HttpAnswer{200, signedUrl(server_.base() + QStringLiteral("/storage/v1/../admin"))}; },
       "INVALID_RESPONSE", CloudJobState::uploading, {"POST"}},
      {"signed address with user information",
       [&](const HttpRequest&) {
         // Host, port and path are all acceptable, so the user name and password alone cause the
         // refusal.
         return HttpAnswer{200, signedUrl(QStringLiteral("http://u:p@127.0.0.1:%1/storage/v1/x").arg(server_.port()))};
       },
       "INVALID_RESPONSE", CloudJobState::uploading, {"POST"}},
      {"signed address outside storage",
       [&](const HttpRequest&) { return HttpAnswer{200, signedUrl(server_.base() + QStringLiteral("/other/x"))}; },
       "INVALID_RESPONSE", CloudJobState::uploading, {"POST"}},
      {"service refuses with a code", [](const HttpRequest&) { return HttpAnswer{403, R"({"error":"QUOTA_EXCEEDED"})"}; },
       "QUOTA_EXCEEDED", CloudJobState::stopped, {"POST"}},
      {"error without a code", [](const HttpRequest&) { return HttpAnswer{500, R"({"message":"x"})"}; }, "INTERNAL_ERROR",
       CloudJobState::queued, {"POST"}},
      {"answer not JSON", [](const HttpRequest&) { return HttpAnswer{200, "<html>"}; }, "INVALID_RESPONSE",
       CloudJobState::queued, {"POST"}},
      {"answer one byte above the limit",
       [](const HttpRequest&) { return HttpAnswer{200, "{\"p\":\"" + QByteArray(1'048'577 - 8, 'x') + "\"}"}; },
       "INVALID_RESPONSE", CloudJobState::queued, {"POST"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.requests.clear();
    // Saving under the same backup id replaces what the previous case left, so each case starts
    // queued, due and with no attempts.
    spool_->save(job());
    server_.handler = c.handler;
    drain();
    const CloudUploadJob after = stored();
    EXPECT_EQ(after.errorCode, QString::fromLatin1(c.code));
    EXPECT_EQ(after.state, c.state);
    EXPECT_EQ(after.attempts, 1);
    // The clock stands still during the drain, so the first failure's delay of 30 seconds can be
    // compared exactly.
    EXPECT_EQ(after.nextAttemptTime, DateTime::fromQDateTime(clock_->now()).toUtc().addSeconds(30));
    // For a refused signed address the list is a single POST, which shows that no ciphertext was
    // sent to it.
    EXPECT_EQ(methods(), c.methods);
  }
}

// A job that had reached the confirmation resumes there. When the service answers UPLOAD_EXPIRED,
// the same drain starts over with reservation, PUT and confirmation.
TEST_F(CloudUploadTest, AnInterruptedUploadTheServiceLostIsSentAgain) {
  spool_->save(job(CloudJobState::completePending));
  int completes = 0;
  server_.handler = [&](const HttpRequest& r) -> HttpAnswer {
    if (r.method == "PUT") return {200, "{}"};
    if (bodyOf(r)["action"] == "init-upload") return {200, signedUrl(storage())};
    // The first confirmation fails and later ones succeed, which gives the order POST, POST, PUT,
    // POST.
    return ++completes == 1 ? HttpAnswer{404, R"({"error":"UPLOAD_EXPIRED"})"} : HttpAnswer{200, completeRecord()};
  };
  drain();
  EXPECT_EQ(methods(), (std::vector<QByteArray>{"POST", "POST", "PUT", "POST"}));
  EXPECT_FALSE(QFile::exists(spool_->jobFile(kBackup)));
}

TEST_F(CloudUploadTest, SkipsWaitingAndStoppedJobsAndBacksOffOnNetworkErrors) {
  CloudUploadJob waiting = job();
  waiting.nextAttemptTime = DateTime::fromQDateTime(clock_->now()).toUtc().addSeconds(60);
  spool_->save(waiting);
  drain();
  EXPECT_TRUE(server_.requests.empty());
  // The time is moved into the past at the same time, so the stopped state alone must hold the job
  // back.
  waiting.state = CloudJobState::stopped;
  waiting.nextAttemptTime = DateTime::utc(2020, 1, 1);
  spool_->save(waiting);
  drain();
  EXPECT_TRUE(server_.requests.empty());

  CloudUploadJob again = job();
  again.attempts = 10;
  spool_->save(again);
  // With nothing listening, the connection itself fails and no HTTP status comes back.
  server_.close();
  drain();
  EXPECT_EQ(stored().errorCode, QStringLiteral("NETWORK_ERROR"));
  EXPECT_EQ(stored().attempts, 11);
  EXPECT_EQ(stored().nextAttemptTime, DateTime::fromQDateTime(clock_->now()).toUtc().addSeconds(21'600));
  // The delay doubles from 30 seconds: attempt 10 gives 15,360, and attempt 11 would give 30,720
  // but is capped at 21,600, six hours.
  const std::vector<int64_t> delays = {30, 60, 120, 240, 480, 960, 1920, 3840, 7680, 15360, 21600, 21600};
  for (size_t i = 0; i < delays.size(); ++i) EXPECT_EQ(CloudUploadWorker::retryDelaySeconds(static_cast<int64_t>(i) + 1), delays[i]);
}

// Drains asked for while a pass runs are not lost: they bring one more pass, which finds a job
// that was spooled during the first one.
TEST_F(CloudUploadTest, ADrainAskedForDuringAPassRunsAnotherPass) {
  const QString other = QStringLiteral("bbbbbbbb-bbbb-4ccc-8ddd-eeeeeeeeeeee");
  spool_->save(job());
  std::vector<std::string> reserved;
  server_.handler = [&](const HttpRequest& r) {
    reserved.push_back(bodyOf(r)["backup_id"].get<std::string>());
    // Runs while the first pass is still waiting for this answer, so that pass is certain to be
    // under way when the new job appears.
    if (reserved.size() == 1) {
      CloudUploadJob second = job();
      second.identity = ZrkIdentity(kAccount, other, kKey);
      // The ciphertext is written before its job is saved, so a pass that sees the job also finds
      // the file.
      QFile file(spool_->ciphertext(other));
      file.open(QIODevice::WriteOnly);
      file.write(cipher_);
      file.close();
      spool_->save(second);
      // Three calls must lead to one extra pass. Their futures are not awaited, because the
      // running pass cannot finish until this handler returns.
      for (int i = 0; i < 3; ++i) (void)worker_->drain();
    }
    return HttpAnswer{500, "{}"};
  };
  drain();
  // The first backup shows up once: its failure put it 30 seconds off, so the second pass skips it
  // and takes the new one.
  EXPECT_EQ(reserved, (std::vector<std::string>{kBackup.toStdString(), other.toStdString()}));
  for (const CloudUploadJob& left : spool_->jobs()) {
    EXPECT_EQ(left.attempts, 1);
    EXPECT_EQ(left.errorCode, QStringLiteral("INTERNAL_ERROR"));
  }
}

// Checks what happens to a job when the stored credential or key cannot be used, before anything
// is sent.
TEST_F(CloudUploadTest, KeyProblemsStopOrWait) {
  struct Case {
    const char* name;
    QString credential;
    QString masterKey;
    const char* code;
    CloudJobState state;
  };
  const auto mk = [](const QString& id, int bytes) {
    return QStringLiteral("{\"key_id\":\"%1\",\"mk\":\"%2\"}").arg(id, QString::fromLatin1(QByteArray(bytes, 'k').toBase64()));
  };
  // A malformed credential or a different key id stops the job. A key entry that cannot be used
  // leaves it queued, so a later pass may find it repaired.
  const std::vector<Case> cases = {
      {"upper-case credential", kCredential.toUpper(), mk(kKey, 32), "UNAUTHORIZED", CloudJobState::stopped},
      {"key of 31 bytes", kCredential, mk(kKey, 31), "KEY_UNAVAILABLE", CloudJobState::queued},
      {"key of 33 bytes", kCredential, mk(kKey, 33), "KEY_UNAVAILABLE", CloudJobState::queued},
      {"key entry not JSON", kCredential, QStringLiteral("{"), "KEY_UNAVAILABLE", CloudJobState::queued},
      {"another key", kCredential, mk(QStringLiteral("00000000-0000-4000-8000-000000000000"), 32), "KEY_ID_MISMATCH",
       CloudJobState::stopped},
  };
  for (const Case& c : cases) {
    keyChannel_->values[QStringLiteral("vdq_cloud_cred_") + kAccount] = c.credential;
    keyChannel_->values[QStringLiteral("vdq_cloud_mk_") + kAccount] = c.masterKey;
    spool_->save(job());
    drain();
    EXPECT_EQ(stored().errorCode, QString::fromLatin1(c.code)) << c.name;
    EXPECT_EQ(stored().state, c.state) << c.name;
  }
  // Holds over all the cases together. No handler is set in this test, so a request could not be
  // answered anyway.
  EXPECT_TRUE(server_.requests.empty());
}

// The file name carries one backup id and the content another. That mismatch makes the whole
// listing throw, so the good job saved beside it is not uploaded either.
TEST_F(CloudUploadTest, AnUnreadableJobFileEndsEveryPass) {
  spool_->save(job());
  QFile bad(QDir(spool_->folder()).filePath(QStringLiteral("00000000-0000-4000-8000-000000000000.json")));
  bad.open(QIODevice::WriteOnly);
  bad.write(QByteArray::fromStdString(job().toJson().dump()));  // names another backup
  bad.close();
  EXPECT_THROW((void)spool_->jobs(), CloudException);
  drain();
  EXPECT_TRUE(server_.requests.empty());
}

TEST(CloudSpoolTest, JobFilesAreCheckedWhenRead) {
  testing::TempDataFolder folder;
  CloudSpool spool(folder.path());
  // Builds a new object on every call, so one edit does not carry over to the next. The size of
  // 145 is the smallest accepted.
  const auto base = [] {
    return nlohmann::ordered_json{{"backup_id", kBackup.toStdString()}, {"key_id", kKey.toStdString()}, {"format_version", 1},
                                  {"app_version", "1.0.0"}, {"schema_version", 30}, {"account_id", kAccount.toStdString()},
                                  {"sha256", std::string(64, 'a')}, {"size_bytes", 145}, {"state", "queued"}, {"attempts", 0},
                                  {"next_attempt_at", "2026-03-14T10:00:00.000Z"}, {"error_code", 7}};
  };
  const auto codeOf = [&](const std::function<void(nlohmann::ordered_json&)>& edit) -> QString {
    auto json = base();
    edit(json);
    try {
      const CloudUploadJob job = CloudUploadJob::fromJson(json);
      EXPECT_FALSE(job.errorCode) << "a number reads as no code";
      return QStringLiteral("OK");
    } catch (const CloudException& e) {
      return e.code();
    }
  };
  EXPECT_EQ(codeOf([](auto&) {}), QStringLiteral("OK"));
  EXPECT_EQ(codeOf([](auto& j) { j["size_bytes"] = 144; }), QStringLiteral("SPOOL_INVALID"));
  // 537,919,488 is the largest size accepted; one byte more is refused on the next line.
  EXPECT_EQ(codeOf([](auto& j) { j["size_bytes"] = 537'919'488; }), QStringLiteral("OK"));
  EXPECT_EQ(codeOf([](auto& j) { j["size_bytes"] = 537'919'489; }), QStringLiteral("SPOOL_INVALID"));
  // Equal in value to the accepted 145 but stored as a floating-point number, which is refused.
  EXPECT_EQ(codeOf([](auto& j) { j["size_bytes"] = 145.0; }), QStringLiteral("SPOOL_INVALID"));
  EXPECT_EQ(codeOf([](auto& j) { j["backup_id"] = kBackup.toUpper().toStdString(); }), QStringLiteral("INVALID_REQUEST"));
  EXPECT_EQ(codeOf([](auto& j) { j.erase("app_version"); }), QStringLiteral("INVALID_RESPONSE"));
  EXPECT_EQ(codeOf([](auto& j) { j["state"] = "done"; }), QStringLiteral("SPOOL_INVALID"));

  // Neither name ends in .json, so the listing must pass over both files.
  for (const char* name : {".worker.lock", "x.zrk"}) {
    QFile f(folder.file(QString::fromLatin1(name)));
    f.open(QIODevice::WriteOnly);
  }
  QFile next(spool.jobFile(kBackup) + QStringLiteral(".next"));
  next.open(QIODevice::WriteOnly);
  // Reading this file as a job would throw, so the empty list below proves that names ending in
  // .next are skipped.
  next.write("not json");
  next.close();
  EXPECT_TRUE(spool.jobs().empty());
}

// The address is checked in the constructor, so a wrong base fails before any request can be made.
TEST(CloudRemoteTest, RefusesABaseAddressThatIsNotHttps) {
  for (const char* base : {"http://backup.example.com", "ftp://127.0.0.1", "not a url", "http://localhost:8080"}) {
    try {
      CloudRemoteDatasource remote(CloudBackupConfig{QString::fromLatin1(base), QStringLiteral("pk")});
      ADD_FAILURE() << base;
    } catch (const CloudException& e) {
      EXPECT_EQ(e.code(), QStringLiteral("INVALID_REQUEST")) << base;
    }
  }
  CloudRemoteDatasource secure(CloudBackupConfig{QStringLiteral("https://backup.example.com//"), QStringLiteral("pk")});
  // 443 is the default port of https, so writing it out still counts as the same origin as the
  // base.
  EXPECT_NO_THROW(secure.requireStorageUrl(QUrl(QStringLiteral("https://backup.example.com:443/storage/v1/o/x"))));
  EXPECT_THROW(secure.requireStorageUrl(QUrl(QStringLiteral("http://backup.example.com/storage/v1/o/x"))), CloudException);
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ((CloudBackupConfig{QStringLiteral("https://h//"), {}}.endpoint()), QStringLiteral("https://h/functions/v1/cloud-backup"));
}

}  // namespace
}  // namespace orvanta
