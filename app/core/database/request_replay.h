#pragma once

#include "core/error/failure_map.h"
#include "core/error/failures.h"

#include <optional>
#include <utility>

namespace orvanta {

// The one rule for a command repeated under a request id it used before, for the commands that
// compare what was asked. `stored` is what the id's first request left behind (looked up by the
// id; none when the id is new). A stored request that asked for the same thing makes this one a
// replay: the stored row comes back and the caller answers with it, writing nothing. Any other
// stored request means the id belongs to another request: `collision` is thrown as its
// exception (a ValidationFailure as a ValidationException, ...), before anything is written.
//
//   if (const auto earlier = replayOf(dao.lookupByKey(key), fingerprintOfStored, fingerprintOfRequest, kCollision))
//     return resultOf(*earlier);
//
// `fingerprintOf(stored)` and `requested` are the content both requests are compared by; they
// compare with ==.
template <class Stored, class FingerprintOf, class Fingerprint>
std::optional<Stored> replayOf(std::optional<Stored> stored, FingerprintOf&& fingerprintOf, const Fingerprint& requested,
                               const Failure& collision) {
  if (stored && !(std::forward<FingerprintOf>(fingerprintOf)(*stored) == requested)) throwAsException(collision);
  return stored;
}

// The same where the stored request is checked by more than one fingerprint (a row and its
// companions, each consistent with the request): `asksTheSame(stored)` answers.
template <class Stored, class AsksTheSame>
std::optional<Stored> replayOf(std::optional<Stored> stored, AsksTheSame&& asksTheSame, const Failure& collision) {
  if (stored && !std::forward<AsksTheSame>(asksTheSame)(*stored)) throwAsException(collision);
  return stored;
}

}  // namespace orvanta
