#pragma once

#include "core/database/tables/inventory_movements_table.h"

#include <QString>

#include <optional>

namespace orvanta {

class AppDatabase;

// The stock movement journal, read by request id so the stock engine can recognise a repeated
// request. The journal is append-only and has no deletion flag.
class InventoryMovementsDao {
 public:
  explicit InventoryMovementsDao(AppDatabase& db);

  std::optional<InventoryMovementModel> getMovementById(const QString& id);

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
