/*
 * Keeps a folded form of each name in name_folded, so that a unique index can refuse names that
 * fold alike. For each scope, ensureScope() adds the column, reads the rows oldest first, lets
 * assignFoldedNames() settle every value in memory, writes the differences and then creates the
 * index. Rows that lose a collision hold NULL, and rowsHoldingFoldedName() folds their names
 * during the lookup.
 */
#include "core/database/folded_name_keys.h"

#include "core/database/app_database.h"
#include "core/database/migrations/migration_helpers.h"
#include "core/database/schema.h"
#include "core/utils/logger.h"
#include "core/utils/name_fold.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvanta {

namespace {

constexpr const char* kColumn = "name_folded";

// An empty `stored` stands for SQL NULL, which is not the same as an empty folded name.
struct StoredName {
  QString id;
  std::optional<QString> stored;
  std::optional<QString> wanted;  // what the row ends with
  bool inScope = false;
  QString group;
};

// Without a group, each row gets the same '' and the table counts as one group, while the column
// positions read in ensureScope() stay the same.
std::string groupExpression(const FoldedNameScope& scope) {
  return scope.group == nullptr ? std::string("''") : std::string(scope.group);
}

// In scope, a row that already holds its right folded name keeps it (the index holds it too);
// the others take theirs in the order they were written unless an earlier row holds it.
void assignFoldedNames(const FoldedNameScope& scope, std::vector<StoredName>& rows, const std::vector<QString>& names) {
  std::set<std::pair<QString, QString>> taken;
  std::vector<bool> settled(rows.size(), false);
  for (size_t i = 0; i < rows.size(); ++i) {
    StoredName& row = rows[i];
    const QString folded = foldedName(names[i]);
    // Right values claim their place first, whatever their age. Example: an older row with NULL
    // and a newer one storing the right "x" both fold to "x"; the newer keeps it, and the older
    // fails the insert in the second pass and stays NULL.
    if (row.inScope && row.stored == folded && taken.insert({row.group, folded}).second) {
      row.wanted = folded;
      settled[i] = true;
    }
  }
  QStringList clashing;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (settled[i]) continue;
    StoredName& row = rows[i];
    const QString folded = foldedName(names[i]);
    // For a row out of scope the test stops before the insert, so it gets its folded name without
    // claiming it from rows in scope.
    if (!row.inScope || taken.insert({row.group, folded}).second) {
      row.wanted = folded;
    } else {
      row.wanted = std::nullopt;
      clashing << row.id;
    }
  }
  if (!clashing.isEmpty()) {
    Logger::warning(QStringLiteral("Rows of %1 whose names collide with an earlier row once folded keep no folded "
                                   "name: %2")
                        .arg(QString::fromLatin1(scope.table), clashing.join(QStringLiteral(", "))));
  }
}

void ensureScope(AppDatabase& db, const FoldedNameScope& scope) {
  const QString table = QString::fromLatin1(scope.table);
  // Must come first, because the SELECT below names this column.
  addColumnIfAbsent(db, table, QString::fromLatin1(kColumn));
  // The ORDER BY decides which row counts as earlier in a collision, with id breaking ties. The
  // CASE also gives 0 when the scope condition is NULL.
  const std::string select = "SELECT id, name, name_folded, CASE WHEN " + std::string(scope.inScope) +
                             " THEN 1 ELSE 0 END AS in_scope, " + groupExpression(scope) + " AS grp FROM " +
                             scope.table + " ORDER BY created_at, id";
  std::vector<StoredName> rows;
  std::vector<QString> names;
  for (const SqlRow& row : db.select(select)) {
    StoredName stored;
    stored.id = row.at(0).toText();
    if (!row.at(2).isNull()) stored.stored = row.at(2).toText();
    stored.inScope = row.at(3).toInt() != 0;
    stored.group = row.at(4).isNull() ? QString() : row.at(4).toText();
    names.push_back(row.at(1).toText());
    rows.push_back(std::move(stored));
  }
  assignFoldedNames(scope, rows, names);
  // Emptied first, then set: no row meets another's old folded name in the index on the way.
  const std::string update = std::string("UPDATE ") + scope.table + " SET name_folded = ? WHERE id = ?";
  // Example: if two rows must swap "a" and "b", setting either one directly would hit the other's
  // old value.
  for (const StoredName& row : rows) {
    if (row.stored != row.wanted && row.stored) db.execute(update, {SqlValue(), row.id});
  }
  for (const StoredName& row : rows) {
    if (row.stored != row.wanted && row.wanted) db.execute(update, {*row.wanted, row.id});
  }
  // Created last, since stale duplicates still in the column would make a unique index fail.
  db.execute(scope.createIndex);
}

}  // namespace

void ensureFoldedNameKeys(AppDatabase& db) {
  db.transaction([&] {
    for (const FoldedNameScope& scope : foldedNameScopes()) ensureScope(db, scope);
  });
}

QStringList rowsHoldingFoldedName(AppDatabase& db, const FoldedNameScope& scope, const QString& name,
                                  const std::optional<QString>& group, const std::optional<QString>& exceptId) {
  const QString wanted = foldedName(name);
  // NULL rows are fetched whatever their name, as SQL cannot fold it; the loop below folds each
  // one and keeps only real matches.
  std::string query = std::string("SELECT id, name, name_folded FROM ") + scope.table + " WHERE (" + scope.inScope +
                      ") AND (name_folded = ? OR name_folded IS NULL)";
  SqlArgs args{wanted};
  if (scope.group != nullptr) {
    query += std::string(" AND ") + scope.group + " = ?";
    args.emplace_back(group.value_or(QString()));
  }
  query += " ORDER BY created_at, id";
  QStringList ids;
  for (const SqlRow& row : db.select(query, args)) {
    const QString id = row.at(0).toText();
    if (exceptId && id == *exceptId) continue;
    const QString folded = row.at(2).isNull() ? foldedName(row.at(1).toText()) : row.at(2).toText();
    if (folded == wanted) ids << id;
  }
  return ids;
}

}  // namespace orvanta
