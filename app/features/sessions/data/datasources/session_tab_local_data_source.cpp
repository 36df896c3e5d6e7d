/*
 * Voids one point-of-sale charge on the tab of a session that is still open. The reason is checked
 * before the transaction opens; inside it the permission, the charge and its session are checked
 * before the first write. Then the charge row is marked deleted, its items go back through the
 * stock port, and the audit entry closes the work, carrying the same items as JSON.
 */
#include "features/sessions/data/datasources/session_tab_local_data_source.h"

#include "core/database/app_database.h"
#include "core/database/daos/sessions_dao.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/audit_logger.h"
#include "core/utils/clock.h"
#include "core/utils/ordered_json.h"
#include "core/utils/text_validation.h"
#include "features/inventory/data/datasources/stock_line_mutations.h"

namespace orvanta {

SessionTabLocalDataSource::SessionTabLocalDataSource(AppDatabase& db, std::shared_ptr<const Clock> clock,
                                                     std::shared_ptr<const AuditLogger> audit,
                                                     std::shared_ptr<StockMutationPort> stock)
    : db_(db), clock_(std::move(clock)), audit_(std::move(audit)), stock_(std::move(stock)) {}

// Blank old notes count as none. With the old notes " late " and the reason "wrong item" the
// result is "late | ملغى: wrong item"; the reason itself is used as passed, so the caller trims it
// first.
QString SessionTabLocalDataSource::voidedNotes(const std::optional<QString>& notes, const QString& reason) {
  const QString note = QStringLiteral("ملغى: ") + reason;
  if (!notes || notes->trimmed().isEmpty()) return note;
  return notes->trimmed() + QStringLiteral(" | ") + note;
}

void SessionTabLocalDataSource::voidSessionCharge(const QString& employeeId, const QString& transactionId,
                                                  const QString& reason) const {
  const QString why = reason.trimmed();
  if (why.isEmpty()) throw ValidationException(QStringLiteral("سبب الإلغاء مطلوب"), QStringLiteral("VOID_REASON_REQUIRED"));
  refuseControlCharacters(why, QStringLiteral("سبب الإلغاء"), TextLines::multi);
  const QString actor = employeeId.trimmed();
  db_.transaction([&] {
    requireActorPermissionNow(db_, actor, Permission::voidTabItem);
    // The condition has no is_deleted test, so a charge voided earlier still reaches the check
    // below and gets its own error code.
    const std::optional<TransactionModel> charge = db_.transactions().lookup("WHERE id = ?", {transactionId});
    if (!charge || charge->type != TransactionType::sessionCharge) {
      throw ConflictException(QStringLiteral("هذا البند ليس من مشتريات حساب جلسة"), QStringLiteral("TAB_ITEM_NOT_VOIDABLE"));
    }
    if (charge->isDeleted) {
      throw ConflictException(QStringLiteral("تم إلغاء هذا البند من قبل"), QStringLiteral("TAB_ITEM_ALREADY_VOIDED"));
    }
    // A charge without a session id ends up as no session, and so fails the same check as a
    // session that is not found.
    const std::optional<SessionModel> session =
        charge->sessionId ? db_.sessionsDao().getSessionById(*charge->sessionId) : std::nullopt;
    if (!session || (session->status != QLatin1String("active") && session->status != QLatin1String("paused"))) {
      throw ConflictException(QStringLiteral("لا يمكن إلغاء بند من جلسة منتهية أو غير موجودة"), QStringLiteral("SESSION_NOT_OPEN"));
    }
    const std::vector<TransactionItemModel> items =
        db_.transactionItems().list("WHERE transaction_id = ? ORDER BY rowid", {charge->id});

    const DateTime now = clock_ ? DateTime::fromQDateTime(clock_->now()) : DateTime::now();
    // synced_at is cleared along with the change, so the row keeps no sync stamp from before the
    // void.
    db_.execute("UPDATE transactions SET notes = ?, updated_at = ?, synced_at = NULL, is_deleted = 1 WHERE id = ?",
                {voidedNotes(charge->notes, why), now, charge->id});

    StockLineMutationBatch batch;
    batch.referenceType = QStringLiteral("session_charge");
    batch.referenceId = charge->id;
    batch.direction = StockDirection::inbound;
    batch.movementType = QStringLiteral("return");
    batch.performedBy = actor;
    batch.reason = QStringLiteral("إلغاء بند من حساب جلسة");
    OrderedJson listed = OrderedJson::array();
    for (const TransactionItemModel& item : items) {
      // The inbound batch takes the cost as a magnitude: a stored -300 and a stored 300 both give
      // 300. A missing snapshot stays missing and does not turn into a cost of 0.
      const std::optional<int64_t> cost =
          item.totalCostSnapshot ? std::optional<int64_t>(*item.totalCostSnapshot < 0 ? -*item.totalCostSnapshot
                                                                                      : *item.totalCostSnapshot)
                                 : std::nullopt;
      batch.lines.push_back({item.id, item.productId, item.quantity, false, cost, item.costBasis});
      OrderedJson entry = OrderedJson::object();
      entry["product_id"] = item.productId;
      entry["product_name"] = item.productName;
      entry["quantity"] = item.quantity;
      entry["total"] = item.total;
      listed.push_back(std::move(entry));
    }
    // A charge without items needs no stock port; it is voided and audited with an empty list.
    if (!batch.lines.empty()) {
      if (!stock_) throw std::logic_error("tab charge voids need the stock port");
      (void)applyStockLineMutations(*stock_, batch);
    }
    audit_->logTabItemVoid({charge->id, session->id, charge->amount, why, std::move(listed), actor});
  });
}

}  // namespace orvanta
