/*
 * Describes the transactions table once, as a macro list of member name, C++ type, SQL name and
 * column options, and passes that list to the declaration of the table, its row model and its
 * companion. Links to session, shift, original sale and customer become NULL when the row they
 * name is deleted, so the journal row outlives them. employee_id uses RESTRICT instead, which
 * blocks deleting a user that a transaction still names. The CHECK lists fix the accepted types
 * and payment methods, so a new kind must be added there before a row can carry it.
 */
#pragma once

#include "core/database/table.h"

namespace orvanta {

// The money journal: one row per movement of money or customer debt, amounts in piastres. Rows
// are appended; a reversal is a new "return" or "package_refund" row with negated amounts that
// names what it reverses in original_sale_id. Afterwards only a session charge's void (is_deleted,
// notes, updated_at) and a settlement's snapshot note touch a row. idempotency_key is unique through
// idx_transactions_idempotency_key (any number of NULLs); a voided row keeps its key.
#define ORVANTA_TRANSACTIONS_COLUMNS(X)                                                                                                                                                        \
  X(id, QString, "id", .length(36, 36))                                                                                                                                                        \
  X(type, QString, "type", .length(1, 50).checkExpr("\"type\" IN ('sale', 'return', 'expense', 'session_charge', 'session_settlement', 'debt_collection', 'package_sale', 'package_refund')")) \
  X(amount, int64_t, "amount", )                                                                                                                                                               \
  X(discount, int64_t, "discount", .defaultValue(0))                                                                                                                                           \
  X(tax, int64_t, "tax", .defaultValue(0))                                                                                                                                                     \
  X(paymentMethod, QString, "payment_method", .length(1, 50).checkExpr("\"payment_method\" IN ('cash', 'card', 'eWallet', 'mixed', 'session_tab', 'on_account')"))                             \
  X(idempotencyKey, std::optional<QString>, "idempotency_key", )                                                                                                                               \
  X(sessionId, std::optional<QString>, "session_id", .length(36, 36).references("sessions", "id", "SET NULL"))                                                                                 \
  X(shiftId, std::optional<QString>, "shift_id", .length(36, 36).references("shifts", "id", "SET NULL"))                                                                                       \
  X(originalSaleId, std::optional<QString>, "original_sale_id", .length(36, 36).references("transactions", "id", "SET NULL"))                                                                  \
  X(customerId, std::optional<QString>, "customer_id", .length(36, 36).references("customers", "id", "SET NULL"))                                                                              \
  X(dueAt, std::optional<DateTime>, "due_at", )                                                                                                                                                \
  X(employeeId, QString, "employee_id", .length(36, 36).references("users", "id", "RESTRICT"))                                                                                                 \
  X(notes, std::optional<QString>, "notes", )                                                                                                                                                  \
  X(createdAt, DateTime, "created_at", )                                                                                                                                                       \
  X(updatedAt, DateTime, "updated_at", )                                                                                                                                                       \
  X(syncedAt, std::optional<DateTime>, "synced_at", )                                                                                                                                          \
  X(isDeleted, bool, "is_deleted", .defaultValue(false))

// insert asks for the seven columns that are neither optional nor given a default; discount and
// tax fall back to 0 and is_deleted to false. It checks nothing itself, so rules across columns
// are the caller's to meet: a "debt_collection" paid in "cash" is refused by the database unless
// customerId is also set on the returned companion, and the same holds for "package_sale" and for
// payment "on_account". amount has no CHECK on its sign, which lets a reversal store -5000 against
// a sale of 5000. Keep the argument order, since neighbouring QString arguments can be swapped
// without a compile error.
ORVANTA_DECLARE_TABLE(Transactions, TransactionModel, TransactionsCompanion, ORVANTA_TRANSACTIONS_COLUMNS,
                      static TransactionsCompanion insert(QString id, QString type, int64_t amount,
                                                          QString paymentMethod, QString employeeId,
                                                          DateTime createdAt, DateTime updatedAt);)

}  // namespace orvanta
