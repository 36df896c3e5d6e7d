#pragma once

#include <QFuture>
#include <QString>

#include <functional>

namespace orvanta {

struct PackageInfo {
  QString version;
  QString buildNumber;
};

// Where the version comes from: the host's package-information service once it is registered,
// the build's own constants before. The reader may throw.
using PackageInfoReader = std::function<PackageInfo()>;
void setPackageInfoReader(PackageInfoReader reader);
// The package's version and build number as the reader answers them now; throws what it throws.
[[nodiscard]] PackageInfo readPackageInfo();

// How the program shows its version: "1.0.0 (42)", or the version alone when the build number is
// blank (never an empty "()"). The about section and the diagnostics both write it so.
[[nodiscard]] QString versionAndBuildText(const QString& version, const QString& buildNumber);

// "<version>+<build>" ("<version>" without a build number, "1.0.0" without a version). The first
// answer is kept for the process; a reader that throws gives "1.0.0" and is asked again next time.
QFuture<QString> platformAppVersion();

void resetAppVersionCacheForTesting();

}  // namespace orvanta
