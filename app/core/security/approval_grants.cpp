/*
 * Issues one-time approval tokens and redeems them. issue stores a random token with its approver,
 * scope and time, and consume removes the entry and then checks it. The map is touched only under
 * the mutex, because the two calls may come from different threads.
 */
#include "core/security/approval_grants.h"

#include "core/error/exceptions.h"
#include "core/utils/clock.h"
#include "core/utils/openssl_library.h"


namespace orvanta {

namespace {

constexpr int kTokenBytes = 32;

}  // namespace

ApprovalGrants::ApprovalGrants(std::shared_ptr<const Clock> clock, std::chrono::milliseconds lifetime)
    : clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()), lifetime_(lifetime) {}

const std::shared_ptr<ApprovalGrants>& ApprovalGrants::shared() {
  static const std::shared_ptr<ApprovalGrants> store = std::make_shared<ApprovalGrants>();
  return store;
}

QDateTime ApprovalGrants::now() const { return clock_->now(); }

bool ApprovalGrants::isLive(const Issued& issued, const QDateTime& at) const {
  // A clock set back before the issue counts as expired, never as a longer life.
  const qint64 age = issued.issuedAt.msecsTo(at);
  // With the default 120 s lifetime, an age of 119999 ms is live, while 120000 ms and -1 ms are
  // not.
  return age >= 0 && age < lifetime_.count();
}

ApprovalGrant ApprovalGrants::issue(const QString& approverId, const ApprovalScope& scope) {
  QByteArray token(kTokenBytes, Qt::Uninitialized);
  if (!secureRandomBytes(reinterpret_cast<unsigned char*>(token.data()), kTokenBytes)) {
    // No grant without a secure token: the approval fails, nothing is approved.
    throw EncryptionException(QStringLiteral("the secure random source failed"), QStringLiteral("APPROVAL_GRANT_ERROR"));
  }
  const QDateTime at = now();
  // Taken only after the token and time are ready, so the random source never holds up a consume.
  std::lock_guard lock(mutex_);
  // Grants never used would otherwise stay for the life of the process.
  std::erase_if(issued_, [&](const auto& entry) { return !isLive(entry.second, at); });
  issued_[token] = Issued{approverId, scope, at};
  return ApprovalGrant(std::move(token));
}

void ApprovalGrants::consume(const ApprovalGrant& grant, const QString& approverId, const ApprovalScope& scope) {
  const QDateTime at = now();
  bool holds = false;
  if (!grant.isEmpty()) {
    std::lock_guard lock(mutex_);
    const auto found = issued_.find(grant.token_);
    if (found != issued_.end()) {
      // Copied because erase destroys the stored entry. Erasing before the checks means a wrong
      // approver or scope also spends the grant.
      const Issued issued = found->second;
      issued_.erase(found);
      holds = isLive(issued, at) && issued.approverId == approverId && issued.scope == scope;
    }
  }
  // Empty, unknown, expired and mismatched grants all end in this one error, thrown after the lock
  // is released.
  if (!holds) {
    throw PermissionException(QStringLiteral("الاعتماد غير صالح أو انتهت مدته. اطلب اعتماد المدير من جديد"),
                              QStringLiteral("APPROVAL_INVALID"));
  }
}

}  // namespace orvanta
