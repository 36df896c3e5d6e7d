#pragma once

#include "core/costing/cost_basis.h"
#include "core/database/ledgers/managerial_accounting_report.h"
#include "core/edition/edition_kinds.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

enum class AccountingRowEmphasis { plain, incomplete, finalTotal };

struct AccountingStatementRow {
  QString label;
  std::optional<int64_t> amount;
  AccountingRowEmphasis emphasis = AccountingRowEmphasis::plain;
  std::optional<QString> note;

  friend bool operator==(const AccountingStatementRow&, const AccountingStatementRow&) = default;
};

struct AccountingStatementSection {
  QString title;
  std::vector<AccountingStatementRow> rows;

  friend bool operator==(const AccountingStatementSection&, const AccountingStatementSection&) = default;
};

// The report as four Arabic statements: income, a simplified balance sheet, tax and cash flow.
// Amounts that reduce a total are negative, so a section's plain rows add up to its total.
// The edition's kinds name the revenue rows: a shop shows what sessions still earned, if
// anything, as other revenue.
class AccountingStatementFormatter {
 public:
  explicit AccountingStatementFormatter(EditionKinds kinds = {}) : kinds_(kinds) {}

  [[nodiscard]] std::vector<AccountingStatementSection> sections(const ManagerialAccountingReport& report) const;
  // The income statement's revenue rows, label and amount, before the returns.
  [[nodiscard]] std::vector<std::pair<QString, int64_t>> revenueRows(const ManagerialAccountingReport& report) const;

 private:
  EditionKinds kinds_;
};

struct CostReason {
  QString label;
  QString detail;

  friend bool operator==(const CostReason&, const CostReason&) = default;
};

// The short texts every profit display shares.
class CostPresentation {
 public:
  CostPresentation() = delete;
  [[nodiscard]] static QString netProfitLabel(const ProfitReliability& reliability);
  [[nodiscard]] static QString profitMarginText(std::optional<double> margin, const ProfitReliability& reliability);
  [[nodiscard]] static std::vector<CostReason> reasonDetails(const ProfitReliability& reliability);
  [[nodiscard]] static QString aggregateShortLabel(int64_t estimated, int64_t phaseA, int64_t verified);
};

}  // namespace orvanta
