#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class AppDatabase;
class AuditLogger;
class Clock;
class StockMutationPort;

// The void of a point-of-sale tab charge on the database worker, in one transaction: the right
// `voidTabItem` read afresh, the charge soft-deleted with the void note, its goods returned to
// stock and the audit row written; any exception rolls all of it back. Throws the exceptions of
// the core conventions with the codes of the tab void dialog.
class SessionTabLocalDataSource {
 public:
  SessionTabLocalDataSource(AppDatabase& db, std::shared_ptr<const Clock> clock, std::shared_ptr<const AuditLogger> audit,
                            std::shared_ptr<StockMutationPort> stock);

  void voidSessionCharge(const QString& employeeId, const QString& transactionId, const QString& reason) const;

  // "ملغى: " and the reason, after the old notes and " | " when there were any.
  [[nodiscard]] static QString voidedNotes(const std::optional<QString>& notes, const QString& reason);

 private:
  AppDatabase& db_;
  std::shared_ptr<const Clock> clock_;
  std::shared_ptr<const AuditLogger> audit_;
  std::shared_ptr<StockMutationPort> stock_;
};

}  // namespace orvanta
