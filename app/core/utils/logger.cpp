#include "core/utils/logger.h"

#include <QLoggingCategory>

#include <mutex>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(harbexLog, "Harbex", QtDebugMsg)

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

Logger::Sink& sink() {
  static Logger::Sink s;
  return s;
}

void writeToPlatform(const LogRecord& r) {
  QString line = QStringLiteral("[%1] %2").arg(r.level).arg(r.message);
  if (r.error) line += QStringLiteral(" | error: ") + *r.error;
  if (r.stackTrace) line += QStringLiteral("\n") + *r.stackTrace;
  const QByteArray text = line.toUtf8();
  if (r.level >= Logger::kError) {
    qCCritical(harbexLog, "%s", text.constData());
  } else if (r.level >= Logger::kWarning) {
    qCWarning(harbexLog, "%s", text.constData());
  } else if (r.level >= Logger::kInfo) {
    qCInfo(harbexLog, "%s", text.constData());
  } else {
    qCDebug(harbexLog, "%s", text.constData());
  }
}

}  // namespace

void Logger::debug(const QString& message) { log(message, std::nullopt, kDebug, std::nullopt); }
void Logger::info(const QString& message) { log(message, std::nullopt, kInfo, std::nullopt); }
void Logger::warning(const QString& message, std::optional<QString> error,
                     std::optional<QString> stackTrace) {
  log(message, std::move(error), kWarning, std::move(stackTrace));
}
void Logger::error(const QString& message, std::optional<QString> error,
                   std::optional<QString> stackTrace) {
  log(message, std::move(error), kError, std::move(stackTrace));
}

void Logger::setSinkForTesting(Sink s) {
  std::lock_guard lock(sinkMutex());
  sink() = std::move(s);
}

void Logger::log(const QString& message, std::optional<QString> error, int level,
                 std::optional<QString> stackTrace) {
  try {
    LogRecord record{message, std::move(error), std::move(stackTrace), level,
                     QStringLiteral("Harbex"), QDateTime::currentDateTime()};
    Sink current;
    {
      std::lock_guard lock(sinkMutex());
      current = sink();
    }
    if (current) {
      current(record);
    } else {
      writeToPlatform(record);
    }
  } catch (...) {
    // The log must never fail its caller.
  }
}

}  // namespace orvanta
