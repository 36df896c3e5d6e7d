/*
 * Turns the asynchronous jobs of QtKeychain into futures. Each call starts a promise, gets its job
 * from one shared helper, connects the finished handler and only then starts the job. The handler
 * turns the job's outcome into a value or an exception and finishes the promise on every branch.
 */
#include "plugins/secure_storage_plugin.h"

#include "core/error/exceptions.h"
#include "core/utils/logger.h"

#include <qt6keychain/keychain.h>

#include <QPromise>

#include <memory>

namespace orvanta {

namespace {

// Whatever stops the key store from answering (no Secret Service, no session bus, a refusal)
// leaves the caller in one position: the secret cannot be kept safely here. The detail goes to
// the log, never the secret.
std::exception_ptr jobError(const QKeychain::Job& job) {
  Logger::warning(QStringLiteral("The key store did not answer"), job.errorString());
  return std::make_exception_ptr(SecureStorageUnavailableException());
}

// The job has no parent and deletes itself once it has finished, so the caller must start it and
// must not delete it.
template <class JobType>
JobType* prepare(const QString& service, const QString& key) {
  auto* job = new JobType(service);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(key);
  return job;
}

}  // namespace

SecureStoragePlugin::SecureStoragePlugin(QString service) : service_(std::move(service)) {}

QFuture<std::optional<QString>> SecureStoragePlugin::read(const QString& key) {
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  promise->start();
  auto* job = prepare<QKeychain::ReadPasswordJob>(service_, key);
  // The handler shares ownership of the promise, which keeps it alive after read() has returned.
  // The job is also the context object, so the connection ends with it.
  QObject::connect(job, &QKeychain::Job::finished, job, [promise, job] {
    if (job->error() == QKeychain::NoError) {
      promise->addResult(std::optional<QString>(job->textData()));
    } else if (job->error() == QKeychain::EntryNotFound) {
      // An empty optional means that the key has no entry, which is an ordinary answer and not a
      // failure.
      promise->addResult(std::optional<QString>());
    } else {
      promise->setException(jobError(*job));
    }
    promise->finish();
  });
  job->start();
  return promise->future();
}

QFuture<void> SecureStoragePlugin::write(const QString& key, const QString& value) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  auto* job = prepare<QKeychain::WritePasswordJob>(service_, key);
  job->setTextData(value);
  QObject::connect(job, &QKeychain::Job::finished, job, [promise, job] {
    if (job->error() != QKeychain::NoError) promise->setException(jobError(*job));
    promise->finish();
  });
  job->start();
  return promise->future();
}

QFuture<void> SecureStoragePlugin::remove(const QString& key) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  auto* job = prepare<QKeychain::DeletePasswordJob>(service_, key);
  QObject::connect(job, &QKeychain::Job::finished, job, [promise, job] {
    // Removing a key that has no entry counts as done, so a removal can be repeated.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
      promise->setException(jobError(*job));
    }
    promise->finish();
  });
  job->start();
  return promise->future();
}

}  // namespace orvanta
