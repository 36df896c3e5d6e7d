#pragma once

#include <QString>

namespace orvanta {

// Text written into a file a spreadsheet opens. A cell beginning with "=", "+", "-", "@", "＝" or
// "＋" (also after leading tabs or carriage returns) is run as a formula there, so such a text first gets a leading apostrophe, which the spreadsheet
// shows as plain text. Every CSV writer of the program passes its cells through this (names,
// notes and barcodes come from users and from imported files).
[[nodiscard]] QString spreadsheetSafeText(const QString& text);

// One CSV field: spreadsheetSafeText, then quoted (inner quotation marks doubled) when it holds a
// comma, a line break or a quotation mark, or begins or ends with a blank.
[[nodiscard]] QString csvField(const QString& text);

}  // namespace orvanta
