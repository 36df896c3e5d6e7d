#pragma once

#include "core/error/result.h"

#include <memory>
#include <utility>

namespace orvanta {

// The parameter object of a use case that needs no input. All instances are equal.
struct NoParams {
  friend bool operator==(const NoParams&, const NoParams&) { return true; }
};

// One operation of a feature: a single entry `call(params)` that completes with a value or a
// Failure. Expected trouble is returned, never thrown.
template <class T, class Params>
class UseCase {
 public:
  virtual ~UseCase() = default;
  virtual Future<T> call(const Params& params) = 0;
};

// A use case that works through one repository. Derived classes take the constructor with
// `using RepositoryUseCase::RepositoryUseCase;`.
template <class Repository, class T, class Params>
class RepositoryUseCase : public UseCase<T, Params> {
 public:
  explicit RepositoryUseCase(std::shared_ptr<Repository> repository) : repository_(std::move(repository)) {}

 protected:
  std::shared_ptr<Repository> repository_;
};

}  // namespace orvanta
