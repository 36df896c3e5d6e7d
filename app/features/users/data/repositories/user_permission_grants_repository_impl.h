/*
 * Declares the database-backed repository for permission overrides, whose calls answer through
 * futures.
 */
#pragma once

#include "features/users/domain/repositories/user_permission_grants_repository.h"

#include <memory>

namespace orvanta {

class AppDatabase;

class UserPermissionGrantsRepositoryImpl : public UserPermissionGrantsRepository {
 public:
  explicit UserPermissionGrantsRepositoryImpl(std::shared_ptr<AppDatabase> db) : db_(std::move(db)) {}

  Future<std::vector<UserPermissionGrant>> getGrantsForUser(const QString& userId) override;
  Future<void> saveOverrides(const PermissionOverrideEdits& overrides, const QString& userId) override;

 private:
  // Shared ownership keeps the database alive for as long as the repository holds it.
  std::shared_ptr<AppDatabase> db_;
};

}  // namespace orvanta
