#pragma once

#include <QString>

namespace orvanta {

// The form in which names that must be unique without regard to letter case are compared and
// indexed: trimmed and case-folded in full, the capitals of every script and not only ASCII's
// ("ÉCOLE" and "école" fold alike, final and medial sigma alike, "Straße" like "STRASSE").
// SQLite's lower() and NOCASE fold ASCII only, so a check that leans on them lets such pairs
// through; Qt's toCaseFolded() folds one letter to one letter only and leaves "ß" as it is.
[[nodiscard]] QString foldedName(const QString& name);

}  // namespace orvanta
