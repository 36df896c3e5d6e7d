#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

// Readers of one imported cell. Pure and total: a value that does not read is absent, and the
// entity handlers turn that into a problem text of their own. Amounts are whole piastres.

// The largest amount an imported cell may hold: 10,000,000 pounds.
inline constexpr int64_t kMaxImportPiastres = 1'000'000'000;

// An optional amount cell: blank (white space only), unreadable, or read (0..kMaxImportPiastres).
struct ImportPiastresCell {
  std::optional<int64_t> value;
  bool isBlank = false;
  friend bool operator==(const ImportPiastresCell&, const ImportPiastresCell&) = default;
};

// The name key: trimmed, inner white-space runs made one blank, lower-cased (no letter folding).
[[nodiscard]] QString normalizeImportName(const QString& text);

// Trimmed, without tabs and line breaks, upper-cased; none when nothing is left.
[[nodiscard]] std::optional<QString> normalizeImportBarcode(const QString& text);

// Arabic-Indic and Eastern Arabic-Indic digits made ASCII, U+066B made ".", U+066C and U+060C
// made ",".
[[nodiscard]] QString normalizeImportDigits(const QString& text);

// An Egyptian mobile number as its 11 digits "01[0125]xxxxxxxx": written with or without the
// country code (+20, 0020, 20), with or without the leading zero, with blanks, dashes, points and
// brackets; none for anything else (landlines included).
[[nodiscard]] std::optional<QString> normalizeEgyptianMobile(const QString& text);

// An unsigned amount in pounds ("12", "12.5", "12,5", "1,250", "1,250.75", Arabic-Indic digits
// and separators, blanks ignored) as piastres from 0 to kMaxImportPiastres; none otherwise, also
// for separators that read more than one way ("1.250,75", "1,25.5").
[[nodiscard]] std::optional<int64_t> parseImportPiastres(const QString& text);

[[nodiscard]] ImportPiastresCell parseImportPiastresCell(const QString& text);

// One to nine digits (leading zeros allowed); none for anything else, blank included.
[[nodiscard]] std::optional<int64_t> parseImportCount(const QString& text);

}  // namespace orvanta
