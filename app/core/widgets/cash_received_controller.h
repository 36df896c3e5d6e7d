#pragma once

#include "core/utils/cash_change.h"

#include <QString>

#include <optional>

namespace orvanta {

class AppLocalizations;

// The logic of a cash received field, free of widgets: the due amount and the typed text give
// the CashChange; from it follow the error under the input, the change line and what the
// exact-amount button writes. An empty text is a valid exact payment.
class CashReceivedController {
 public:
  explicit CashReceivedController(Money due = {}) : due_(due) {}

  void setDue(Money due) { due_ = due; }
  [[nodiscard]] Money due() const { return due_; }
  void setText(const QString& text) { text_ = text; }
  [[nodiscard]] const QString& text() const { return text_; }
  // Writes the due amount as plain digits ("125.50").
  void fillExact() { text_ = exactAmountText(change()); }

  [[nodiscard]] CashChange change() const { return CashChange::of(due_, text_); }

  // The error under the input for a check, in the catalogue's language; none for exact and change.
  [[nodiscard]] static std::optional<QString> errorText(const CashChange& change, const AppLocalizations& texts);
  // "٢٫٥٠ ج.م" (the money text of every screen) when the status is change; none otherwise.
  [[nodiscard]] static std::optional<QString> changeText(const CashChange& change);
  [[nodiscard]] static QString exactAmountText(const CashChange& change);

 private:
  Money due_;
  QString text_;
};

}  // namespace orvanta
