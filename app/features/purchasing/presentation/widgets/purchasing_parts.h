#pragma once

#include "core/widgets/status_badge.h"
#include "features/purchasing/domain/entities/purchase_invoice.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace orvanta {

class AppButton;

// Small pieces the purchasing screens share.

// Green for nothing owed (0 or less), amber for an amount owed.
[[nodiscard]] QColor purchasingOwedColor(int64_t piastres);
// A sum in piastres as a figure beside its unit (formatMoney), "—" for a sum that left the 64-bit
// range; and its owed colour, none for "—".
[[nodiscard]] QString purchasingMoneyFigure(std::optional<int64_t> piastres);
[[nodiscard]] QColor purchasingOwedFigureColor(std::optional<int64_t> piastres);
// "مفتوحة" (info), "مستلمة جزئياً" (warning), "مستلمة بالكامل" (success), "ملغاة" (neutral).
[[nodiscard]] QString purchaseInvoiceStatusLabel(PurchaseInvoiceStatus status);
[[nodiscard]] StatusTone purchaseInvoiceStatusTone(PurchaseInvoiceStatus status);
[[nodiscard]] StatusBadge* purchaseInvoiceStatusBadge(PurchaseInvoiceStatus status, QWidget* parent = nullptr);

// The text "رجوع" button with its chevron, keyed `key`.
[[nodiscard]] AppButton* purchasingBackButton(const QString& key, std::function<void()> onPressed);

// A label at the start and its value at the end of one line, each cut with an ellipsis; the value
// bold, in `valueColor` when valid.
[[nodiscard]] QWidget* purchasingLabelValueRow(const QString& label, const QString& value, const QColor& valueColor = {},
                                               QWidget* parent = nullptr);

// Two lines at the end of a row: `first` in `firstColor`, tabular figures, and `second` small
// and grey (none when empty).
[[nodiscard]] QWidget* purchasingTrailingFigures(const QString& first, const QColor& firstColor,
                                                 const QString& second = {}, QWidget* parent = nullptr);

// The keyed field that has the focus inside `screen`, and its cursor, so that a screen drawn anew
// gives the focus back to the field of the same key (typing into a search or barcode field goes
// on after each redraw).
class PurchasingFocusMemo {
 public:
  [[nodiscard]] static PurchasingFocusMemo capture(const QWidget* screen);
  void restore(QWidget* page) const;

 private:
  QString key_;
  int cursor_ = -1;
};

// `text` kept left to right inside an Arabic line (a sign before an amount, a Latin reference).
[[nodiscard]] QString purchasingIsolated(const QString& text);
// A reference ("PO-2026-01") that a wrapped line does not break at its hyphens or slashes.
[[nodiscard]] QString unbrokenReference(const QString& reference);

}  // namespace orvanta
