#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace orvanta::testing {

// One amount in piastres (none: a cost that cannot be known) and the two texts a report writes
// for it: as money, and as a deduction from a total.
struct AmountTexts {
  std::optional<int64_t> piastres;
  QString money, deduction;
};

using AmountText = QString (*)(std::optional<int64_t>);

// Checks the money and deduction texts of every row; a failure names the row's amount.
inline void expectAmountTexts(AmountText money, AmountText deduction, std::initializer_list<AmountTexts> rows) {
  for (const AmountTexts& row : rows) {
    const std::string amount = row.piastres ? std::to_string(*row.piastres) : std::string("unknown");
    EXPECT_EQ(money(row.piastres), row.money) << amount;
    EXPECT_EQ(deduction(row.piastres), row.deduction) << amount;
  }
}

}  // namespace orvanta::testing
