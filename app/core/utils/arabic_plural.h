#pragma once

#include <QString>

#include <cstdint>

namespace orvanta {

// The noun that follows a count in Arabic where both forms are used: the plural for three to
// ten ("٣ منتجات"), the singular otherwise ("١ منتج", "١٢ منتج").
[[nodiscard]] inline QString countedNoun(int64_t count, const QString& singular, const QString& plural) {
  const int64_t magnitude = count < 0 ? -count : count;
  return magnitude >= 3 && magnitude <= 10 ? plural : singular;
}

}  // namespace orvanta
