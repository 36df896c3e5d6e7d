#pragma once

namespace orvanta {

// The sync layer's entry for the "shifts" and "expenses" tables. Synchronisation is dormant, so
// the strategy has nothing to do yet.
class CashRegisterSyncStrategy {};

}  // namespace orvanta
