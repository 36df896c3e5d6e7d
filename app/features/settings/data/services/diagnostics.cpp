/*
 * Gathers facts about the app, the system and the database, and turns them into a plain text
 * report with sensitive-looking text masked. DiagnosticsCollector::collect() reads the package
 * data at once, queues the row counts on the database and completes the snapshot when they are all
 * in. DiagnosticsReport::build() then formats a snapshot, passing its free-text values through
 * redact(). Masking happens only there, so the snapshot itself still holds the raw values.
 */
#include "features/settings/data/services/diagnostics.h"

#include "core/backup/backup_preferences.h"
#include "core/database/app_database.h"
#include "core/utils/app_version.h"

#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>

#include <vector>

namespace orvanta {

namespace {

const QString kRedacted = QStringLiteral("[محذوف]");

// ECMAScript's white space (every Unicode space), for use inside a bracket expression; the
// engine's own \s would see ASCII only.
const QString kAnySpace =
    QStringLiteral("\\s\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");

// The masks, in the order they run. \b and \w stay ASCII, as in ECMAScript.
const std::vector<QRegularExpression>& diagnosticsSensitivePatterns() {
  // Built on first use and then shared, so the expressions aren't put together again for each
  // value.
  static const std::vector<QRegularExpression> patterns = [] {
    // Matches one character of a value: a value ends at white space, a comma or a semicolon.
    const QString notValueEnd = QStringLiteral("[^%1,;]").arg(kAnySpace);
    const QString space = QStringLiteral("[%1]").arg(kAnySpace);
    // ASCII, Arabic-Indic and Extended Arabic-Indic digits all count, so a number is caught in
    // each of these scripts.
    const QString digit = QStringLiteral("[0-9\\x{0660}-\\x{0669}\\x{06F0}-\\x{06F9}]");
    const QString digitOrJoiner = QStringLiteral("[0-9\\x{0660}-\\x{0669}\\x{06F0}-\\x{06F9} ()-]");
    std::vector<QRegularExpression> list;
    list.emplace_back(QStringLiteral("\\bKQX-%1*").arg(notValueEnd), QRegularExpression::CaseInsensitiveOption);
    // Masks the keyword together with its value. In "token: abc123, ok" the match takes the word,
    // the colon, the space and "abc123", then stops at the comma, which leaves the marker followed
    // by ", ok".
    list.emplace_back(QStringLiteral("\\b(?:token|bearer|secret|api[_\\- ]?key)\\w*%1*[:=]?%1*%2+")
                          .arg(space, notValueEnd),
                      QRegularExpression::CaseInsensitiveOption);
    // Dot-separated token text that starts with "eyJ"; the third part is optional, so a token cut
    // short after two parts is masked too.
    list.emplace_back(QStringLiteral("\\beyJ[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+(?:\\.[A-Za-z0-9_-]+)?"));
    list.emplace_back(QStringLiteral("[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}"));
    // Hexadecimal runs shorter than 32 characters are kept.
    list.emplace_back(QStringLiteral("\\b[0-9a-f]{32,}\\b"), QRegularExpression::CaseInsensitiveOption);
    // One digit plus at least six more, with spaces, brackets or hyphens allowed between them:
    // "123-4567" has seven digits and is masked, "123456" has six and stays. The lookarounds
    // reject a run that touches a word character on either side.
    list.emplace_back(QStringLiteral("(?<!\\w)\\+?%1(?:%2*%1){6,}(?!\\w)").arg(digit, digitOrJoiner));
    return list;
  }();
  return patterns;
}

QString diagnosticsUtcText(const DateTime& time) { return time.toUtc().toIso8601(); }

// The table name is pasted into the SQL, so it must come from fixed names in the code, as in
// collect(). COUNT(*) yields one row even for an empty table, so there is a first column to read.
int64_t diagnosticsRowCount(AppDatabase& db, std::string_view table) {
  return db.selectOne("SELECT COUNT(*) FROM " + std::string(table))->at(0).toInt();
}

}  // namespace

// Readers left empty in `system` get the real ones here, which lets collect() call both without
// checking. Passing others replaces the source of these values.
DiagnosticsCollector::DiagnosticsCollector(std::shared_ptr<AppDatabase> database,
                                           std::shared_ptr<BackupPreferences> backupPreferences, SystemInfo system)
    : database_(std::move(database)), backupPreferences_(std::move(backupPreferences)), system_(std::move(system)) {
  if (!system_.package) system_.package = readPackageInfo;
  if (!system_.osVersion) system_.osVersion = [] { return QSysInfo::prettyProductName(); };
}

QFuture<DiagnosticsSnapshot> DiagnosticsCollector::collect(const QString& localeTag) const {
  DiagnosticsSnapshot snapshot;
  // A throwing package reader becomes a failed future, so callers meet this error in the same
  // place as a failed count.
  try {
    const PackageInfo package = system_.package();
    snapshot.app = {package.buildNumber, package.version};
  } catch (...) {
    return QtFuture::makeExceptionalFuture<DiagnosticsSnapshot>(std::current_exception());
  }
  // The four counts go to the worker together and are awaited together.
  const std::vector<std::string_view> tables{"resources", "products", "customers", "sessions"};
  QList<QFuture<int64_t>> counts;
  for (std::string_view table : tables) {
    // The lambda outlives this loop, but the view it copies points to a string literal, which
    // lasts for the whole program.
    counts.append(database_->run([table](AppDatabase& db) { return diagnosticsRowCount(db, table); }));
  }
  // Copied so that the continuation doesn't need `this` and still works if the collector is gone
  // by then.
  auto backup = backupPreferences_;
  auto osVersion = system_.osVersion;
  snapshot.platform.locale = localeTag;
  // The finished futures keep the order of `tables`, so the indexes below must change together
  // with that list. result() rethrows a stored exception, so one failed count fails the whole
  // snapshot.
  return QtFuture::whenAll(counts.begin(), counts.end())
      .then(QtFuture::Launch::Sync, [snapshot, backup, osVersion](const QList<QFuture<int64_t>>& done) mutable {
        snapshot.database.counts.resources = done.at(0).result();
        snapshot.database.counts.products = done.at(1).result();
        snapshot.database.counts.customers = done.at(2).result();
        snapshot.database.counts.sessions = done.at(3).result();
        snapshot.platform.os = QSysInfo::kernelType();
        snapshot.platform.osVersion = osVersion();
        snapshot.database.lastBackupAt = backup->lastBackupAt();
        snapshot.database.schemaVersion = AppDatabase::kSchemaVersion;
        return snapshot;
      });
}

// Line breaks become spaces first, which keeps each value on its own report line; "a\r\nb" turns
// into "a", two spaces and "b". The masks then run one after another, each on the text the one
// before it left.
QString DiagnosticsReport::redact(const QString& value) {
  QString text = value;
  for (const QChar breaker : {QChar(u'\r'), QChar(u'\n'), QChar(0x2028), QChar(0x2029)}) {
    text.replace(breaker, QLatin1Char(' '));
  }
  for (const QRegularExpression& pattern : diagnosticsSensitivePatterns()) text.replace(pattern, kRedacted);
  return text;
}

// The creation time comes in as `now`, so the same arguments give the same report. Counts, the
// schema version and times are formatted from typed values and skip redact(). Without a recorded
// backup, a fixed text stands in its place.
QString DiagnosticsReport::build(const DiagnosticsSnapshot& snapshot, const DateTime& now) {
  const auto count = [](int64_t value) { return QString::number(value); };
  const DiagnosticsSnapshot::Counts& counts = snapshot.database.counts;
  const QStringList lines{
      QStringLiteral("التطبيق: Orvanta"),
      QStringLiteral("الإصدار: ") + versionAndBuildText(redact(snapshot.app.version), redact(snapshot.app.buildNumber)),
      QStringLiteral("نظام التشغيل: ") + redact(snapshot.platform.os),
      QStringLiteral("إصدار النظام: ") + redact(snapshot.platform.osVersion),
      QStringLiteral("اللغة: ") + redact(snapshot.platform.locale),
      QStringLiteral("إصدار قاعدة البيانات: ") + QString::number(snapshot.database.schemaVersion),
      QStringLiteral("الأجهزة: ") + count(counts.resources),
      QStringLiteral("المنتجات: ") + count(counts.products),
      QStringLiteral("العملاء: ") + count(counts.customers),
      QStringLiteral("الجلسات: ") + count(counts.sessions),
      QStringLiteral("آخر نسخة احتياطية ناجحة: ") +
          (snapshot.database.lastBackupAt ? diagnosticsUtcText(*snapshot.database.lastBackupAt)
                                          : QStringLiteral("غير متاحة")),
      QStringLiteral("وقت إنشاء التقرير: ") + diagnosticsUtcText(now),
  };
  return lines.join(QLatin1Char('\n'));
}

}  // namespace orvanta
