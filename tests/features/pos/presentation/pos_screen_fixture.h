/*
 * Extends the session fixture with product stock and builds point-of-sale cubits over it, for
 * tests of the state holder and of the screen. SetUp() wires the inventory services, seed() writes
 * product rows straight to the database, and a cubit sees those rows once it has loaded them. A
 * test that checks out has to set processSale before it asks for a cubit.
 */
#pragma once

#include "core/database/tables/products_table.h"
#include "features/inventory/data/datasources/inventory_value_pool_store.h"
#include "features/inventory/data/datasources/mwa_stock_writer.h"
#include "features/inventory/data/repositories/inventory_repository_impl.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/pos/domain/usecases/pos_usecases.h"
#include "features/pos/presentation/cubit/pos_cubit.h"
#include "features/sessions/domain/services/active_sessions_source.h"
#include "features/sessions/domain/usecases/session_usecases.h"

#include "features/sessions/data/session_fixture.h"
#include "support/await_future.h"

namespace orvanta::testing {

// Tests fill this by position as well as by name, as in {name, 1000, 10, std::nullopt, false}, so
// the order of the fields must not change.
struct SeededProduct {
  QString name;
  int64_t price = 1000;
  int64_t quantity = 10;
  std::optional<QString> barcode{};
  bool isActive = true;
  bool isDeleted = false;
  int64_t reorderLevel = 3;
};

// The lounge of SessionFixture with the inventory repository over the real stock engine, and
// point-of-sale state holders built over them.
class PosScreenFixture : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    // The base has to be set up first, since db and clock are used here. Each service takes the
    // one made before it, and the store asks the clock at the time of each call through this
    // fixture.
    store = std::make_shared<InventoryValuePoolStore>(*db, [this] { return DateTime::fromQDateTime(clock->now()); });
    stock = std::make_shared<MwaStockWriter>(*db, store);
    inventory = std::make_shared<InventoryRepositoryImpl>(db, audit, stock, nullptr);
  }

  QString seed(const SeededProduct& p) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      if (category.isEmpty()) {
        category = newId();
        d.categories().insert(CategoriesCompanion::insert(category, QStringLiteral("مشروبات"), DateTime::now(), DateTime::now()));
      }
      ProductsCompanion row = ProductsCompanion::insert(id, p.name, category, p.price, 300, DateTime::now(), DateTime::now());
      row.quantity = p.quantity;
      // The value total is kept in step with the 300 passed to insert above: 10 units give 3000
      // and the status verified, 0 units give 0 and empty.
      row.inventoryValueTotal = p.quantity * 300;
      row.inventoryValuationStatus = p.quantity > 0 ? QStringLiteral("verified") : QStringLiteral("empty");
      row.barcode = p.barcode;
      row.isActive = p.isActive;
      row.isDeleted = p.isDeleted;
      row.reorderLevel = p.reorderLevel;
      d.products().insert(row);
    });
    return id;
  }

  // Nothing is loaded yet. The fraction is the tax rate, and 0 means no tax.
  std::shared_ptr<PosCubit> newCubit(double fraction = 0) {
    return std::make_shared<PosCubit>(
        PosCubit::UseCases{std::make_shared<GetProducts>(inventory), std::make_shared<SearchProducts>(inventory),
                           std::make_shared<ActiveSessionsSource>(std::make_shared<GetActiveSessions>(repository),
                                                                  std::make_shared<GetAllResources>(repository)),
                           processSale},
        fraction);
  }

  std::shared_ptr<PosCubit> loadedCubit(double fraction = 0) {
    auto cubit = newCubit(fraction);
    await(cubit->loadProducts());
    return cubit;
  }

  // The reference points into the given state, so copy the product if that state may change. A
  // miss fails the test but returns a blank product, which lets the caller run on.
  static const Product& byName(const PosState& state, const QString& name) {
    for (const Product& p : state.products) {
      if (p.name == name) return p;
    }
    ADD_FAILURE() << "no product " << name.toStdString();
    static const Product none;
    return none;
  }

  static QStringList namesOf(const std::vector<Product>& products) {
    QStringList out;
    for (const Product& p : products) out << p.name;
    return out;
  }

  std::shared_ptr<InventoryValuePoolStore> store;
  std::shared_ptr<MwaStockWriter> stock;
  std::shared_ptr<InventoryRepositoryImpl> inventory;
  // The sale write the holders check out through; none unless a test sets it.
  std::shared_ptr<ProcessSale> processSale;
};

}  // namespace orvanta::testing
