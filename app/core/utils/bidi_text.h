#pragma once

#include <QString>

namespace orvanta {

// `text` as a left-to-right island (LRI … PDI) for a path, file name, address, e-mail or id inside
// an Arabic sentence: "/nowhere" keeps its slash in front, and the words around keep their order.
[[nodiscard]] inline QString leftToRightIsolate(const QString& text) {
  return QChar(0x2066) + text + QChar(0x2069);
}

// `text` drawn in its own direction inside a line of either direction: a first-strong isolate
// (FSI … PDI). A name that begins with neutral marks ("=1+1", "@ali") keeps its order, and one
// without any letter of a direction ("=1+1") runs left to right. For drawing only.
[[nodiscard]] inline QString ownDirectionIsolate(const QString& text) {
  return QChar(0x2068) + text + QChar(0x2069);
}

}  // namespace orvanta
