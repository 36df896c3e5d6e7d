#include "features/receipts/data/services/escpos/escpos_transport.h"

#include "features/receipts/data/services/local_command_printer_adapter.h"
#include "features/receipts/domain/services/printer_adapter.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#if defined(__linux__)
#include <linux/sockios.h>
#endif

namespace orvanta {
namespace {

enum class Drain { done, late, broken };

// Waits until the kernel holds nothing more of this connection's bytes: none unsent and none the
// printer has not acknowledged (SIOCOUTQ). A printer that accepts the connection and never reads
// leaves the bytes here, and the receipt is not printed. `reason` gets the system's message when
// the connection broke.
Drain drainSendQueue(QTcpSocket& socket, const QDeadlineTimer& deadline, QString& reason) {
#if defined(SIOCOUTQ)
  const int fd = static_cast<int>(socket.socketDescriptor());
  if (fd < 0) return Drain::broken;
  const auto broken = [&](int error) {
    reason = QString::fromLocal8Bit(std::strerror(error));
    return Drain::broken;
  };
  for (;;) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return broken(errno);
    if (error != 0) return broken(error);
    int pending = 0;
    if (::ioctl(fd, SIOCOUTQ, &pending) != 0) return broken(errno);
    if (pending == 0) return Drain::done;
    if (deadline.hasExpired()) return Drain::late;
    // Nothing is asked for: poll wakes only for an error or a hang-up, else after the slice.
    pollfd watched{fd, 0, 0};
    const int slice = static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, 20));
    if (::poll(&watched, 1, slice) > 0 && (watched.revents & (POLLERR | POLLHUP)) != 0) {
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error != 0) return broken(error);
      if ((watched.revents & POLLHUP) != 0) return broken(EPIPE);
    }
  }
#else
  (void)socket;
  (void)deadline;
  (void)reason;
  return Drain::done;
#endif
}

std::optional<uint16_t> portOf(const QString& text) {
  bool ok = false;
  const int port = text.toInt(&ok);
  // toInt accepts a sign and spaces; a port is digits only.
  for (QChar c : text) {
    if (!c.isDigit() || c.unicode() > 0x7F) return std::nullopt;
  }
  if (!ok || port < 1 || port > 65535) return std::nullopt;
  return static_cast<uint16_t>(port);
}

// Ends a connection that failed after it was made with a reset instead of an orderly close: the
// kernel drops whatever it still held of the receipt, so a printer that reads again later does not
// print a receipt that already counted as failed (and prints again when it is retried).
void resetConnection(QTcpSocket& socket) {
  const auto fd = socket.socketDescriptor();
  if (fd >= 0) {
    const linger now{1, 0};
    ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, &now, sizeof now);
  }
  socket.abort();
}

}  // namespace

PrinterAddress PrinterAddress::parse(const QString& address) {
  const QString trimmed = address.trimmed();
  const auto invalid = [&] { return PrinterAdapterException(QStringLiteral("عنوان الطابعة غير صالح: ") + trimmed); };
  if (trimmed.startsWith(QLatin1Char('['))) {
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 2) throw invalid();
    const QString host = trimmed.mid(1, close - 1);
    const QString rest = trimmed.mid(close + 1);
    if (rest.isEmpty()) return {host, 9100};
    if (!rest.startsWith(QLatin1Char(':'))) throw invalid();
    const auto port = portOf(rest.mid(1));
    if (!port) throw invalid();
    return {host, *port};
  }
  const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':'));
  // No colon, only a leading one, or an IPv6 literal without brackets: all host, default port.
  if (colon <= 0 || trimmed.indexOf(QLatin1Char(':')) != colon) return {trimmed, 9100};
  const auto port = portOf(trimmed.mid(colon + 1));
  if (!port) throw invalid();
  return {trimmed.left(colon), *port};
}

QString PrinterAddress::text() const {
  const QString shown = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
  return shown + QLatin1Char(':') + QString::number(port);
}

TcpEscPosTransport::TcpEscPosTransport(QString address, int timeoutMs)
    : address_(std::move(address)), timeoutMs_(timeoutMs) {}

// The messages are stored on the failed job as they are: direction marks for the address belong to
// whoever draws them.
void TcpEscPosTransport::send(const QByteArray& bytes, const QString&) {
  const PrinterAddress target = PrinterAddress::parse(address_);
  QTcpSocket socket;  // destroyed on every way out
  const auto offline = [&](const QString& systemReason = {}) {
    const QString reason = systemReason.isEmpty() ? socket.errorString() : systemReason;
    return PrinterAdapterException(QStringLiteral("الطابعة غير متصلة (") + target.text() + QStringLiteral("): ") +
                                   reason);
  };
  const auto timedOut = [&] {
    return PrinterAdapterException(QStringLiteral("انتهت مهلة الاتصال بالطابعة (") + target.text() + QLatin1Char(')'));
  };
  socket.connectToHost(target.host, target.port);
  if (!socket.waitForConnected(timeoutMs_)) {
    resetConnection(socket);
    throw offline();
  }
  if (socket.write(bytes) != bytes.size()) {
    const auto failure = offline();
    resetConnection(socket);
    throw failure;
  }
  const QDeadlineTimer flushBy(timeoutMs_);
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(static_cast<int>(flushBy.remainingTime()))) {
      const bool late = socket.error() == QAbstractSocket::SocketTimeoutError || flushBy.hasExpired();
      const auto failure = late ? timedOut() : offline();
      resetConnection(socket);
      throw failure;
    }
  }
  // Handed to the kernel is not yet printed: the printer must have taken every byte.
  QString reason;
  switch (drainSendQueue(socket, flushBy, reason)) {
    case Drain::done:
      break;
    case Drain::late: {
      const auto failure = timedOut();
      resetConnection(socket);
      throw failure;
    }
    case Drain::broken: {
      const auto failure = offline(reason);
      resetConnection(socket);
      throw failure;
    }
  }
  socket.disconnectFromHost();
  if (socket.state() != QAbstractSocket::UnconnectedState && !socket.waitForDisconnected(timeoutMs_)) {
    const bool late = socket.error() == QAbstractSocket::SocketTimeoutError;
    const auto failure = late ? timedOut() : offline();
    resetConnection(socket);
    throw failure;
  }
}

SpoolerEscPosTransport::SpoolerEscPosTransport(std::shared_ptr<PrintCommandRunner> runner,
                                               std::shared_ptr<SystemTempReceiptSpoolFileStore> files,
                                               std::optional<QString> printerName)
    : runner_(std::move(runner)), files_(std::move(files)), printerName_(std::move(printerName)) {}

void SpoolerEscPosTransport::send(const QByteArray& bytes, const QString& jobId) {
  const QString path = files_->write(jobId, bytes, QStringLiteral(".bin"));
  runPrintCommandThenDelete(*runner_, *files_, path, {QStringLiteral("-o"), QStringLiteral("raw")}, printerName_);
}

}  // namespace orvanta
