#pragma once

#include "features/purchasing/domain/entities/supplier.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

// The supplier list with its search text and its switch for inactive suppliers.
struct SuppliersState {
  std::vector<SupplierWithBalance> suppliers;  // as last loaded
  QString searchQuery;                         // as typed
  bool includeInactive = false;
  bool isLoading = false;
  bool isSubmitting = false;  // a save or deactivation is under way
  std::optional<QString> error;

  // The entries whose lower-cased name, phone or notes contain the trimmed, lower-cased search
  // text, in list order; every entry for a blank search. Works on the list in memory only.
  [[nodiscard]] std::vector<SupplierWithBalance> filteredSuppliers() const;
  // What is owed over every loaded supplier (not only the filtered ones); none when the exact sum
  // leaves 64 bits.
  [[nodiscard]] std::optional<int64_t> totalOutstandingPiastres() const;

  struct Changes {
    std::optional<std::vector<SupplierWithBalance>> suppliers = std::nullopt;
    std::optional<QString> searchQuery = std::nullopt;
    std::optional<bool> includeInactive = std::nullopt;
    std::optional<bool> isLoading = std::nullopt;
    std::optional<bool> isSubmitting = std::nullopt;
    std::optional<QString> error = std::nullopt;
    bool clearError = false;
  };
  [[nodiscard]] SuppliersState copyWith(Changes changes) const;

  friend bool operator==(const SuppliersState&, const SuppliersState&) = default;
};

}  // namespace orvanta
