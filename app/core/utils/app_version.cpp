/*
 * Answers the program's version from a registered reader or, without one, from the two build
 * macros. One mutex guards the reader and the cached text; the reader itself runs on a copy,
 * outside the lock. platformAppVersion keeps its first answer that did not throw, while
 * readPackageInfo asks the reader on each call.
 */
#include "core/utils/app_version.h"

#include "core/utils/logger.h"


#include <mutex>
#include <optional>

#ifndef ORVANTA_VERSION
#define ORVANTA_VERSION "1.0.0"
#endif
#ifndef ORVANTA_BUILD_NUMBER
#define ORVANTA_BUILD_NUMBER ""
#endif

namespace orvanta {

namespace {

struct State {
  std::mutex mutex;
  PackageInfoReader reader;
  std::optional<QString> cached;
};

State& state() {
  // Made on first use, so a registration during static initialisation already finds it.
  static State s;
  return s;
}

PackageInfo buildPackageInfo() {
  return {QStringLiteral(ORVANTA_VERSION), QStringLiteral(ORVANTA_BUILD_NUMBER)};
}

}  // namespace

void setPackageInfoReader(PackageInfoReader reader) {
  std::lock_guard lock(state().mutex);
  state().reader = std::move(reader);
}

QString versionAndBuildText(const QString& version, const QString& buildNumber) {
  if (buildNumber.trimmed().isEmpty()) return version;
  return version + QStringLiteral(" (") + buildNumber + QLatin1Char(')');
}

PackageInfo readPackageInfo() {
  PackageInfoReader reader;
  {
    std::lock_guard lock(state().mutex);
    // Copied so that the call below runs unlocked: a reader that came back into these functions
    // would block on the non-recursive mutex.
    reader = state().reader ? state().reader : PackageInfoReader(buildPackageInfo);
  }
  return reader();
}

void resetAppVersionCacheForTesting() {
  std::lock_guard lock(state().mutex);
  state().cached.reset();
}

QFuture<QString> platformAppVersion() {
  PackageInfoReader reader;
  {
    std::lock_guard lock(state().mutex);
    if (state().cached) return QtFuture::makeReadyFuture(*state().cached);
    reader = state().reader ? state().reader : PackageInfoReader(buildPackageInfo);
  }
  try {
    const PackageInfo info = reader();
    QString text = info.version.isEmpty() ? QStringLiteral("1.0.0") : info.version;
    // Version "1.2.0" with build "42" gives "1.2.0+42"; without a version the build number is left
    // out too.
    if (!info.version.isEmpty() && !info.buildNumber.isEmpty()) text += QLatin1Char('+') + info.buildNumber;
    std::lock_guard lock(state().mutex);
    // Another thread may have stored its text while this reader ran; the stored one is kept and
    // answered.
    if (!state().cached) state().cached = text;
    return QtFuture::makeReadyFuture(*state().cached);
  } catch (const std::exception& e) {
    Logger::warning(QStringLiteral("Could not read app version from platform: ") + QString::fromUtf8(e.what()));
    return QtFuture::makeReadyFuture(QStringLiteral("1.0.0"));
  }
}

}  // namespace orvanta
