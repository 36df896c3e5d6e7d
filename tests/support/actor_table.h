#pragma once

#include "core/database/app_database.h"
#include "core/security/permission.h"

#include <QString>

#include <vector>

namespace orvanta::testing {

// The accounts a guarded write is tried with, seeded on a real file for one right: who should be
// refused and who accepted. Every account is stored under a distinct username.
struct Actor {
  const char* name;
  QString id;
  bool holdsRight;  // by its role and its own overrides, active and not deleted
  bool isAdmin = false;
};

struct ActorTable {
  QString activeAdmin;
  QString grantedEmployee;  // an employee the right is granted to
  QString plainEmployee;    // an employee with no override
  QString withdrawnAdmin;   // an administrator the right is taken from
  QString deactivatedAdmin;
  QString deletedAdmin;
  std::vector<Actor> rows;  // the above, then an unknown, a blank and an injection-looking id
};

// `right` is granted to the granted employee and withdrawn from the withdrawn administrator;
// `alsoGranted` goes to both employees (a second right the write needs on the way, if any).
ActorTable seedActors(AppDatabase& db, Permission right, const std::vector<Permission>& alsoGranted = {});

}  // namespace orvanta::testing
