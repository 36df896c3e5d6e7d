#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>

namespace orvanta {

struct LogRecord {
  QString message;
  std::optional<QString> error;
  std::optional<QString> stackTrace;
  int level = 0;  // 500 debug, 800 info, 900 warning, 1000 error
  QString loggerName;
  QDateTime time;
};

// The logging category of the layer a source belongs to, read from its path: "orvanta.db"
// (core/database), "orvanta.backup" (core/backup), "orvanta.ui" (main/, the screen kit and every
// presentation/), "orvanta.data" and "orvanta.domain" (a feature's data/ and domain/), "orvanta.host"
// (host/) and "orvanta.core" for the rest of core/.
[[nodiscard]] const char* logCategoryOf(std::string_view sourcePath);

// Static English log of the whole process, one category per layer of the calling source (each
// call passes its own location). Nothing is filtered or buffered, and logging never throws to its
// caller.
class Logger {
 public:
  Logger() = delete;

  static constexpr int kDebug = 500;
  static constexpr int kInfo = 800;
  static constexpr int kWarning = 900;
  static constexpr int kError = 1000;

  // The calling source, taken as a default argument. std::source_location would do, but the
  // Clang of the sanitizer build does not have it with this standard library; both compilers have
  // the builtin.
  struct Where {
    const char* file = "";
    static constexpr Where current(const char* caller = __builtin_FILE()) { return Where{caller}; }
    [[nodiscard]] constexpr const char* file_name() const { return file; }
  };

  static void debug(const QString& message, Where where = Where::current());
  static void info(const QString& message, Where where = Where::current());
  static void warning(const QString& message, std::optional<QString> error = std::nullopt,
                      std::optional<QString> stackTrace = std::nullopt, Where where = Where::current());
  static void error(const QString& message, std::optional<QString> error = std::nullopt,
                    std::optional<QString> stackTrace = std::nullopt, Where where = Where::current());

  // Tests observe records through a sink; nullptr restores the platform log.
  using Sink = std::function<void(const LogRecord&)>;
  static void setSinkForTesting(Sink sink);

 private:
  static void log(const QString& message, std::optional<QString> error, int level,
                  std::optional<QString> stackTrace, const Where& where);
};

}  // namespace orvanta
