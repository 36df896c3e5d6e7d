#pragma once

#include <QString>

namespace orvanta {

// The bare editor inside a field's box: no background, border or padding of its own. A line
// editor marked with kFieldEditorProperty (true) takes it from the application's style sheet, so
// that no field parses a sheet of its own and none is styled again each time a screen is
// reparented.
inline constexpr const char* kFieldEditorProperty = "orvantaFieldEditor";

[[nodiscard]] inline QString fieldEditorDeclarations() {
  return QStringLiteral(
      "background: transparent; border: none; padding: 0;"
      " selection-background-color: rgba(36,86,194,0.25); selection-color: #17171A;");
}

}  // namespace orvanta
