/*
 * Derives the row count of a commit and whether one may start: 8 valid and 2 zero-cost rows give
 * 8, or 10 once confirmed.
 */
#include "features/data_import/presentation/cubit/data_import_state.h"

namespace orvanta {

int DataImportState::prospectiveInsertCount() const {
  if (!preview) return 0;
  return preview->validCount() + (zeroCostConfirmed ? preview->requiresZeroCostConfirmationCount() : 0);
}

bool DataImportState::canCommit() const {
  return phase == DataImportPhase::ready && preview && preview->missingRequired().isEmpty() &&
         prospectiveInsertCount() > 0;
}

}  // namespace orvanta
