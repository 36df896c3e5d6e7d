#pragma once

#include "features/data_import/data/handlers/import_entity_handler.h"

#include <memory>

namespace orvanta {

class CustomersLocalDataSource;

// Customers: name and an Egyptian mobile number required, notes optional; keyed by the 11-digit
// number ("p:"). An existing customer counts under both its stored digits and its mobile number,
// so one stored with the country code matches a row written without it. Stored through the
// customers data source; whatever it refuses ends the whole import.
class CustomerImportHandler final : public TypedImportEntityHandler<ImportSnapshot> {
 public:
  explicit CustomerImportHandler(std::shared_ptr<const CustomersLocalDataSource> customers);

  [[nodiscard]] ImportEntity entity() const override { return ImportEntity::customers; }
  [[nodiscard]] const std::vector<ImportField>& fields() const override;
  void insert(AppDatabase& db, const ImportRowCheck& check, const QString& actorUserId) const override;

 protected:
  [[nodiscard]] ImportSnapshot readSnapshot(AppDatabase& db) const override;
  [[nodiscard]] ImportRowCheck checkRow(const ImportCells& cells, const ImportSnapshot& snapshot) const override;

 private:
  std::shared_ptr<const CustomersLocalDataSource> customers_;
};

}  // namespace orvanta
