#pragma once

#include "core/database/tables/print_jobs_table.h"

#include <QByteArray>
#include <QException>
#include <QFuture>
#include <QString>

#include <exception>
#include <optional>

namespace orvanta {

// How receipts reach the printer; stored as "driver", "escpos_spooler", "escpos_network".
enum class PrinterConnection { driver, escPosSpooler, escPosNetwork };

[[nodiscard]] QString printerConnectionToken(PrinterConnection connection);
// The value with that token; `driver` for none or any other text.
[[nodiscard]] PrinterConnection parsePrinterConnection(const std::optional<QString>& token);

struct PrinterSettings {
  bool autoPrintEnabled = true;
  int paperWidthMm = 80;
  // The print command's printer, or for the network connection host[:port] ("[v6]:port").
  std::optional<QString> printerName;
  PrinterConnection connection = PrinterConnection::driver;

  friend bool operator==(const PrinterSettings&, const PrinterSettings&) = default;
};

// One print of one job. `isManual`: a person asked for it now, so it prints even with automatic
// printing off.
struct PrinterPrintRequest {
  QString jobId;
  QString text;
  int paperWidthMm = 80;
  bool isManual = false;

  [[nodiscard]] static PrinterPrintRequest fromJob(const PrintJobModel& job, bool isManual);
};

// The failure of a print that was not asked for by a person while automatic printing is off.
inline const QString kAutomaticPrintingOffMessage = QStringLiteral("Automatic receipt printing is off");

// An expected printing failure; its message is stored on the failed job for the operator. A
// QException, so it crosses QtConcurrent futures as itself.
class PrinterAdapterException : public QException {
 public:
  explicit PrinterAdapterException(QString message);
  void raise() const override { throw *this; }
  [[nodiscard]] PrinterAdapterException* clone() const override { return new PrinterAdapterException(*this); }
  [[nodiscard]] const QString& message() const { return message_; }
  [[nodiscard]] const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString message_;
  QByteArray utf8_;
};

// Sends one receipt to a printer. The future finishes when the printer (or the print command) has
// taken the receipt, and fails with a PrinterAdapterException, or another error passed on as is.
class PrinterAdapter {
 public:
  virtual ~PrinterAdapter() = default;
  [[nodiscard]] virtual QFuture<void> print(const PrinterPrintRequest& request) = 0;
};

// The error a pool task failed with: QtConcurrent wraps errors that are not QExceptions in a
// QUnhandledException; this gives back the original.
[[nodiscard]] std::exception_ptr unwrapTaskError(std::exception_ptr error);

}  // namespace orvanta
