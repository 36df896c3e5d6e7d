#pragma once

#include <QString>

namespace orvanta {

// The form in which names that must be unique without regard to letter case are compared and
// indexed: trimmed and lower-cased in full, the capitals of every script and not only ASCII's
// ("ÉCOLE" and "école" fold alike). SQLite's lower() and NOCASE fold ASCII only, so a check
// that leans on them lets such pairs through.
[[nodiscard]] inline QString foldedName(const QString& name) { return name.trimmed().toLower(); }

}  // namespace orvanta
