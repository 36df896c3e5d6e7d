#pragma once

#include "features/purchasing/domain/entities/supplier_statement.h"

#include <QString>

#include <optional>

namespace orvanta {

// The statement of one supplier and the recording of a payment to it.
struct SupplierStatementState {
  std::optional<SupplierStatement> statement;  // kept while a new load runs or fails
  bool isLoading = false;
  bool isSubmitting = false;  // a payment is being recorded
  std::optional<QString> error;
  std::optional<QString> errorCode;  // e.g. "NO_OPEN_SHIFT", "PAYMENT_EXCEEDS_BALANCE"

  // The payment form adds its open-shift hint while this holds.
  [[nodiscard]] bool isNoOpenShift() const { return errorCode == QLatin1String("NO_OPEN_SHIFT"); }

  // clearError empties error and errorCode together.
  struct Changes {
    std::optional<SupplierStatement> statement = std::nullopt;
    std::optional<bool> isLoading = std::nullopt;
    std::optional<bool> isSubmitting = std::nullopt;
    std::optional<QString> error = std::nullopt;
    std::optional<QString> errorCode = std::nullopt;
    bool clearError = false;
  };
  [[nodiscard]] SupplierStatementState copyWith(Changes changes) const;

  friend bool operator==(const SupplierStatementState&, const SupplierStatementState&) = default;
};

}  // namespace orvanta
