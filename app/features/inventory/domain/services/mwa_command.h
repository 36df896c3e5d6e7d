#pragma once

#include "features/inventory/domain/entities/inventory_value_pool.h"

#include <cstdint>
#include <variant>

namespace orvanta {

// Goods valued by a supplier document (verified) or by an operator (estimated).
enum class ReceiveProvenance { purchaseReceipt, operatorValued };
// Returned goods whose original cost was verified or estimated.
enum class RestoreProvenance { verified, estimated };

// "purchaseReceipt" / "operatorValued"; "verified" / "estimated": the names in fingerprints.
[[nodiscard]] QString receiveProvenanceName(ReceiveProvenance provenance);
[[nodiscard]] QString restoreProvenanceName(RestoreProvenance provenance);

struct ReceiveCommand {
  int64_t quantity = 0;
  int64_t totalValuePiastres = 0;
  ReceiveProvenance provenance = ReceiveProvenance::purchaseReceipt;
  friend bool operator==(const ReceiveCommand&, const ReceiveCommand&) = default;
};

struct ConsumeCommand {
  int64_t quantity = 0;
  friend bool operator==(const ConsumeCommand&, const ConsumeCommand&) = default;
};

struct RestoreOriginalCostCommand {
  int64_t quantity = 0;
  int64_t originalCostPiastres = 0;
  RestoreProvenance provenance = RestoreProvenance::verified;
  friend bool operator==(const RestoreOriginalCostCommand&, const RestoreOriginalCostCommand&) = default;
};

struct DeclareOpeningCommand {
  int64_t totalValuePiastres = 0;
  InventoryValuationStatus status = InventoryValuationStatus::estimatedOpening;
  int64_t quantity = 0;
  friend bool operator==(const DeclareOpeningCommand&, const DeclareOpeningCommand&) = default;
};

// One step of the moving-weighted-average engine on one product's pool.
using MwaCommand = std::variant<ReceiveCommand, ConsumeCommand, RestoreOriginalCostCommand, DeclareOpeningCommand>;

}  // namespace orvanta
