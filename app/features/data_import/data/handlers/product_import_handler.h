#pragma once

#include "features/data_import/data/handlers/import_entity_handler.h"

#include <memory>

namespace orvanta {

class InventoryRepository;

// Products: name, price and category required; barcode, opening stock and cost optional. A row
// with a barcode is keyed by it ("b:"), otherwise by its name ("n:"). Categories are looked up,
// never created. Stored through the inventory repository's addProduct, so opening stock is valued
// by the stock engine; a product it refuses becomes an invalid row and the import goes on.
class ProductImportHandler final : public TypedImportEntityHandler<ProductImportSnapshot> {
 public:
  explicit ProductImportHandler(std::shared_ptr<InventoryRepository> inventory);

  [[nodiscard]] ImportEntity entity() const override { return ImportEntity::products; }
  [[nodiscard]] const std::vector<ImportField>& fields() const override;
  void insert(AppDatabase& db, const ImportRowCheck& check, const QString& actorUserId) const override;

 protected:
  [[nodiscard]] ProductImportSnapshot readSnapshot(AppDatabase& db) const override;
  [[nodiscard]] ImportRowCheck checkRow(const ImportCells& cells, const ProductImportSnapshot& snapshot) const override;

 private:
  std::shared_ptr<InventoryRepository> inventory_;
};

}  // namespace orvanta
