#pragma once

#include "core/database/tender_split.h"
#include "core/utils/cash_change.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// One row of a split payment as typed: its method token and the texts of its amount and (for
// the cash row) of the cash handed over.
struct SplitTenderRow {
  QString method;
  QString amountText;
  QString receivedText;

  friend bool operator==(const SplitTenderRow&, const SplitTenderRow&) = default;
};

// What the rows say against a total: the parts in row order, the amount still to cover
// (total − counted amounts; negative when the parts exceed it) and the first problem found.
struct SplitTenderDraft {
  std::vector<TenderPart> parts;
  int64_t remaining = 0;
  std::optional<QString> message;

  // What the owning dialog requires before it lets the cashier confirm.
  [[nodiscard]] bool isComplete() const { return !message && remaining == 0 && parts.size() >= 2; }

  friend bool operator==(const SplitTenderDraft&, const SplitTenderDraft&) = default;
};

void PrintTo(const SplitTenderDraft& draft, std::ostream* os);

// The logic of the split tender editor, free of widgets: two or three rows ("cash" then "card"
// at first), at most one of them cash. Amounts are read with parseMoneyEntry (Arabic-Indic digits
// allowed; past kMoneyEntryLimit refused); bad input never throws, it is reported through evaluate's message. Every change
// emits `changed`; operations refused by the rules change nothing and emit nothing. The write
// path checks the parts again with TenderSplit::validate.
class SplitTenderController : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMinRows = 2;
  static constexpr int kMaxRows = 3;

  explicit SplitTenderController(QObject* parent = nullptr);

  [[nodiscard]] const std::vector<SplitTenderRow>& rows() const { return rows_; }
  [[nodiscard]] int rowCount() const { return static_cast<int>(rows_.size()); }

  void addRow();
  void removeRow(int index);
  void setMethod(int index, const QString& method);
  [[nodiscard]] bool canBeCash(int index) const;
  // Writes the rest of `total` (piastres) into the row's amount, or empties it when nothing is left.
  void fillRemaining(int index, int64_t total);
  void setAmountText(int index, const QString& text);
  void setReceivedText(int index, const QString& text);
  // The cash check of a cash row with a positive amount; none otherwise.
  [[nodiscard]] std::optional<CashChange> cashChangeOf(int index) const;
  [[nodiscard]] SplitTenderDraft evaluate(int64_t total) const;
  // Only tells the listeners.
  void touch();

  // The label shown for a method token ("نقدي", "بطاقة", "محفظة"; others unchanged).
  [[nodiscard]] static QString methodLabel(const QString& method);
  static const QStringList& methods();  // cash, card, eWallet

 signals:
  void changed();

 private:
  [[nodiscard]] std::optional<int64_t> amountOf(int index) const;
  [[nodiscard]] bool hasCash(std::optional<int> except = std::nullopt) const;
  [[nodiscard]] __int128 sumExcept(int index) const;
  [[nodiscard]] bool valid(int index) const { return index >= 0 && index < rowCount(); }

  std::vector<SplitTenderRow> rows_;
};

}  // namespace orvanta
