#include "plugins/secure_storage_plugin.h"

#include "core/error/exceptions.h"

#include <qt6keychain/keychain.h>

#include <QPromise>

#include <memory>

namespace orvanta {

namespace {

std::exception_ptr jobError(const QKeychain::Job& job) {
  switch (job.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
      return std::make_exception_ptr(SecureStorageUnavailableException());
    default:
      return std::make_exception_ptr(std::runtime_error("The key store failed: " + job.errorString().toStdString()));
  }
}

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
  QObject::connect(job, &QKeychain::Job::finished, job, [promise, job] {
    if (job->error() == QKeychain::NoError) {
      promise->addResult(std::optional<QString>(job->textData()));
    } else if (job->error() == QKeychain::EntryNotFound) {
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
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
      promise->setException(jobError(*job));
    }
    promise->finish();
  });
  job->start();
  return promise->future();
}

}  // namespace orvanta
