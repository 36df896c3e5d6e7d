#pragma once

#include "features/settings/data/services/setup_progress_service.h"

#include <functional>
#include <optional>

class QWidget;

namespace orvanta {

// The row of one setup step, keyed `prefix`-step: its title, a status dot (none before the first
// read, amber while waiting, green when done), the status text keyed "...-status" and, with
// `showOpen`, a "فتح" button keyed "...-open". A tap anywhere on the row opens the step too.
// `title` replaces the step's own title (a shop's name row).
[[nodiscard]] QWidget* setupStepRow(const QString& prefix, std::function<void()> onOpen,
                                    const std::optional<SetupProgressSnapshot>& snapshot, bool showOpen,
                                    SetupStep step, const QString& title = {});

}  // namespace orvanta
