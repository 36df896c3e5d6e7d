#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// The allocation snapshot a session settlement appends to its notes behind a fixed marker.
// Only the display side is here so far: what a person is shown of such notes.
struct SettlementAllocations {
  // "|settlement_allocations_v1=": everything after it is the JSON snapshot.
  static const QString kMarker;

  // The notes before the first marker; the whole text when there is none; none for none.
  [[nodiscard]] static std::optional<QString> displayNotes(const std::optional<QString>& notes);
};

}  // namespace orvanta
