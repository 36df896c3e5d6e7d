#pragma once

#include <QString>

#include <vector>

namespace orvanta {

// A piece of a line read in one direction: Latin and digit runs (with the separators between
// them and a leading minus) left to right, everything else right to left. Drawing the pieces
// side by side in reading order gives what a left-to-right isolate gives, without the control
// characters (which no Arabic face carries): "الفترة: 2024-05-01 - 2024-05-31" keeps its dates
// in their written order, which the toolkit's own ordering of the whole line would reverse.
struct BidiRun {
  QString text;
  bool leftToRight = false;

  friend bool operator==(const BidiRun&, const BidiRun&) = default;
};

// The runs of `text` in reading order (the first is drawn at the right edge).
[[nodiscard]] std::vector<BidiRun> bidiRunsOf(const QString& text);

}  // namespace orvanta
