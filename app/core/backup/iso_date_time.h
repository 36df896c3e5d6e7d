#pragma once

#include "core/utils/date_time.h"

#include <QStringView>

#include <optional>

namespace orvanta {

// Reads an ISO-8601 date-time as the backup files store it: "YYYY-MM-DD", optionally followed by
// "T" or a blank and "HH:MM[:SS[.f...]]" (up to six fraction digits kept), optionally "Z" or an
// offset "+hh:mm" / "+hhmm". Without a zone the text is local time; with one the instant is
// answered as local time. None for anything else, or for a day or time that does not exist.
[[nodiscard]] std::optional<DateTime> parseIsoDateTime(QStringView text);

}  // namespace orvanta
