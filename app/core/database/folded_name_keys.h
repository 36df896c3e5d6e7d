#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvanta {

class AppDatabase;
struct FoldedNameScope;

// Brings every table of foldedNameScopes() (schema.h) to its folded names, inside one
// transaction on the worker: adds `name_folded` where a file written before it lacks the column,
// sets each row's folded name where it is missing or stale (a name edited by another program),
// and lays the unique index. Rows in scope that already collide after folding ("ÉCOLE" beside
// "école", accepted before names were folded in full) must not stop the file from opening: the
// row written first keeps the folded name, the later ones keep theirs empty (outside the index)
// and a warning names them. The writers' checks still see those rows, through
// rowsHoldingFoldedName, so only new collisions are refused.
void ensureFoldedNameKeys(AppDatabase& db);

// The ids of the rows in `scope` whose name folds like `name`, within `group` when the scope has
// one, leaving out `exceptId`, oldest first. Rows whose folded name is empty are folded here.
[[nodiscard]] QStringList rowsHoldingFoldedName(AppDatabase& db, const FoldedNameScope& scope, const QString& name,
                                                const std::optional<QString>& group = std::nullopt,
                                                const std::optional<QString>& exceptId = std::nullopt);

}  // namespace orvanta
