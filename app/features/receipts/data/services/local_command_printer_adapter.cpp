/*
 * Prints a receipt by drawing it as a PDF, writing that to a spool file and passing the path to
 * `lp`. The steps run in that order on a thread of a pool kept for printing, which the ESC/POS
 * adapter shares. The process runner enforces one deadline on the command, and the spool file is
 * deleted once the command has ended or failed to start. Failures surface as
 * PrinterAdapterException.
 */
#include "features/receipts/data/services/local_command_printer_adapter.h"

#include "core/utils/logger.h"
#include "features/receipts/data/repositories/printer_settings_repository.h"
#include "features/receipts/data/services/escpos/receipt_rasterizer.h"

#include <QBuffer>
#include <QDir>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtConcurrentRun>

#include <cerrno>
#include <cstring>
#include <signal.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {
namespace {

// Thermal printers draw 203 dots per inch; the PDF keeps the raster's dot geometry at that scale.
constexpr int kDotsPerInch = 203;

// Reads errno, so it must be called before any other system call can overwrite it.
PrinterAdapterException fileError(const QString& path) {
  Logger::warning(QStringLiteral("Could not write spool file %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
  return PrinterAdapterException(QStringLiteral("تعذر تجهيز ملف الطباعة"));
}

}  // namespace

QThreadPool& printingPool() {
  // Created on first use and not destroyed at exit: a QThreadPool's destructor waits for its
  // threads, and a hung print would hold up the shutdown.
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool();
    // A few receipts may hang at once (a queue that does not answer) and the next still starts.
    p->setMaxThreadCount(4);
    return p;
  }();
  return *pool;
}

PrintCommandResult PrintCommandRunner::run(const QString& executable, const QStringList& arguments) const {
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  // A command that reads its standard input gets end of file at once instead of waiting.
  process.setStandardInputFile(QProcess::nullDevice());
  // The command leads a process group of its own, so ending it ends whatever it started too (a
  // filter or backend of the print queue would otherwise run on under init).
  process.setChildProcessModifier([] { ::setpgid(0, 0); });
  const auto endGroup = [&process] {
    const qint64 leader = process.processId();
    // A negative id signals the whole group. The check matters because an id of 0 would signal
    // this program's own group.
    if (leader > 0) ::kill(-static_cast<pid_t>(leader), SIGKILL);
    process.kill();
    // Reaps the killed process, waiting a second at most.
    process.waitForFinished(1000);
  };
  process.start(executable, arguments, QIODevice::ReadOnly);
  QElapsedTimer elapsed;
  elapsed.start();
  const int limit = int(limit_.count());
  if (!process.waitForStarted(limit)) {
    if (process.state() != QProcess::NotRunning) endGroup();
    Logger::warning(QStringLiteral("Could not start %1: %2").arg(executable, process.errorString()));
    throw PrinterAdapterException(QStringLiteral("تعذر تشغيل أمر الطباعة (") + executable + QLatin1Char(')'));
  }
  // Starting and running share one limit: if the start took 200 ms of 30000, 29800 remain. The
  // lower bound of 0 is needed because Qt takes -1 as waiting without end.
  if (!process.waitForFinished(int(qMax<qint64>(0, limit - elapsed.elapsed())))) {
    // Hung: it is ended with its group, and the job fails like any command that did not exit
    // cleanly.
    endGroup();
    return {-1, QString::fromLocal8Bit(process.readAllStandardError())};
  }
  process.readAllStandardOutput();  // read and ignored
  // An exit code means nothing after a crash or a signal, so -1 stands in for it and the caller
  // sees a failure.
  if (process.exitStatus() != QProcess::NormalExit) return {-1, QString::fromLocal8Bit(process.readAllStandardError())};
  return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

QString SystemTempReceiptSpoolFileStore::pathFor(const QString& jobId, const QString& extension) {
  // Slashes and dots are replaced too, so the id cannot name another folder: "a/7" with ".pdf"
  // gives "tolvenik_a_7.pdf".
  static const QRegularExpression unsafe(QStringLiteral("[^a-zA-Z0-9_-]"));
  return QDir::tempPath() + QStringLiteral("/tolvenik_") + QString(jobId).replace(unsafe, QStringLiteral("_")) +
         extension;
}

QString SystemTempReceiptSpoolFileStore::write(const QString& jobId, const QByteArray& bytes,
                                               const QString& extension) const {
  const QString path = pathFor(jobId, extension);
  const QByteArray native = QFile::encodeName(path);
  // Whatever holds the name now goes, a planted link included; the new file is ours alone.
  if (::unlink(native.constData()) != 0 && errno != ENOENT) throw fileError(path);
  // O_EXCL makes this fail if the name was taken again after the unlink. O_CLOEXEC keeps the
  // descriptor out of commands that other printing threads start meanwhile.
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw fileError(path);
  qsizetype written = 0;
  // One call may accept only part of the data: after 4096 of 10000 bytes the next one offers the
  // remaining 5904. An interrupted call is simply repeated.
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Built before the clean-up, because close and unlink may change errno.
      const auto error = fileError(path);
      ::close(fd);
      ::unlink(native.constData());
      throw error;
    }
    written += n;
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const auto error = fileError(path);
    ::unlink(native.constData());
    throw error;
  }
  return path;
}

void SystemTempReceiptSpoolFileStore::remove(const QString& path) const {
  ::unlink(QFile::encodeName(path).constData());
}

void runPrintCommandThenDelete(const PrintCommandRunner& runner, const SystemTempReceiptSpoolFileStore& files,
                               const QString& path, const QStringList& extraArguments,
                               const std::optional<QString>& printerName) {
  // For a printer named "Kitchen" and no extras the call is `lp -d Kitchen <path>`.
  QStringList arguments = extraArguments;
  if (printerName) arguments << QStringLiteral("-d") << *printerName;
  arguments << path;
  PrintCommandResult result;
  try {
    result = runner.run(QStringLiteral("lp"), arguments);
  } catch (...) {
    // The runner throws when `lp` cannot be started, and the file would otherwise stay behind.
    files.remove(path);
    throw;
  }
  files.remove(path);
  if (result.exitCode != 0) {
    // Also reached for a command killed at its limit, whose code is -1; the code is shown only
    // when standard error was blank.
    const QString message = result.stderrText.trimmed();
    throw PrinterAdapterException(QStringLiteral("أمر الطباعة لم ينجح (") +
                                  (message.isEmpty() ? QStringLiteral("رمز الخروج ") + QString::number(result.exitCode)
                                                     : message) +
                                  QLatin1Char(')'));
  }
}

LocalCommandPrinterAdapter::LocalCommandPrinterAdapter(std::shared_ptr<PrinterSettingsRepository> settings,
                                                       std::shared_ptr<PrintCommandRunner> runner,
                                                       std::shared_ptr<SystemTempReceiptSpoolFileStore> files)
    : settings_(std::move(settings)), runner_(std::move(runner)), files_(std::move(files)) {}

QFuture<void> LocalCommandPrinterAdapter::print(const PrinterPrintRequest& request) {
  return QtConcurrent::run(&printingPool(), [settings = settings_, runner = runner_, files = files_, request] {
    LocalCommandPrinterAdapter(settings, runner, files).printNow(request);
  });
}

void LocalCommandPrinterAdapter::printNow(const PrinterPrintRequest& request) const {
  const PrinterSettings settings = settings_->load();
  // Checked before the file is written, so a refused job leaves nothing on disk.
  if (!settings.autoPrintEnabled && !request.isManual) {
    throw PrinterAdapterException(kAutomaticPrintingOffMessage);
  }
  const QString path =
      files_->write(request.jobId, receiptPdf(request.text, request.paperWidthMm), QStringLiteral(".pdf"));
  // From here the called function is responsible for deleting the file.
  runPrintCommandThenDelete(*runner_, *files_, path, {}, settings.printerName);
}

QByteArray LocalCommandPrinterAdapter::receiptPdf(const QString& text, int paperWidthMm) {
  QByteArray pdf;
  QBuffer buffer(&pdf);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    // Must come before the layout, which takes its font metrics from the writer.
    writer.setResolution(kDotsPerInch);
    writer.setCreator(QStringLiteral("Orvanta"));
    const ReceiptLayout layout(text, paperWidthMm, &writer);
    const double widthMm = paperWidthMm;
    // A layout 406 dots high becomes 406 * 25.4 / 203 = 50.8 mm.
    const double heightMm = layout.height() * 25.4 / kDotsPerInch;
    // Set before the painter starts, since a later change would not reach the first page.
    // ExactMatch stops Qt from swapping in a standard size close to this one.
    writer.setPageSize(QPageSize(QSizeF(widthMm, heightMm), QPageSize::Millimeter, {}, QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    // Paper of 80 mm is about 639.4 dots wide and the layout 576, so it is shifted by about 31.7
    // dots to sit in the middle.
    const double paperDots = widthMm / 25.4 * kDotsPerInch;
    painter.fillRect(QRectF(0, 0, paperDots, layout.height()), Qt::white);
    painter.translate((paperDots - layout.width()) / 2.0, 0);
    layout.paint(painter);
  }
  // Read only after the scope above has ended the painter and then the writer, which completes the
  // PDF in the buffer.
  return pdf;
}

}  // namespace orvanta
