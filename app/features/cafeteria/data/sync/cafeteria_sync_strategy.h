#pragma once

namespace orvanta {

// The sync layer's entry for the "cafeteria_orders" table. Synchronisation is dormant, so the
// strategy has nothing to do yet.
class CafeteriaSyncStrategy {};

}  // namespace orvanta
