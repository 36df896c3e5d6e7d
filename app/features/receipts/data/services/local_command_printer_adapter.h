#pragma once

#include "features/receipts/domain/services/printer_adapter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QThreadPool;

#include <chrono>
#include <memory>
#include <optional>

namespace orvanta {

class PrinterSettingsRepository;

// The threads prints block on (a print command of up to its limit, a network send of up to its
// time-outs). Never the global pool: that one finishes the answers of sales, returns and
// sessions, and a hung printer must not keep a cashier waiting for one.
[[nodiscard]] QThreadPool& printingPool();

struct PrintCommandResult {
  int exitCode = 0;
  QString stderrText;
};

// Starts a program directly (no shell) with the process's environment and waits for it to end,
// at most `limit`: a command still running then (a hung print queue) is killed together with
// every process it started (it runs in a process group of its own) and answers exit code -1 with
// what it wrote to standard error. Throws PrinterAdapterException when it cannot be started.
class PrintCommandRunner {
 public:
  static constexpr std::chrono::milliseconds kDefaultLimit{30000};

  explicit PrintCommandRunner(std::chrono::milliseconds limit = kDefaultLimit) : limit_(limit) {}
  virtual ~PrintCommandRunner() = default;
  [[nodiscard]] virtual PrintCommandResult run(const QString& executable, const QStringList& arguments) const;

 private:
  std::chrono::milliseconds limit_;
};

// Spool files "tolvenik_<id><extension>" in the system's temporary folder, readable by their
// owner only. An old entry of that name (a file or a planted link) is removed first and the new
// file is created exclusively, without following links.
class SystemTempReceiptSpoolFileStore {
 public:
  // Throws PrinterAdapterException when the file cannot be written (the system's reason is logged).
  [[nodiscard]] QString write(const QString& jobId, const QByteArray& bytes, const QString& extension) const;
  void remove(const QString& path) const;
  [[nodiscard]] static QString pathFor(const QString& jobId, const QString& extension);
};

// "lp" [extra] [-d printer] path; the spool file is removed afterwards, also on failure. A
// non-zero exit fails with "أمر الطباعة لم ينجح (…)": the trimmed standard error in the
// parentheses, else "رمز الخروج N".
void runPrintCommandThenDelete(const PrintCommandRunner& runner, const SystemTempReceiptSpoolFileStore& files,
                               const QString& path, const QStringList& extraArguments,
                               const std::optional<QString>& printerName);

// The receipt through the print command. CUPS' text filter neither shapes Arabic nor orders it
// right to left, so the spool file is the receipt drawn as the printer raster draws it, as a
// one-page PDF of the paper's width ("tolvenik_<id>.pdf"); the job's payload stays text.
class LocalCommandPrinterAdapter final : public PrinterAdapter {
 public:
  LocalCommandPrinterAdapter(std::shared_ptr<PrinterSettingsRepository> settings,
                             std::shared_ptr<PrintCommandRunner> runner = std::make_shared<PrintCommandRunner>(),
                             std::shared_ptr<SystemTempReceiptSpoolFileStore> files =
                                 std::make_shared<SystemTempReceiptSpoolFileStore>());

  [[nodiscard]] QFuture<void> print(const PrinterPrintRequest& request) override;
  // Blocking form of `print`, for a pool thread.
  void printNow(const PrinterPrintRequest& request) const;

  // The receipt text as a one-page PDF of `paperWidthMm`.
  [[nodiscard]] static QByteArray receiptPdf(const QString& text, int paperWidthMm);

 private:
  std::shared_ptr<PrinterSettingsRepository> settings_;
  std::shared_ptr<PrintCommandRunner> runner_;
  std::shared_ptr<SystemTempReceiptSpoolFileStore> files_;
};

}  // namespace orvanta
