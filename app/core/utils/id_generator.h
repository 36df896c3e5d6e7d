#pragma once

#include <QString>

namespace orvanta {

// A new random UUID version 4, lower-case, without braces: the id of every new row, request and
// temporary file. Ids derived from a name (version 5) are made where that name is known.
[[nodiscard]] QString newUuidV4();

}  // namespace orvanta
