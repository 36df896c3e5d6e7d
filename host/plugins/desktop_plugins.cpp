#include "plugins/desktop_plugins.h"

#include "core/utils/bidi_text.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/file_dialog_display_model.h"

#include <QComboBox>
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

namespace {

// Qt's own file dialog in the program's Arabic (prepareFileDialog), standing on the top-most open
// dialog of the program so it takes input above it.
std::optional<QString> runFileDialog(QWidget* window, const QString& title, const QString& initialDirectory,
                                     QFileDialog::FileMode mode, const QString& filter) {
  QFileDialog dialog(AppDialog::hostFor(window), title, initialDirectory, filter);
  dialog.setObjectName(QStringLiteral("platform-file-dialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(mode);
  if (mode == QFileDialog::Directory) dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  prepareFileDialog(dialog, window);
  // The type list shows its patterns as a left-to-right run after the Arabic label; the filter
  // itself stays as given (the dialog reads its patterns from it).
  if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
    for (int i = 0; i < types->count(); ++i) {
      const QString text = types->itemText(i);
      const qsizetype open = text.lastIndexOf(QStringLiteral(" ("));
      if (open > 0) types->setItemText(i, text.left(open + 1) + leftToRightIsolate(text.mid(open + 1)));
    }
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
  return chosen.first();
}

}  // namespace

QString FileSelectionPlugin::typeFilter(const QString& typeLabel, const QStringList& extensions) {
  if (extensions.isEmpty()) return {};
  QStringList patterns;
  for (const QString& extension : extensions) patterns << QStringLiteral("*.") + extension;
  const QString joined = patterns.join(QLatin1Char(' '));
  return typeLabel.isEmpty() ? joined : typeLabel + QStringLiteral(" (") + joined + QLatin1Char(')');
}

QFuture<std::optional<QString>> FileSelectionPlugin::pickDirectory(const QString& title,
                                                                   const QString& initialDirectory) {
  return QtFuture::makeReadyFuture(runFileDialog(window_, title, initialDirectory, QFileDialog::Directory, QString()));
}

QFuture<std::optional<QString>> FileSelectionPlugin::pickFile(const QString& title, const QString& typeLabel,
                                                              const QStringList& extensions,
                                                              const QString& initialDirectory) {
  return QtFuture::makeReadyFuture(
      runFileDialog(window_, title, initialDirectory, QFileDialog::ExistingFile, typeFilter(typeLabel, extensions)));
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
