#pragma once

#include "core/error/result.h"
#include "core/security/audit_log.h"

#include <functional>
#include <optional>
#include <vector>

namespace orvanta {

// What one audit row records. The row's id and time are the repository's.
struct AuditEvent {
  AuditAction action = AuditAction::create;
  std::optional<QString> entityId = std::nullopt;
  QString entityType;
  QString userId;
  std::optional<AuditValues> oldValue = std::nullopt;
  std::optional<AuditValues> newValue = std::nullopt;
  // Accepted and not stored: every row keeps ip_address and device_info empty.
  std::optional<QString> ipAddress = std::nullopt;
  std::optional<QString> deviceInfo = std::nullopt;
};

// What an audit query asks for; each given filter narrows it, both bounds included.
struct AuditLogQuery {
  std::optional<AuditAction> action = std::nullopt;
  std::optional<QString> entityType = std::nullopt;
  std::optional<DateTime> startDate = std::nullopt;
  std::optional<DateTime> endDate = std::nullopt;
  // Entries whose entity type or user id contains this text, letter case ignored.
  std::optional<QString> search = std::nullopt;

  friend bool operator==(const AuditLogQuery&, const AuditLogQuery&) = default;
};

// The last entry of a page: the next page starts right after it.
struct AuditLogPosition {
  DateTime timestamp;
  QString id;

  friend bool operator==(const AuditLogPosition&, const AuditLogPosition&) = default;
};

// One page of an audit query, newest first.
struct AuditLogPage {
  static constexpr int kSize = 100;

  std::vector<AuditLog> entries;  // at most kSize
  bool hasMore = false;           // older matching entries follow
  // Every matching entry, counted with the first page (none on the pages after it).
  std::optional<int64_t> total = std::nullopt;

  [[nodiscard]] std::optional<AuditLogPosition> end() const {
    if (entries.empty()) return std::nullopt;
    return AuditLogPosition{entries.back().timestamp, entries.back().id};
  }

  friend bool operator==(const AuditLogPage&, const AuditLogPage&) = default;
};

// Receives the entries of a full read page by page, on the database worker.
using AuditLogPageSink = std::function<void(const std::vector<AuditLog>&)>;

// Writes audit rows, and reads them back for the audit screen. Rows are never changed or removed.
class AuditRepository {
 public:
  virtual ~AuditRepository() = default;

  // One request to the database worker, outside any caller's transaction.
  [[nodiscard]] virtual Future<AuditLog> logAuditEvent(AuditEvent event) = 0;

  // The same write, synchronously, inside the work the caller is running on the database worker
  // (and so inside its transaction, if one is open). The row goes in through a savepoint of its
  // own: a refused row leaves nothing behind and the caller's transaction usable. Failures come
  // back as values, except one that ended the caller's transaction, which is thrown (a
  // DatabaseException "AUDIT_LOG_FAILED") so no caller can go on writing outside it.
  [[nodiscard]] virtual Result<AuditLog> logAuditEventInTransaction(const AuditEvent& event) = 0;

  // The page of matching rows after `after` (the newest page when none), newest first, with the
  // number of all matching rows on the first page. Failures are DatabaseFailure ("DATABASE_ERROR").
  [[nodiscard]] virtual Future<AuditLogPage> getAuditLogs(const AuditLogQuery& query,
                                                          const std::optional<AuditLogPosition>& after = std::nullopt) = 0;

  // Every matching row, newest first, handed to `sink` page by page as one read reads them (so the
  // pages neither overlap nor miss a row written meanwhile); answers how many there were. An
  // exception thrown by the sink ends the read and becomes the failure.
  [[nodiscard]] virtual Future<int64_t> forEachAuditLogPage(const AuditLogQuery& query, AuditLogPageSink sink) = 0;
};

}  // namespace orvanta
