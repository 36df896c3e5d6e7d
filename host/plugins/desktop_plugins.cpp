/*
 * Implements the desktop side of the device, file selection, package and link channels on Qt. The
 * two pickers share one modal dialog routine and return futures that are already finished, since
 * the dialog has closed by then. Opening a link is truly asynchronous: a separate opener process
 * is started, and its signals or a timer settle the answer, whichever comes first.
 */
#include "plugins/desktop_plugins.h"

#include "core/utils/bidi_text.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/file_dialog_display_model.h"

#include <QComboBox>
#include <QFileDialog>
#include <QProcess>
#include <QPromise>
#include <QSysInfo>
#include <QTimer>

#include <memory>

#ifndef ORVANTA_VERSION
// Lets the file compile when the build defines no version.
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
                                     QFileDialog::FileMode mode, const QString& filter,
                                     const QString& acceptLabel = QString()) {
  QFileDialog dialog(AppDialog::hostFor(window), title, initialDirectory, filter);
  dialog.setObjectName(QStringLiteral("platform-file-dialog"));
  // The widget dialog is required here: the type list is looked up below as a child widget, which
  // a native dialog would not offer.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(mode);
  if (mode == QFileDialog::Directory) dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  prepareFileDialog(dialog, window);
  // Set after prepareFileDialog so that the caller's label is the one that stays.
  if (!acceptLabel.isEmpty()) dialog.setLabelText(QFileDialog::Accept, acceptLabel);
  // The type list shows its patterns as a left-to-right run after the Arabic label; the filter
  // itself stays as given (the dialog reads its patterns from it).
  if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
    for (int i = 0; i < types->count(); ++i) {
      const QString text = types->itemText(i);
      // Searching from the end leaves brackets inside the label alone: in "Sheets (old) (*.xls)"
      // only "(*.xls)" is isolated. An entry made of patterns alone has no " (" and stays
      // unchanged.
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
  // The dialog runs its own event loop, so this call returns only after the user has chosen or
  // cancelled; a cancelled dialog gives nullopt.
  return QtFuture::makeReadyFuture(runFileDialog(window_, title, initialDirectory, QFileDialog::Directory, QString()));
}

QFuture<std::optional<QString>> FileSelectionPlugin::pickFile(const QString& title, const QString& typeLabel,
                                                              const QStringList& extensions,
                                                              const QString& initialDirectory,
                                                              const QString& acceptLabel) {
  return QtFuture::makeReadyFuture(runFileDialog(window_, title, initialDirectory, QFileDialog::ExistingFile,
                                                 typeFilter(typeLabel, extensions), acceptLabel));
}

PackageInfo PackageInfoPlugin::packageInfo() {
  return {QStringLiteral(ORVANTA_VERSION), QStringLiteral(ORVANTA_BUILD_NUMBER)};
}

bool UrlLauncherPlugin::canLaunch(const QUrl& url) {
  static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                      QStringLiteral("tel"), QStringLiteral("file")};
  return url.isValid() && schemes.contains(url.scheme().toLower());
}

UrlLauncherPlugin::UrlLauncherPlugin(QString opener, std::chrono::milliseconds settle)
    : opener_(std::move(opener)), settle_(settle) {}

QFuture<bool> UrlLauncherPlugin::launch(const QUrl& url) {
  if (!canLaunch(url)) return QtFuture::makeReadyFuture(false);
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  QFuture<bool> answer = promise->future();
  // Several signals can try to answer, for example the opener exiting long after the timer has
  // said true. The first answer stands and later ones are ignored, because a promise can be
  // finished only once. The shared pointer keeps the promise alive in each handler.
  auto answerOnce = [promise](bool opened) {
    if (promise->future().isFinished()) return;
    promise->addResult(opened);
    promise->finish();
  };
  // Without a parent and deleted only once it has ended: a QProcess destroyed while its program
  // runs kills it, and the opener may wait on the mail program for as long as that stays open.
  auto* process = new QProcess;
  process->setProgram(opener_);
  process->setArguments({url.toString(QUrl::FullyEncoded)});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  // After a failed start no finished signal follows, so this handler must answer and delete the
  // process itself. Other errors are passed over: a crash is also reported through finished, and
  // handling it here would do the work twice.
  QObject::connect(process, &QProcess::errorOccurred, process, [process, answerOnce](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    answerOnce(false);
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::finished, process,
                   [process, answerOnce](int exitCode, QProcess::ExitStatus status) {
                     answerOnce(status == QProcess::NormalExit && exitCode == 0);
                     process->deleteLater();
                   });
  // Copied so that the handler does not reach back into the plugin, which may be gone by then.
  const std::chrono::milliseconds settle = settle_;
  QObject::connect(process, &QProcess::started, process, [process, answerOnce, settle] {
    // The process is the timer's context, so deleting it cancels the timer. With 5 seconds, an
    // opener that exits with code 3 after one second answers false; one still running at 5 seconds
    // answers true, and its later exit only deletes the process.
    QTimer::singleShot(settle, process, [answerOnce] { answerOnce(true); });
  });
  // Started after the handlers are connected, so that an early failure is not missed.
  process->start();
  return answer;
}

}  // namespace orvanta
