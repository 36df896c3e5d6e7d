#pragma once

#include "core/database/app_database.h"
#include "features/users/data/repositories/user_permission_grants_repository_impl.h"
#include "features/users/data/repositories/user_repository_impl.h"
#include "features/users/domain/usecases/user_usecases.h"
#include "features/users/presentation/cubit/auth_cubit.h"

#include <chrono>
#include <memory>

namespace orvanta::testing {

// The AuthCubit the composition root registers, over the accounts of `db`, before anyone signs
// in: for tests that open a page through its route while the router's own sign-in is a fake.
inline std::shared_ptr<AuthCubit> signedOutAuthCubit(const std::shared_ptr<AppDatabase>& db) {
  auto users = std::make_shared<UserRepositoryImpl>(db);
  return std::make_shared<AuthCubit>(std::make_shared<AuthenticateUser>(users), std::make_shared<CheckHasUsers>(users),
                                     std::make_shared<UserPermissionGrantsRepositoryImpl>(db),
                                     std::chrono::milliseconds(0));
}

}  // namespace orvanta::testing
