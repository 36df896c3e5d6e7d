#pragma once

#include "features/data_import/data/handlers/import_entity_handler.h"

#include <memory>

namespace orvanta {

class ResourceRepository;

// Resources: name and activity required, a pricing plan of that activity or an hourly rate;
// keyed by name ("n:"). Every one gets the category and type "custom". Stored through the
// resource repository; a resource it refuses ends the whole import (resources come in all or
// nothing).
class ResourceImportHandler final : public TypedImportEntityHandler<ResourceImportSnapshot> {
 public:
  explicit ResourceImportHandler(std::shared_ptr<ResourceRepository> resources);

  [[nodiscard]] ImportEntity entity() const override { return ImportEntity::resources; }
  [[nodiscard]] const std::vector<ImportField>& fields() const override;
  void insert(AppDatabase& db, const ImportRowCheck& check, const QString& actorUserId) const override;

 protected:
  [[nodiscard]] ResourceImportSnapshot readSnapshot(AppDatabase& db) const override;
  [[nodiscard]] ImportRowCheck checkRow(const ImportCells& cells, const ResourceImportSnapshot& snapshot) const override;

 private:
  std::shared_ptr<ResourceRepository> resources_;
};

}  // namespace orvanta
