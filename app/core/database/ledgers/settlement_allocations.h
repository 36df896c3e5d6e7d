#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace orvanta {

// One billed item of a session settlement with its share of the amount due (piastres).
struct SettlementLineSnapshot {
  QString ref;  // transaction_items id (tab item) or cafeteria_order_items id
  QString productId;
  QString name;
  int64_t quantity = 0;
  int64_t unitPrice = 0;
  int64_t net = 0;
  int64_t tax = 0;
  bool restockable = true;  // whether a correction may return the item to stock
  std::optional<QString> cafeteriaOrderId;  // none for tab items

  friend bool operator==(const SettlementLineSnapshot&, const SettlementLineSnapshot&) = default;
};

// What reading a settlement's notes found.
enum class SettlementSnapshotState {
  absent,      // no notes, or notes without the marker
  present,     // a well-formed snapshot
  unreadable,  // a marker followed by bad JSON or values of the wrong type
};

struct SettlementSnapshotRead;

// The allocation snapshot a session settlement keeps in its notes, behind a fixed marker:
// "تسوية جلسة|settlement_allocations_v1=" followed by compact JSON, keys in a fixed order,
// non-ASCII text unescaped. Written once when the session ends; never edited.
//
// All amounts are piastres. Invariant of a written snapshot: timeNet + timeTax + the lines'
// net + tax equals the settlement's amount (or everything is 0), and tax() equals its tax.
//
// Reading never throws: a marker followed by text that is not the format reads as no snapshot,
// is logged with the transaction id, and readNotes reports it as unreadable so a caller can mark
// the settlement as not correctable instead of guessing.
struct SettlementAllocations {
  std::vector<SettlementLineSnapshot> lines;
  int64_t timeNet = 0;
  int64_t timeTax = 0;
  int64_t loyaltyDiscount = 0;
  int64_t memberDiscount = 0;
  int64_t memberDiscountPercent = 0;
  std::optional<QString> membershipId;
  std::optional<QString> loyaltyEarnEntryId;
  std::optional<QString> loyaltyRedeemEntryId;
  std::vector<QString> packageUsageEntryIds;

  // "|settlement_allocations_v1=": everything after it is the JSON snapshot.
  static const QString kMarker;
  // "تسوية جلسة": the notes of every settlement start with it.
  static const QString kSettlementNotesPrefix;

  // timeTax plus the lines' tax.
  [[nodiscard]] int64_t tax() const;

  // The compact JSON object, every key written, in the stored key order.
  [[nodiscard]] QString toJsonText() const;
  // The notes of a settlement carrying this snapshot.
  [[nodiscard]] QString settlementNotes() const;

  // The snapshot after the first marker; none for no notes, no marker, or an unreadable
  // snapshot (logged with `transactionId`).
  [[nodiscard]] static std::optional<SettlementAllocations> fromNotes(
      const std::optional<QString>& notes, const QString& transactionId = {});
  // As fromNotes, and says which of absent, present or unreadable it found.
  [[nodiscard]] static SettlementSnapshotRead readNotes(const std::optional<QString>& notes,
                                                        const QString& transactionId = {});

  // The notes before the first marker; the whole text when there is none; none for none.
  [[nodiscard]] static std::optional<QString> displayNotes(const std::optional<QString>& notes);

  friend bool operator==(const SettlementAllocations&, const SettlementAllocations&) = default;
};

struct SettlementSnapshotRead {
  SettlementSnapshotState state = SettlementSnapshotState::absent;
  std::optional<SettlementAllocations> allocations;  // present only in the state present

  friend bool operator==(const SettlementSnapshotRead&, const SettlementSnapshotRead&) = default;
};

void PrintTo(const SettlementLineSnapshot& line, std::ostream* os);
void PrintTo(const SettlementAllocations& allocations, std::ostream* os);

}  // namespace orvanta
