#pragma once

#include "core/database/tables/tournament_matches_table.h"
#include "core/database/tables/tournament_participants_table.h"
#include "core/database/tables/tournaments_table.h"
#include "features/tournaments/domain/entities/entry_fee_status.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace orvanta {

// What the tournaments screen and its dialogs show: the list, and the selected tournament's
// participants, bracket and entry fees (participant id to fee).
struct TournamentsState {
  bool isLoading = false;     // the list or the selected tournament's details are being read
  bool isSubmitting = false;  // a write is running; the write controls are off meanwhile
  std::optional<QString> error;
  std::optional<QString> message;  // the last success notice
  std::vector<TournamentModel> tournaments;
  std::vector<TournamentParticipantModel> participants;
  std::vector<TournamentMatchModel> matches;
  std::map<QString, EntryFeeStatus> entryFees;
  std::optional<QString> selectedTournamentId;  // never cleared once set

  // The selected tournament, else the first of the list; none for an empty list.
  [[nodiscard]] const TournamentModel* selectedTournament() const {
    for (const TournamentModel& t : tournaments) {
      if (selectedTournamentId && t.id == *selectedTournamentId) return &t;
    }
    return tournaments.empty() ? nullptr : &tournaments.front();
  }

  // A copy without error and message: every new state starts from it.
  [[nodiscard]] TournamentsState next() const {
    TournamentsState copy = *this;
    copy.error.reset();
    copy.message.reset();
    return copy;
  }

  friend bool operator==(const TournamentsState&, const TournamentsState&) = default;
};

}  // namespace orvanta
