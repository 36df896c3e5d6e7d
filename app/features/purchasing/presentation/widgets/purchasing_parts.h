#pragma once

#include "core/theme/app_icons.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/status_badge.h"
#include "features/purchasing/domain/entities/purchase_invoice.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace orvanta {

class AppButton;

// Small pieces the purchasing screens share.

// Icons the purchasing screens name that the kit's set does not hold.
inline constexpr AppIcon kPurchasingNoteAdd{0xe89c};    // note_add: a new purchase invoice
inline constexpr AppIcon kPurchasingBlock{0xe14b};      // block: stop dealing with a supplier
inline constexpr AppIcon kPurchasingAnalytics{0xef3e};  // analytics: the purchases summary
inline constexpr AppIcon kPurchasingPayments{0xef63};   // payments: record a payment to a supplier
inline constexpr AppIcon kPurchasingScanner{0xf206};    // qr_code_scanner: the quick barcode entry
inline constexpr AppIcon kPurchasingDelete{0xe872};     // delete: remove a draft line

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

// What a label-value row holds: a name or a free text, cut with an ellipsis (its whole text its
// tooltip) where the line is short; or a figure (a phone, a reference, a date, an amount), always
// shown whole.
enum class PurchasingValue { text, figure };

// A label at the start and its value at the end of one line; the label is never cut, the value
// bold, in `valueColor` when valid.
[[nodiscard]] QWidget* purchasingLabelValueRow(const QString& label, const QString& value, PurchasingValue kind,
                                               const QColor& valueColor = {}, QWidget* parent = nullptr);

// Two lines at the end of a row, each always shown whole: `first` in `firstColor`, tabular
// figures, and `second` small and grey (none when empty).
[[nodiscard]] QWidget* purchasingTrailingFigures(const QString& first, const QColor& firstColor,
                                                 const QString& second = {}, QWidget* parent = nullptr);

// The same two lines as the trailing pieces of a painted list row, keyed `key` and `key` + "second-"
// (less the row's id).
[[nodiscard]] std::vector<ListPart> purchasingTrailingFigureParts(const QString& key, const QString& first,
                                                                  const QColor& firstColor, const QString& second = {});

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

// `text` kept left to right and in one piece inside an Arabic line (a phone, a reference such as
// "PO-2026-0001", a date, a signed amount): a wrapped line breaks it at none of its spaces,
// hyphens or slashes. For drawing only.
[[nodiscard]] QString purchasingIsolated(const QString& text);
// Money in piastres inside a line of text: purchasingMoney with the unit held to its figure.
[[nodiscard]] QString purchasingMoneyInLine(std::optional<int64_t> piastres);
// A label and its figure ("مرجع:", "PO-1") held together on one line.
[[nodiscard]] QString purchasingFact(const QString& label, const QString& figure);
// Facts of one line joined by " · ", each dot kept on the line of the fact before it.
[[nodiscard]] QString purchasingFacts(const QStringList& facts);

}  // namespace orvanta
