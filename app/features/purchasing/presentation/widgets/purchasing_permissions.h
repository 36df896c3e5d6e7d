#pragma once

#include "core/security/user.h"

#include <optional>

namespace orvanta {

// Which purchasing actions the signed-in user is shown, from the shared role table with the
// overrides remembered at sign-in. Viewing the pages is the router's check (viewPurchasing); the
// repository checks every right again before it writes, so these flags only decide what is shown.
struct PurchasingPermissions {
  bool canManageSuppliers = true;  // manageSuppliers: add, edit and stop suppliers
  bool canManageInvoices = true;   // managePurchaseInvoices: new invoice, cancel
  bool canReceiveGoods = true;     // receivePurchaseGoods: goods receipt fields and button
  bool canPaySuppliers = true;     // paySuppliers: "تسجيل دفعة"

  // With no user every flag is true (the holders then act as "system", which the repository
  // refuses). Each flag is asked afresh on every call; nothing is cached.
  [[nodiscard]] static PurchasingPermissions forUser(const std::optional<User>& user);

  friend bool operator==(const PurchasingPermissions&, const PurchasingPermissions&) = default;
};

}  // namespace orvanta
