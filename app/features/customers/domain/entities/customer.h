#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

struct CustomerModel;

// The register's limits: a trimmed name of at most this many UTF-16 code units, a phone of at
// most this many digits once normalised. Forms stop typing at them; the data source refuses past them.
inline constexpr int kCustomerNameMaxLength = 200;
inline constexpr int kCustomerPhoneMaxDigits = 50;

// One customer of the register as the screens pass it around. The phone is held in its
// normalised form (ASCII digits only).
struct Customer {
  QString id;
  QString name;
  std::optional<QString> phone;
  std::optional<QString> email;
  std::optional<QString> notes;
  std::optional<DateTime> birthDate;
  bool creditEnabled = false;
  int64_t creditLimit = 0;        // piastres
  int64_t loyaltyPoints = 0;      // legacy counter; the balance is the loyalty ledger's
  int64_t freeMinutesBalance = 0; // legacy counter
  DateTime createdAt;
  DateTime updatedAt;

  friend bool operator==(const Customer&, const Customer&) = default;
};

[[nodiscard]] Customer customerFromRow(const CustomerModel& row);

// The per-customer actions of the customers list, in menu order.
enum class CustomerAction { edit, archive };

}  // namespace orvanta
