#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace orvanta {

class PrintCommandRunner;
class SystemTempReceiptSpoolFileStore;

// Carries one encoded receipt to the printer. `send` blocks (it runs on a pool thread) and
// throws PrinterAdapterException for the printer's failures.
class EscPosTransport {
 public:
  virtual ~EscPosTransport() = default;
  virtual void send(const QByteArray& bytes, const QString& jobId) = 0;
};

// Where a network printer listens.
struct PrinterAddress {
  QString host;
  uint16_t port = 9100;

  // "host", "host:port", "[v6]" or "[v6]:port"; a text of several colons without brackets is a
  // bare IPv6 host on 9100. Throws PrinterAdapterException "عنوان الطابعة غير صالح: <address>".
  [[nodiscard]] static PrinterAddress parse(const QString& address);
  // "host:port", the host in brackets when it holds a colon.
  [[nodiscard]] QString text() const;
};

// A raw TCP connection per receipt; nothing is read back. Connect, flush and close are each
// allowed `timeoutMs`. The flush lasts until the printer has acknowledged every byte (the
// kernel's send queue is empty), so a printer that takes the connection and never reads times
// out instead of counting as printed. A connection that fails once it is made is reset, so what
// the kernel still held of the receipt is dropped and never prints after the failure.
class TcpEscPosTransport final : public EscPosTransport {
 public:
  explicit TcpEscPosTransport(QString address, int timeoutMs = 5000);
  void send(const QByteArray& bytes, const QString& jobId) override;

  [[nodiscard]] const QString& address() const { return address_; }

 private:
  QString address_;
  int timeoutMs_;
};

// The operating system's spooler (CUPS): the bytes in a spool file, printed with "lp -o raw",
// "-d <printer>" when a printer is named.
class SpoolerEscPosTransport final : public EscPosTransport {
 public:
  SpoolerEscPosTransport(std::shared_ptr<PrintCommandRunner> runner,
                         std::shared_ptr<SystemTempReceiptSpoolFileStore> files, std::optional<QString> printerName);
  void send(const QByteArray& bytes, const QString& jobId) override;

 private:
  std::shared_ptr<PrintCommandRunner> runner_;
  std::shared_ptr<SystemTempReceiptSpoolFileStore> files_;
  std::optional<QString> printerName_;
};

}  // namespace orvanta
