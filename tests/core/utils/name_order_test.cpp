/*
 * Checks the natural ordering of names, mainly Arabic ones, through a table of pairs and through a
 * sort. The table fixes the sign that compare() gives each pair: digit runs count by value in
 * several scripts, while letter case, accents and harakat make no difference. The sort then shows
 * what follows for a list, where names that compare alike stay in input order.
 */
#include "core/utils/name_order.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// Reduces a comparison result to -1, 0 or 1, so the table holds for whatever size of number
// compare() returns.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(NaturalNameOrder, NumbersCompareByValueAndLettersWithoutCaseOrMarks) {
  struct Case {
    const char* a;
    const char* b;
    int order;  // -1: a lists first, 0: alike, 1: b lists first
  };
  const Case cases[] = {
      {"جهاز 2", "جهاز 10", -1},
      {"جهاز 2", "جهاز 19", -1},
      {"جهاز 10", "جهاز 19", -1},
      {"جهاز 9", "جهاز 10", -1},
      {"جهاز 2", "جهاز ٣", -1},   // Arabic-Indic digits by their value
      {"جهاز ٣", "جهاز 10", -1},
      {"جهاز ١٠", "جهاز 10", 0},
      {"جهاز ۴", "جهاز 10", -1},  // Extended Arabic-Indic too
      {"PS4", "ps5", -1},
      {"ps5", "PS10", -1},
      {"A2", "A10", -1},
      {"A10", "B1", -1},
      {"طاولة 2ب", "طاولة 10أ", -1},
      {"غرفة VIP", "غرفة vip", 0},
      {"جِهاز 2", "جهاز 2", 0},   // harakat
      {"Café 2", "cafe 10", -1},  // accents
      {"جهاز", "جهاز 1", -1},
  };
  const NaturalNameOrder order;
  for (const Case& c : cases) {
    const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
    EXPECT_EQ(sign(order.compare(a, b)), c.order) << c.a << " / " << c.b;
    // Sorting needs a consistent order, so swapping the names must flip the sign, and names that
    // are alike must give 0 both ways.
    EXPECT_EQ(sign(order.compare(b, a)), -c.order) << c.b << " / " << c.a;
  }
}

TEST(NaturalNameOrder, SortingKeepsNamesThatCompareAlikeInTheOrderTheyCameIn) {
  struct Item {
    QString name;
    int id;
  };
  std::vector<Item> items = {{"جهاز 19", 1}, {"جهاز 2", 2}, {"جهاز 10", 3}, {"جهاز ٣", 4},
                             {"جهاز 1", 5},  {"جهاز 2", 6}, {"جهاز ٢", 7}};
  sortByNaturalName(items, &Item::name);
  std::vector<int> ids;
  for (const Item& i : items) ids.push_back(i.id);
  // Ids 2, 6 and 7 carry the value 2, one of them in Arabic-Indic digits, so they keep their input
  // order between 1 (id 5) and 3 (id 4).
  EXPECT_EQ(ids, (std::vector<int>{5, 2, 6, 7, 4, 3, 1}));
}

}  // namespace
}  // namespace orvanta
