#pragma once

#include "core/database/app_database.h"
#include "core/database/tables/inventory_movements_table.h"
#include "core/database/tables/inventory_value_events_table.h"
#include "core/database/tables/products_table.h"
#include "features/inventory/data/datasources/inventory_value_pool_store.h"
#include "features/inventory/data/datasources/mwa_stock_writer.h"

#include "support/dao_fixture.h"

namespace orvanta::testing {

inline const QString kGeneralCategory = QStringLiteral("00000000-0000-0000-0000-000000000000");

// The cost bases the engine stamps on what it issues from a verified or an estimated pool.
inline const QString kVerifiedBasis = QStringLiteral("moving_weighted_average_verified");
inline const QString kEstimatedBasis = QStringLiteral("moving_weighted_average_estimated");

// A fresh file with the stock engine over it and helpers that seed and read product pools.
class StockEngineTest : public DaoTest {
 protected:
  static inline const DateTime kNow = DateTime::local(2025, 3, 4, 10, 30);

  std::shared_ptr<InventoryValuePoolStore> store = std::make_shared<InventoryValuePoolStore>(*db, [] { return kNow; });
  MwaStockWriter writer{*db, store};

  QString seedProduct(int64_t quantity, int64_t value, const char* status, const QString& id = newId()) {
    sync([&](AppDatabase& d) {
      ProductsCompanion row = ProductsCompanion::insert(id, QStringLiteral("Cola ") + id.left(4), kGeneralCategory,
                                                        1500, 900, kNow, kNow);
      row.quantity = quantity;
      row.inventoryValueTotal = value;
      row.inventoryValuationStatus = QString::fromLatin1(status);
      if (std::string_view(status) == "unknown") {
        // Stock from before valuation: the pool triggers refuse to create such a row now.
        const QString trigger = d.selectOne("SELECT sql FROM sqlite_master WHERE name = 'products_inventory_value_insert'")
                                    ->at(0)
                                    .toText();
        d.execute("DROP TRIGGER products_inventory_value_insert");
        d.products().insert(row);
        d.execute(trigger.toStdString());
      } else {
        d.products().insert(row);
      }
    });
    return id;
  }

  InventoryValuePool poolOf(const QString& id) {
    return sync([&](AppDatabase& d) {
      const ProductModel p = *d.products().lookup("WHERE id = ?", {id});
      return InventoryValuePool{p.quantity, p.inventoryValueTotal, parseInventoryValuationStatus(p.inventoryValuationStatus)};
    });
  }

  int64_t count(const char* table) {
    return sync([&](AppDatabase& d) {
      return d.selectOne(std::string("SELECT COUNT(*) FROM ") + table)->at(0).toInt();
    });
  }

  std::optional<InventoryMovementModel> movement(const QString& id) {
    return sync([&](AppDatabase& d) { return d.inventoryMovements().lookup("WHERE id = ?", {id}); });
  }

  std::optional<InventoryValueEventModel> event(const QString& id) {
    return sync([&](AppDatabase& d) { return d.inventoryValueEvents().lookup("WHERE request_id = ?", {id}); });
  }

  // What `work` throws on the worker, as outcomeOf gives it.
  template <class Work>
  QString failureOf(Work work) {
    return sync([&](AppDatabase&) { return outcomeOf(work); });
  }

  template <class Work>
  auto onWorker(Work work) {
    return sync([&](AppDatabase&) { return work(); });
  }
};

}  // namespace orvanta::testing
