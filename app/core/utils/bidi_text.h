#pragma once

#include <QString>

namespace orvanta {

// `text` as a left-to-right island (LRI … PDI) for a path, file name, address, e-mail or id inside
// an Arabic sentence: "/nowhere" keeps its slash in front, and the words around keep their order.
[[nodiscard]] inline QString leftToRightIsolate(const QString& text) {
  return QChar(0x2066) + text + QChar(0x2069);
}

}  // namespace orvanta
