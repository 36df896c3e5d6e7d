/*
 * Turns each log call into one record and hands it to the test sink if one is set, else to Qt's
 * categorised logging. The level methods all go through Logger::log, which names the category from
 * the caller's source path with logCategoryOf; writeToPlatform maps that name back to a Qt
 * category and picks the severity from the level. The sink is shared by all threads and guarded by
 * sinkMutex.
 */
#include "core/utils/logger.h"

#include <QLoggingCategory>

#include <mutex>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(dbLog, "orvanta.db", QtDebugMsg)
Q_LOGGING_CATEGORY(backupLog, "orvanta.backup", QtDebugMsg)
Q_LOGGING_CATEGORY(uiLog, "orvanta.ui", QtDebugMsg)
Q_LOGGING_CATEGORY(dataLog, "orvanta.data", QtDebugMsg)
Q_LOGGING_CATEGORY(domainLog, "orvanta.domain", QtDebugMsg)
Q_LOGGING_CATEGORY(hostLog, "orvanta.host", QtDebugMsg)
Q_LOGGING_CATEGORY(coreLog, "orvanta.core", QtDebugMsg)

const QLoggingCategory& categoryNamed(const char* name) {
  // A name absent from this list falls back to coreLog, so a new category has to be added here as
  // well as defined above and returned by logCategoryOf.
  for (auto category : {&dbLog, &backupLog, &uiLog, &dataLog, &domainLog, &hostLog}) {
    if (qstrcmp(category().categoryName(), name) == 0) return category();
  }
  return coreLog();
}

// A local static is built on first use, so logging also works while other static objects are still
// being initialised.
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

// Access it only with sinkMutex held. An empty function means the platform log.
Logger::Sink& sink() {
  static Logger::Sink s;
  return s;
}

void writeToPlatform(const LogRecord& r) {
  // The message goes in last, so a "%1" inside it is not taken for a placeholder.
  QString line = QStringLiteral("[%1] %2").arg(r.level).arg(r.message);
  if (r.error) line += QStringLiteral(" | error: ") + *r.error;
  if (r.stackTrace) line += QStringLiteral("\n") + *r.stackTrace;
  const QByteArray text = line.toUtf8();
  const QByteArray name = r.loggerName.toLatin1();
  const QLoggingCategory& category = categoryNamed(name.constData());
  // The levels are thresholds tested from the top, so a value between two of them takes the lower
  // one's severity.
  if (r.level >= Logger::kError) {
    // The text is passed as an argument, never as the format, so a percent sign in it is printed
    // as it stands.
    qCCritical(category, "%s", text.constData());
  } else if (r.level >= Logger::kWarning) {
    qCWarning(category, "%s", text.constData());
  } else if (r.level >= Logger::kInfo) {
    qCInfo(category, "%s", text.constData());
  } else {
    qCDebug(category, "%s", text.constData());
  }
}

}  // namespace

const char* logCategoryOf(std::string_view path) {
  // The source's path from its root folder (app/ or host/), found from the end so that the folders
  // a checkout lies in do not count.
  std::string_view rel = path;
  size_t root = std::string_view::npos;
  for (const std::string_view marker : {std::string_view("/app/"), std::string_view("/host/")}) {
    // The rightmost match of either marker wins. A path with neither, such as one already relative
    // to the root, is used whole.
    const size_t at = path.rfind(marker);
    if (at != std::string_view::npos && (root == std::string_view::npos || at > root)) root = at;
  }
  if (root != std::string_view::npos) rel = path.substr(root + 1);
  const auto under = [&](std::string_view folder) { return rel.starts_with(folder); };
  if (under("host/")) return "orvanta.host";
  if (under("app/main/") || under("app/core/widgets/") || under("app/core/theme/") || under("app/core/navigation/")) {
    return "orvanta.ui";
  }
  if (under("app/core/database/")) return "orvanta.db";
  if (under("app/core/backup/")) return "orvanta.backup";
  // The prefix is 13 characters long, so the search for '/' starts at the feature's name:
  // "app/features/sales/data/x.cpp" leaves "data/x.cpp". Without a further slash, npos + 1 is 0,
  // the whole path stays and no layer matches.
  if (under("app/features/")) {
    // app/features/<feature>/<layer>/...
    const std::string_view inFeature = rel.substr(rel.find('/', 13) + 1);
    if (inFeature.starts_with("presentation/")) return "orvanta.ui";
    if (inFeature.starts_with("domain/")) return "orvanta.domain";
    if (inFeature.starts_with("data/")) return "orvanta.data";
  }
  return "orvanta.core";
}

void Logger::debug(const QString& message, Where where) { log(message, std::nullopt, kDebug, std::nullopt, where); }
void Logger::info(const QString& message, Where where) { log(message, std::nullopt, kInfo, std::nullopt, where); }
void Logger::warning(const QString& message, std::optional<QString> error, std::optional<QString> stackTrace,
                     Where where) {
  log(message, std::move(error), kWarning, std::move(stackTrace), where);
}
void Logger::error(const QString& message, std::optional<QString> error, std::optional<QString> stackTrace,
                   Where where) {
  log(message, std::move(error), kError, std::move(stackTrace), where);
}

void Logger::setSinkForTesting(Sink s) {
  std::lock_guard lock(sinkMutex());
  sink() = std::move(s);
}

void Logger::log(const QString& message, std::optional<QString> error, int level,
                 std::optional<QString> stackTrace, const Where& where) {
  // Building the record allocates and may throw, so it is inside the try along with the output.
  try {
    LogRecord record{message, std::move(error), std::move(stackTrace), level,
                     QString::fromLatin1(logCategoryOf(where.file_name())), QDateTime::currentDateTime()};
    // The sink is copied under the lock and called after it is released; a sink that itself logs
    // would otherwise lock the same mutex again.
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
