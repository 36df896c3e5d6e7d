/*
 * Passes a request for the managerial accounting report on to the repository, with both ends of
 * the period as given.
 */
#pragma once

#include "core/usecases/usecase.h"
#include "features/reports/domain/repositories/accounting_repository.h"

#include <optional>

namespace orvanta {

struct GenerateAccountingReportParams {
  DateTime start;
  DateTime end;
  std::optional<QString> requestedBy;  // the signed-in user; not read by the report

  friend bool operator==(const GenerateAccountingReportParams&, const GenerateAccountingReportParams&) = default;
};

class GenerateAccountingReport
    : public RepositoryUseCase<AccountingRepository, ManagerialAccountingReport, GenerateAccountingReportParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  // The repository's future is returned as it is, so a failure or exception in it reaches the
  // caller unchanged.
  Future<ManagerialAccountingReport> call(const GenerateAccountingReportParams& params) override {
    return repository_->generateReport(params.start, params.end);
  }
};

}  // namespace orvanta
