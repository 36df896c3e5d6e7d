#pragma once

#include "core/state/cubit.h"
#include "features/settings/data/services/setup_progress_service.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

struct SetupProgressState {
  std::optional<SetupProgressSnapshot> snapshot;  // none before the first read
  bool isBusy = false;
  std::optional<QString> errorMessage;

  friend bool operator==(const SetupProgressState&, const SetupProgressState&) = default;
};

// The state holder of the setup wizard and of the settings' setup checklist, one per screen. The
// busy flag is its only guard: an operation asked for while another runs is dropped (refresh,
// saveName) or answers false (skip, finish). A failed run keeps the last snapshot and shows one
// general text. The right to rename the venue is asked at each save (the stored account, read
// afresh), and the holder is busy while it is asked. User-interface thread only.
class SetupProgressCubit : public Cubit<SetupProgressState> {
 public:
  SetupProgressCubit(std::shared_ptr<SetupProgressService> service, std::function<QFuture<bool>()> mayRenameVenue);

  static const QString kRunFailed;

  QFuture<void> refresh();
  QFuture<void> saveName(const QString& name);
  // True when the wizard was dismissed.
  QFuture<bool> skip();
  // Reads again first; dismisses only when every required step is done.
  QFuture<bool> finish();

 private:
  // The common run: busy, then the operation's snapshot, or the previous one with the error.
  template <class Answer>
  QFuture<Answer> run(std::function<QFuture<std::pair<std::optional<SetupProgressSnapshot>, Answer>>()> operation, Answer onFailure);

  std::shared_ptr<SetupProgressService> service_;
  std::function<QFuture<bool>()> mayRenameVenue_;
};

}  // namespace orvanta
