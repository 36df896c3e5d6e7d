#pragma once

#include "features/cash_register/domain/entities/shift.h"
#include "features/cash_register/domain/entities/shift_summary.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

// What the cash register screen shows. Amounts are piastres.
struct CashRegisterState {
  bool isLoading = false;
  std::optional<QString> error;
  std::optional<Shift> currentShift;  // after a close, the closed shift until the next load
  std::optional<ShiftSummary> shiftSummary;
  std::optional<int64_t> currentBalance;

  [[nodiscard]] bool hasOpenShift() const { return currentShift && currentShift->isOpen(); }

  // A member left empty keeps its value; an inner none clears the field.
  struct Changes {
    std::optional<bool> isLoading = std::nullopt;
    std::optional<std::optional<QString>> error = std::nullopt;
    std::optional<std::optional<Shift>> currentShift = std::nullopt;
    std::optional<std::optional<ShiftSummary>> shiftSummary = std::nullopt;
    std::optional<std::optional<int64_t>> currentBalance = std::nullopt;
  };
  [[nodiscard]] CashRegisterState copyWith(const Changes& changes) const {
    CashRegisterState next = *this;
    if (changes.isLoading) next.isLoading = *changes.isLoading;
    if (changes.error) next.error = *changes.error;
    if (changes.currentShift) next.currentShift = *changes.currentShift;
    if (changes.shiftSummary) next.shiftSummary = *changes.shiftSummary;
    if (changes.currentBalance) next.currentBalance = *changes.currentBalance;
    return next;
  }

  friend bool operator==(const CashRegisterState&, const CashRegisterState&) = default;
};

}  // namespace orvanta
