#pragma once

#include "core/database/table.h"

namespace orvanta {

// The parts of a "mixed" payment, one row per part, ordinal 0, 1, 2, ... within its transaction.
// Only a cash part carries received and change, both or neither, with change = received - amount
// and never negative, so a part can never record handing back more cash than was taken.
#define ORVANTA_TRANSACTION_TENDERS_COLUMNS(X)                                                             \
  X(id, QString, "id", .length(36, 36))                                                                    \
  X(transactionId, QString, "transaction_id", .length(36, 36).references("transactions", "id", "CASCADE")) \
  X(ordinal, int64_t, "ordinal", )                                                                         \
  X(method, QString, "method", .length(1, 50).checkExpr("\"method\" IN ('cash', 'card', 'eWallet')"))      \
  X(amount, int64_t, "amount", .checkExpr("\"amount\" > 0"))                                               \
  X(received, std::optional<int64_t>, "received", )                                                        \
  X(change, std::optional<int64_t>, "change", )                                                            \
  X(createdAt, DateTime, "created_at", )                                                                   \
  X(updatedAt, DateTime, "updated_at", )                                                                   \
  X(syncedAt, std::optional<DateTime>, "synced_at", )                                                      \
  X(isDeleted, bool, "is_deleted", .defaultValue(false))

ORVANTA_DECLARE_TABLE(TransactionTenders, TransactionTenderModel, TransactionTendersCompanion, ORVANTA_TRANSACTION_TENDERS_COLUMNS,
                      static TransactionTendersCompanion insert(QString id, QString transactionId,
                                                                int64_t ordinal, QString method,
                                                                int64_t amount, DateTime createdAt,
                                                                DateTime updatedAt);)

}  // namespace orvanta
