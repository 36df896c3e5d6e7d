#pragma once

#include <QString>

namespace orvanta {

// The direction of a stock movement written as a side effect of a business operation.
enum class StockDirection { inbound, outbound };

// +1 inbound, -1 outbound: the expected sign of quantity after - quantity before.
[[nodiscard]] int stockDirectionSign(StockDirection direction);
// "in" / "out": part of every passive movement id already stored, so it may never change.
[[nodiscard]] QString stockDirectionToken(StockDirection direction);

// The request id of a passive stock movement, so that a replayed operation finds the movement it
// wrote instead of writing another: a name-based UUID (version 5) in a fixed namespace over
// referenceType|referenceId|productId|token, nothing escaped.
[[nodiscard]] QString passiveMovementId(StockDirection direction, const QString& productId, const QString& referenceId,
                                        const QString& referenceType);

}  // namespace orvanta
