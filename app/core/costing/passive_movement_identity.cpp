/*
 * Derives the id of a stock movement purely from its direction, product and reference, so equal
 * inputs give the same id in every process.
 */
#include "core/costing/passive_movement_identity.h"

#include <QUuid>

namespace orvanta {

int stockDirectionSign(StockDirection direction) { return direction == StockDirection::inbound ? 1 : -1; }

QString stockDirectionToken(StockDirection direction) {
  return direction == StockDirection::inbound ? QStringLiteral("in") : QStringLiteral("out");
}

QString passiveMovementId(StockDirection direction, const QString& productId, const QString& referenceId,
                          const QString& referenceType) {
  // Stored movement ids depend on this namespace.
  static const QUuid kNamespace(QStringLiteral("6f0e2a14-9c3b-4d71-8a55-2e1b7c9d0f43"));
  // Outbound product P1 under reference T1 of type sale hashes "sale|T1|P1|out"; the direction
  // keeps opposite movements of one product apart.
  const QString name = referenceType + QLatin1Char('|') + referenceId + QLatin1Char('|') + productId +
                       QLatin1Char('|') + stockDirectionToken(direction);
  return QUuid::createUuidV5(kNamespace, name.toUtf8()).toString(QUuid::WithoutBraces);
}

}  // namespace orvanta
