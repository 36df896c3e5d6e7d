#pragma once

#include "core/database/tables/customers_table.h"
#include "core/database/tables/sessions_table.h"
#include "core/database/tables/transactions_table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// One row of a customer's debt history: the money row, its effect on the debt (never 0) and the
// debt right after it, in piastres.
struct DebtHistoryFact {
  TransactionModel transaction;
  int64_t change = 0;
  int64_t runningBalance = 0;

  friend bool operator==(const DebtHistoryFact&, const DebtHistoryFact&) = default;
};

// An active prepaid package as the customer profile shows it.
struct CustomerPackageFact {
  QString packageId;
  QString name;
  int64_t remainingMinutes = 0;  // never below 0
  QString status;                // always "active" here
  std::optional<DateTime> expiresAt;

  friend bool operator==(const CustomerPackageFact&, const CustomerPackageFact&) = default;
};

// What a customer did as a shop's customer, from the family's money rows: every purchase (cash,
// card or on account) and every debt payment is a visit; the purchases less their returns are
// what was spent (a debt payment pays for a purchase already counted). Amounts in piastres.
struct CustomerShopActivity {
  int64_t visits = 0;
  std::optional<DateTime> lastVisitAt;
  int64_t spent = 0;

  friend bool operator==(const CustomerShopActivity&, const CustomerShopActivity&) = default;
};

// The figures behind the customer profile, over the customer's whole merge family. Amounts in
// piastres; the lists hold at most 20 rows each, newest first.
struct CustomerProfileFacts {
  CustomerModel customer;  // the family's root
  int64_t completedVisits = 0;
  std::optional<DateTime> lastCompletedVisitAt;
  int64_t serviceValue = 0;
  int64_t moneyPaid = 0;
  int64_t debt = 0;
  int64_t loyaltyBalance = 0;
  CustomerShopActivity shop;
  std::vector<SessionModel> recentSessions;
  std::vector<TransactionModel> recentSales;
  std::vector<TransactionModel> recentTransactions;
  std::vector<CustomerPackageFact> activePackages;

  friend bool operator==(const CustomerProfileFacts&, const CustomerProfileFacts&) = default;
};

// Customer rows, and the figures derived from the money ledger rather than stored: debt, debt
// history and the profile facts. Every ledger figure covers the merge family of the given id, so
// the history of merged customers follows the survivor.
//
// Failure policy: two active customers of one name make getCustomerByName (and the upsert by
// name) throw ConflictException "CUSTOMER_NAME_AMBIGUOUS"; a looping merge chain throws
// "CUSTOMER_ALIAS_CYCLE"; engine errors pass up unchanged.
class CustomersDao {
 public:
  static constexpr const char* kNameAmbiguous = "CUSTOMER_NAME_AMBIGUOUS";

  explicit CustomersDao(AppDatabase& db);

  std::optional<CustomerModel> getCustomerById(const QString& id);
  std::optional<CustomerModel> getCustomerIncludingDeleted(const QString& id);
  // The one active customer with exactly this name, or none.
  std::optional<CustomerModel> getCustomerByName(const QString& name);
  // By last visit, newest first; never-seen customers last.
  std::vector<CustomerModel> listActiveCustomers();
  // The first of listActiveCustomers whose phone normalises to `phone`.
  std::optional<CustomerModel> findActiveByNormalisedPhone(const QString& phone);
  int64_t insertCustomer(const CustomersCompanion& row);
  // The carried columns, deleted rows too; rows changed.
  int patchCustomer(const QString& id, const CustomersCompanion& changes);
  // credit_enabled, credit_limit and updated_at; credit_terms_days is left alone.
  int updateCreditTerms(const QString& id, bool creditEnabled, int64_t creditLimit);
  int archiveCustomer(const QString& id);
  // The customer a session is started for when staff type a name and phone: found by
  // normalised phone, else by trimmed name, else created with `id`. A customer found by phone
  // keeps its name; a stored phone is only ever replaced by a typed one.
  CustomerModel upsertSessionCustomer(const QString& id, const QString& name, const std::optional<QString>& phone);
  // Adds one visit, the spent amount and the play time (negative counts as 0), raising the tier
  // to VIP at 5,000.00 spent or 100 hours played. None for an unknown or archived customer.
  std::optional<CustomerModel> recordCompletedSession(const QString& customerId, int64_t spent, int64_t playSeconds,
                                                      const DateTime& visitTime);
  // Negative when more was collected or refunded than owed.
  int64_t currentDebt(const QString& customerId);
  // Newest first; the first fact's running balance is the current debt.
  std::vector<DebtHistoryFact> loadDebtHistory(const QString& customerId);
  // None when the family's root is missing or archived.
  std::optional<CustomerProfileFacts> loadProfileFacts(const QString& customerId);
  // Over a merge family the caller resolved.
  CustomerShopActivity shopActivity(const std::vector<QString>& family);

 private:
  // Each reads the rows of a merge family the caller resolved once.
  std::vector<TransactionModel> customerTransactions(const std::vector<QString>& family);
  std::vector<SessionModel> customerSessions(const std::vector<QString>& family);
  int64_t packageUsageValue(const std::vector<QString>& family);
  std::vector<CustomerPackageFact> activePackages(const std::vector<QString>& family);

  AppDatabase& db_;
};

}  // namespace orvanta
