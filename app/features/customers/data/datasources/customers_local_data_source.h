#pragma once

#include "features/customers/domain/entities/customer.h"
#include "features/customers/domain/entities/customer_profile_summary.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;
class Clock;

// The customer register over the customers table: search, create, edit, archive and the profile
// read. It checks no rights (its callers do). Every operation is synchronous and runs on the
// database worker; create, edit and archive each run their checks and their write in one
// transaction (a savepoint inside the caller's), so two active customers never share a phone
// and nothing is written when a check fails.
//
// Failures are thrown: ValidationException ("VALIDATION_ERROR", or "CUSTOMER_ARCHIVE_BLOCKED"),
// DuplicateCustomerPhoneException ("DUPLICATE_PHONE"), NotFoundException ("NOT_FOUND"); engine
// errors pass through.
class CustomersLocalDataSource {
 public:
  static constexpr int kMaxNameLength = kCustomerNameMaxLength;
  static constexpr int kMaxPhoneLength = kCustomerPhoneMaxDigits;

  CustomersLocalDataSource(std::shared_ptr<const Clock> clock,
                           std::function<QString()> newId = {});

  // Active customers by last visit, newest first (never-seen ones last): all of them for a blank
  // query, else those whose name holds the query (ignoring case) or whose phone holds the
  // query's digits.
  [[nodiscard]] std::vector<Customer> search(AppDatabase& db, const QString& query) const;
  Customer create(AppDatabase& db, const QString& name, const std::optional<QString>& notes,
                  const std::optional<QString>& phone) const;
  Customer edit(AppDatabase& db, const QString& customerId, const QString& name, const std::optional<QString>& notes,
                const std::optional<QString>& phone) const;
  // Refused while the family owes or is owed money, holds a usable package or a membership in
  // force, or has a session running or paused.
  void archive(AppDatabase& db, const QString& customerId) const;
  [[nodiscard]] CustomerProfileSummary loadProfile(AppDatabase& db, const QString& customerId) const;

 private:
  [[nodiscard]] DateTime now() const;

  std::shared_ptr<const Clock> clock_;
  std::function<QString()> newId_;
};

}  // namespace orvanta
