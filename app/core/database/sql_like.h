#pragma once

#include <QString>
#include <QStringView>

namespace orvanta {

// LIKE patterns built from stored keys (idempotency keys, ids). A key may itself hold "%" or
// "_", which LIKE would read as wildcards and so match other rows' keys; every key-based pattern
// is therefore built here, with those characters escaped, and compared with kLikeEscapeClause
// right after the pattern's placeholder:
//
//   db.select("... WHERE idempotency_key LIKE ? " + std::string(kLikeEscapeClause), {likePrefixPattern(k)})
//
// Patterns are always bound as parameters, never spliced into SQL text.
inline constexpr const char* kLikeEscapeClause = "ESCAPE '\\'";

// The text with "\", "%" and "_" each preceded by "\".
[[nodiscard]] QString escapeLike(QStringView text);

// Matches every text that starts with `prefix`, taken literally.
[[nodiscard]] QString likePrefixPattern(QStringView prefix);

// Matches every text that contains `fragment`, taken literally.
[[nodiscard]] QString likeContainsPattern(QStringView fragment);

}  // namespace orvanta
