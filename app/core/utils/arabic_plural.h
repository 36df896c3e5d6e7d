#pragma once

#include <QString>

#include <cstdint>

namespace orvanta {

// The noun that follows a count in Arabic where both forms are used: the plural when the count
// ends in three to ten ("٣ منتجات", "١٠٣ منتجات"), the singular otherwise ("١ منتج", "١٢ منتج").
[[nodiscard]] inline QString countedNoun(int64_t count, const QString& singular, const QString& plural) {
  const int64_t lastTwo = (count < 0 ? -(count % 100) : count % 100);
  return lastTwo >= 3 && lastTwo <= 10 ? plural : singular;
}

}  // namespace orvanta
