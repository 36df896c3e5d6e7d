#pragma once

#include "core/security/permission.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

namespace orvanta {

class Clock;

// What one approval allows: the right the approver must hold and the one action it is for, in
// the words of the feature that asks (for example a customer and an amount). Two scopes match
// only when every part is equal.
struct ApprovalScope {
  Permission right = Permission::viewSessions;
  QStringList action;

  friend bool operator==(const ApprovalScope&, const ApprovalScope&) = default;
};

// A manager's approval as a write receives it: an opaque one-time token. Only the approver check
// that verified the manager's password makes one, and only the store that issued it can tell
// what it stands for. Empty when no approval was given through that check. It is never logged,
// shown or stored: it has no text form.
class ApprovalGrant {
 public:
  ApprovalGrant() = default;

  [[nodiscard]] bool isEmpty() const { return token_.isEmpty(); }
  friend bool operator==(const ApprovalGrant&, const ApprovalGrant&) = default;

 private:
  friend class ApprovalGrants;
  explicit ApprovalGrant(QByteArray token) : token_(std::move(token)) {}

  QByteArray token_;
};

// The grants issued and not yet used, in memory only. A grant is bound to the approver's id and
// to a scope, lives `lifetime` from its issue and is taken out of the store by the first attempt
// to use it, whether that attempt holds or not. Thread-safe: grants are issued on the
// user-interface side and consumed on the database worker inside the write's transaction, so a
// write that rolls back after consuming has used its grant up.
class ApprovalGrants {
 public:
  static constexpr std::chrono::seconds kLifetime{120};

  // `clock` tells the time of issue and use; the system clock when none.
  explicit ApprovalGrants(std::shared_ptr<const Clock> clock = nullptr,
                          std::chrono::milliseconds lifetime = kLifetime);

  // The process's store, which the approver check and the writes use unless given another.
  [[nodiscard]] static const std::shared_ptr<ApprovalGrants>& shared();

  // Uses the grant up. Throws PermissionException "APPROVAL_INVALID" unless it is one of this
  // store's, unused, younger than the lifetime and issued to `approverId` for `scope`.
  void consume(const ApprovalGrant& grant, const QString& approverId, const ApprovalScope& scope);

 private:
  // The approver check is the only issuer: it calls this after the password and the right held.
  friend class ApproverCheck;
  [[nodiscard]] ApprovalGrant issue(const QString& approverId, const ApprovalScope& scope);

  struct Issued {
    QString approverId;
    ApprovalScope scope;
    QDateTime issuedAt;
  };

  [[nodiscard]] QDateTime now() const;
  [[nodiscard]] bool isLive(const Issued& issued, const QDateTime& at) const;

  std::shared_ptr<const Clock> clock_;
  std::chrono::milliseconds lifetime_;
  std::mutex mutex_;
  std::map<QByteArray, Issued> issued_;
};

}  // namespace orvanta
