#pragma once

#include <QCollator>
#include <QString>

#include <algorithm>
#include <functional>
#include <vector>

namespace orvanta {

// The order in which names that people give to things (devices, rooms, tables, packages) are
// listed: a run of digits compares by its value, Arabic-Indic and ASCII digits alike ("جهاز 2"
// before "جهاز ١٠" before "جهاز 19"), and letters without regard to letter case or marks (the
// name folded as name_fold.h folds it, its harakat and accents left out). Names that compare
// equal so keep the order they came in.
//
// Holds one collator: sorting a list builds one, and no collator is shared between threads.
class NaturalNameOrder {
 public:
  NaturalNameOrder();

  // What names are compared by: folded, marks left out, every digit as its ASCII digit.
  [[nodiscard]] static QString keyOf(const QString& name);
  // Negative, zero or positive as the name `a` lists before, with or after `b`.
  [[nodiscard]] int compare(const QString& a, const QString& b) const { return compareKeys(keyOf(a), keyOf(b)); }
  [[nodiscard]] int compareKeys(const QString& a, const QString& b) const { return collator_.compare(a, b); }

 private:
  QCollator collator_;
};

// Sorts `items` by natural name order of `nameOf(item)`, stably.
template <class T, class NameOf>
void sortByNaturalName(std::vector<T>& items, NameOf nameOf) {
  const NaturalNameOrder order;
  std::vector<std::pair<QString, size_t>> keys;
  keys.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) keys.emplace_back(NaturalNameOrder::keyOf(std::invoke(nameOf, items[i])), i);
  std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) { return order.compareKeys(a.first, b.first) < 0; });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const auto& [key, index] : keys) sorted.push_back(std::move(items[index]));
  items = std::move(sorted);
}

}  // namespace orvanta
