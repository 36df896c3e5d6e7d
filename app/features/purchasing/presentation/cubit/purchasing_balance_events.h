#pragma once

#include <QObject>
#include <QString>

namespace orvanta {

// Tells the purchasing state holders that a write moved what a supplier is owed (a goods
// receipt, a payment, a new or cancelled invoice), so the supplier list, the statements and the
// payment dialog's due amount are read again wherever they are shown. One per application.
class PurchasingBalanceEvents : public QObject {
  Q_OBJECT
 public:
  // `supplierId` empty: any supplier's balance may have moved. `from`: the holder that wrote,
  // which reloads on its own.
  void announce(const QString& supplierId, const QObject* from = nullptr) { emit moved(supplierId, from); }

 signals:
  void moved(const QString& supplierId, const QObject* from);
};

}  // namespace orvanta
