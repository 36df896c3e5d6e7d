#include "plugins/desktop_plugins.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QSysInfo>

#ifndef ORVANTA_VERSION
#define ORVANTA_VERSION ""
#endif
#ifndef ORVANTA_BUILD_NUMBER
#define ORVANTA_BUILD_NUMBER ""
#endif

namespace orvanta {

DeviceInfo DeviceInfoPlugin::deviceInfo() {
  DeviceInfo info;
  info.operatingSystem = QSysInfo::prettyProductName();
  info.operatingSystemVersion = QSysInfo::productVersion();
  info.kernelVersion = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
  info.architecture = QSysInfo::currentCpuArchitecture();
  info.computerName = QSysInfo::machineHostName();
  return info;
}

QFuture<std::optional<QString>> FileSelectionPlugin::pickDirectory(const QString& title,
                                                                   const QString& initialDirectory) {
  const QString chosen = QFileDialog::getExistingDirectory(window_, title, initialDirectory);
  return QtFuture::makeReadyFuture(chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen));
}

QFuture<std::optional<QString>> FileSelectionPlugin::pickFile(const QString& title, const QStringList& extensions,
                                                              const QString& initialDirectory) {
  QString filter;
  if (!extensions.isEmpty()) {
    QStringList patterns;
    for (const QString& extension : extensions) patterns << QStringLiteral("*.") + extension;
    filter = patterns.join(QLatin1Char(' '));
  }
  const QString chosen = QFileDialog::getOpenFileName(window_, title, initialDirectory, filter);
  return QtFuture::makeReadyFuture(chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen));
}

PackageInfo PackageInfoPlugin::packageInfo() {
  return {QStringLiteral(ORVANTA_VERSION), QStringLiteral(ORVANTA_BUILD_NUMBER)};
}

bool UrlLauncherPlugin::canLaunch(const QUrl& url) {
  static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                      QStringLiteral("tel"), QStringLiteral("file")};
  return url.isValid() && schemes.contains(url.scheme().toLower());
}

QFuture<bool> UrlLauncherPlugin::launch(const QUrl& url) {
  return QtFuture::makeReadyFuture(canLaunch(url) && QDesktopServices::openUrl(url));
}

}  // namespace orvanta
