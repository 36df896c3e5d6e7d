#pragma once

#include "core/utils/money.h"

#include <QStringView>

#include <optional>

namespace orvanta {

// An unsigned amount in pounds as people write it in a free text or a spreadsheet cell: "12",
// "12.5", "12,5" (a comma and one or two digits is the decimal point), "1,250" and "12,345,678"
// (commas and groups of three), "1,250.75" (grouping before the point), in any digit set with the
// Arabic separators; rounded to the piastre as Money::parse rounds. None for anything that does
// not read one way only ("1.250,75", "1,25.5", "1.2.3", "1,2345") and for a value past the money
// range: such a text is refused, never read as another number.
[[nodiscard]] std::optional<Money> readWrittenAmount(QStringView text);

}  // namespace orvanta
