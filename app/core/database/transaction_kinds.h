#pragma once

#include <QLatin1String>
#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

// The fixed vocabulary of money rows (`transactions.type`, `transactions.payment_method`,
// `transaction_tenders.method`), the idempotency keys of repeatable money commands, and the note
// tags other code reads back. The texts are stored; none of them may change.

namespace TransactionType {
inline constexpr QLatin1String sale{"sale"};
inline constexpr QLatin1String returnType{"return"};  // "return" is a keyword
inline constexpr QLatin1String sessionSettlement{"session_settlement"};
inline constexpr QLatin1String sessionCharge{"session_charge"};
inline constexpr QLatin1String debtCollection{"debt_collection"};
inline constexpr QLatin1String packageSale{"package_sale"};
inline constexpr QLatin1String packageRefund{"package_refund"};
inline constexpr QLatin1String expense{"expense"};
inline constexpr QLatin1String all[] = {sale, sessionCharge, sessionSettlement, returnType,
                                        expense, debtCollection, packageSale, packageRefund};
}  // namespace TransactionType

namespace PaymentMethod {
inline constexpr QLatin1String cash{"cash"};
inline constexpr QLatin1String card{"card"};
inline constexpr QLatin1String eWallet{"eWallet"};
inline constexpr QLatin1String mixed{"mixed"};
inline constexpr QLatin1String sessionTab{"session_tab"};  // with "session_charge": paid at settlement
inline constexpr QLatin1String onAccount{"on_account"};    // becomes customer debt
inline constexpr QLatin1String all[] = {cash, card, eWallet, mixed, sessionTab, onAccount};
// The methods a tender part of a "mixed" payment may have.
inline constexpr QLatin1String tenderMethods[] = {cash, card, eWallet};
}  // namespace PaymentMethod

// Tags at the start of `transactions.notes`.
namespace NoteTag {
inline constexpr QLatin1String supplierPayment{"supplier_payment|"};
inline constexpr QLatin1String inventoryPurchase{"inventory_purchase|"};
inline constexpr QLatin1String settlementCorrection{"settlement_correction|"};
inline constexpr QLatin1String tournamentEntryFee{"tournament_entry_fee|"};
inline constexpr QLatin1String tournamentEntryFeeRefund{"tournament_entry_fee_refund|"};
inline constexpr QLatin1String tournamentPrize{"tournament_prize|"};
inline constexpr QLatin1String settlementAllocationsMarker{"|settlement_allocations_v1="};
}  // namespace NoteTag

// Idempotency keys: a fixed prefix ending in ":" and the id of what the command is about.
[[nodiscard]] QString sessionSettlementIdempotencyKey(const QString& sessionId);
[[nodiscard]] QString settlementReversalIdempotencyKey(const QString& settlementId);
[[nodiscard]] QString settlementCreditNoteIdempotencyKey(const QString& settlementId, const QString& requestId);
[[nodiscard]] QString onAccountRefundIdempotencyKey(const QString& key);
[[nodiscard]] QString debtCollectionIdempotencyKey(const QString& requestId);
[[nodiscard]] QString tournamentEntryFeeIdempotencyKey(const QString& registrationRequestId);
[[nodiscard]] QString tournamentRefundIdempotencyKey(const QString& entryFeeTransactionId);
// The key of one refund row paid back on the tender part `ordinal`: key + ":t" + ordinal.
[[nodiscard]] QString tenderPartIdempotencyKey(const QString& key, int64_t ordinal);

[[nodiscard]] bool isSettlementCorrectionKey(const std::optional<QString>& key);
[[nodiscard]] bool isOnAccountRefundKey(const std::optional<QString>& key);
// For base + ":t" + digits (the last such suffix): the base, and the digits as a number.
[[nodiscard]] std::optional<QString> tenderPartBaseKey(const std::optional<QString>& key);
[[nodiscard]] std::optional<int64_t> tenderPartOrdinal(const std::optional<QString>& key);

// The id of the second row of a return written as two rows (on-account part and cash part):
// a name-based UUID (version 5), the same on every call and machine.
[[nodiscard]] QString returnCompanionId(const QString& returnId);

// The trimmed id; none when absent or blank (a blank id means no customer).
[[nodiscard]] std::optional<QString> normalizedCustomerId(const std::optional<QString>& id);

// Free text made safe for a note whose fields are separated by "|": every run of "|", CR and LF
// becomes one space, then the ends are trimmed. Spaces already around the run are kept.
[[nodiscard]] QString sanitizeNoteField(const QString& text);

}  // namespace orvanta
