/*
 * Declares the loyalty actions over the loyalty repository: reads of balance, history and
 * settings, and the two writes that change settings or adjust points. Each write answers with the
 * type its matching read returns.
 */
#pragma once

#include "core/usecases/usecase.h"
#include "features/customers/domain/repositories/loyalty_repository.h"

namespace orvanta {

class GetLoyaltyBalance : public RepositoryUseCase<LoyaltyRepository, LoyaltyBalance, LoyaltyCustomerParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<LoyaltyBalance> call(const LoyaltyCustomerParams& params) override;
};

// Takes the same parameters as GetLoyaltyBalance, so one struct can serve both reads.
class GetLoyaltyHistory
    : public RepositoryUseCase<LoyaltyRepository, std::vector<LoyaltyHistoryEntry>, LoyaltyCustomerParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<std::vector<LoyaltyHistoryEntry>> call(const LoyaltyCustomerParams& params) override;
};

// Given the acting user's id.
class GetLoyaltySettings : public RepositoryUseCase<LoyaltyRepository, LoyaltySettings, QString> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<LoyaltySettings> call(const QString& actorId) override;
};

// Sends the settings as one value, so a caller that changes a single rate must fill in the others
// too.
class SetLoyaltySettings : public RepositoryUseCase<LoyaltyRepository, LoyaltySettings, SetLoyaltySettingsParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<LoyaltySettings> call(const SetLoyaltySettingsParams& params) override;
};

class AdjustLoyalty : public RepositoryUseCase<LoyaltyRepository, LoyaltyBalance, AdjustLoyaltyParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<LoyaltyBalance> call(const AdjustLoyaltyParams& params) override;
};

}  // namespace orvanta
