#pragma once

#include "core/error/failures.h"
#include "features/sessions/domain/entities/settlement_correction.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace orvanta {

class SettlementCorrectionDialog;

// Opens "تصحيح تسوية الجلسة" over `context`'s window for the settlement `summary` describes (read
// by GetSettlementCorrectionSummary), with a fresh SettlementCorrectionCubit from the registry that
// lives and closes with it; a click outside does not close it. `done` gets the result when a
// correction was recorded, none when the dialog was cancelled.
// Keys: "settlement-correction-dialog", "correction-mode-reversal", "correction-mode-partial",
// "correction-by-amount", "correction-by-lines", "correction-amount", "correction-reason",
// "correction-acknowledge", "correction-confirm", "correction-cancel", "correction-error",
// "correction-line-<ref>" with "-minus", "-count", "-plus", "correction-preview".
SettlementCorrectionDialog* showSettlementCorrectionDialog(
    QWidget* context, const QString& actorId, const QString& sessionId, const SettlementCorrectionSummary& summary,
    std::function<void(std::optional<SettlementCorrectionResult>)> done = {});

// The text shown for a failed correction, by its code.
[[nodiscard]] QString settlementCorrectionFailureMessage(const Failure& failure);

}  // namespace orvanta
