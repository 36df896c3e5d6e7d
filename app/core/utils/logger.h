#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace orvanta {

struct LogRecord {
  QString message;
  std::optional<QString> error;
  std::optional<QString> stackTrace;
  int level = 0;  // 500 debug, 800 info, 900 warning, 1000 error
  QString loggerName;
  QDateTime time;
};

// Static English log of the whole process, under the logger name "Harbex". Nothing is filtered
// or buffered, and logging never throws to its caller.
class Logger {
 public:
  Logger() = delete;

  static constexpr int kDebug = 500;
  static constexpr int kInfo = 800;
  static constexpr int kWarning = 900;
  static constexpr int kError = 1000;

  static void debug(const QString& message);
  static void info(const QString& message);
  static void warning(const QString& message, std::optional<QString> error = std::nullopt,
                      std::optional<QString> stackTrace = std::nullopt);
  static void error(const QString& message, std::optional<QString> error = std::nullopt,
                    std::optional<QString> stackTrace = std::nullopt);

  // Tests observe records through a sink; nullptr restores the platform log.
  using Sink = std::function<void(const LogRecord&)>;
  static void setSinkForTesting(Sink sink);

 private:
  static void log(const QString& message, std::optional<QString> error, int level,
                  std::optional<QString> stackTrace);
};

}  // namespace orvanta
