/*
 * Converts between connection kinds and their stored tokens, builds a print request from a job,
 * and recovers the original error from a wrapped one.
 */
#include "features/receipts/domain/services/printer_adapter.h"

namespace orvanta {

QString printerConnectionToken(PrinterConnection connection) {
  switch (connection) {
    case PrinterConnection::driver:
      return QStringLiteral("driver");
    case PrinterConnection::escPosSpooler:
      return QStringLiteral("escpos_spooler");
    case PrinterConnection::escPosNetwork:
      return QStringLiteral("escpos_network");
  }
  return QStringLiteral("driver");
}

PrinterConnection parsePrinterConnection(const std::optional<QString>& token) {
  for (PrinterConnection c :
       {PrinterConnection::driver, PrinterConnection::escPosSpooler, PrinterConnection::escPosNetwork}) {
    // Comparing with printerConnectionToken keeps reading and writing in step.
    if (token && *token == printerConnectionToken(c)) return c;
  }
  return PrinterConnection::driver;
}

PrinterPrintRequest PrinterPrintRequest::fromJob(const PrintJobModel& job, bool isManual) {
  return {job.id, job.payload, static_cast<int>(job.paperWidthMm), isManual};
}

// utf8_ is built from message_, not from the moved-out argument, so message_ must stay declared
// first.
PrinterAdapterException::PrinterAdapterException(QString message)
    : message_(std::move(message)), utf8_(message_.toUtf8()) {}

std::exception_ptr unwrapTaskError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const QUnhandledException& wrapped) {
    // A wrapper that holds nothing falls through, and the caller gets the wrapper itself back.
    if (wrapped.exception()) return wrapped.exception();
  } catch (...) {
  }
  return error;
}

}  // namespace orvanta
