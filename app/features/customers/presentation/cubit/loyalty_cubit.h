#pragma once

#include "core/state/cubit.h"
#include "features/customers/domain/repositories/loyalty_repository.h"

#include <QFuture>

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

struct LoyaltyState {
  std::optional<LoyaltySettings> settings;
  std::optional<LoyaltyBalance> balance;
  std::vector<LoyaltyHistoryEntry> history;  // newest first
  bool isLoading = false;
  bool isSaving = false;
  std::optional<Failure> failure;

  friend bool operator==(const LoyaltyState&, const LoyaltyState&) = default;
};

// What every loyalty screen part reads: the rules, one customer's balance and history, and the
// manual adjustment and rules change. Only the newest of overlapping loads publishes its answer.
class LoyaltyCubit : public Cubit<LoyaltyState> {
 public:
  explicit LoyaltyCubit(std::shared_ptr<LoyaltyRepository> repository);

  // Settings, then the balance and the history, each only when asked for; one state with all of
  // it. Answers true once that state is published, false when a newer load or a close won.
  QFuture<bool> load(const QString& actorId, const std::optional<QString>& customerId = std::nullopt,
                     bool withHistory = false, bool withSettings = true);
  // True on success; the history is left for the caller to reload.
  QFuture<bool> adjust(const AdjustLoyaltyParams& params);
  QFuture<bool> saveSettings(const QString& actorId, const LoyaltySettings& settings);

 private:
  template <class T, class Store>
  QFuture<bool> save(Future<T> call, Store store);

  std::shared_ptr<LoyaltyRepository> repository_;
  int64_t loads_ = 0;
};

}  // namespace orvanta
