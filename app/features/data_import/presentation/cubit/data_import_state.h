#pragma once

#include "features/data_import/domain/entities/import_models.h"

#include <QString>

#include <optional>

namespace orvanta {

// idle: no preview (maybe an error); loadingPreview: a file is being read or checked;
// ready: a preview is shown; committing: the import is being written; done: its result is shown.
enum class DataImportPhase { idle, loadingPreview, ready, committing, done };

struct DataImportState {
  DataImportPhase phase = DataImportPhase::idle;
  ImportEntity entity = ImportEntity::products;
  std::optional<QString> fileName;
  std::optional<ImportPreview> preview;
  std::optional<ImportResult> result;
  std::optional<QString> errorMessage;
  bool zeroCostConfirmed = false;

  [[nodiscard]] bool isBusy() const {
    return phase == DataImportPhase::loadingPreview || phase == DataImportPhase::committing;
  }
  // The rows a commit would store: the valid ones, and the zero-cost ones once confirmed.
  [[nodiscard]] int prospectiveInsertCount() const;
  [[nodiscard]] bool canCommit() const;

  friend bool operator==(const DataImportState&, const DataImportState&) = default;
};

}  // namespace orvanta
