#pragma once

#include "core/database/tender_split.h"

#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace orvanta {

// One part of the earlier payment as the refund section shows it (amounts in piastres).
struct RefundPartView {
  int64_t ordinal = 0;
  QString method;
  int64_t paid = 0;
  int64_t refunded = 0;

  // paid − refunded, never below 0.
  [[nodiscard]] int64_t remaining() const { return refunded > paid ? 0 : paid - refunded; }
  friend bool operator==(const RefundPartView&, const RefundPartView&) = default;
};

// Part ordinal -> refund in piastres; a missing ordinal counts as 0 and kUnreadable marks a part
// whose text does not read as an amount.
using RefundAllocation = std::map<int64_t, int64_t>;

// The input side of the refund allocation section: one text per part ordinal, made on first
// use and kept for the section's life, so what the cashier typed ("5", "5.0", "abc") survives a
// rebuild unless the owning screen changed that part's amount.
class RefundAllocationInputs {
 public:
  static constexpr int64_t kUnreadable = -1;

  // Empty text is 0; otherwise Money::parse; kUnreadable when the text does not read.
  [[nodiscard]] static int64_t parse(const QString& text);
  // Empty text for 0, otherwise Money::format.
  [[nodiscard]] static QString text(int64_t amount);

  // The text of an ordinal, created from `allocation` when first asked for.
  const QString& textOf(int64_t ordinal, const RefundAllocation& allocation);
  // Records an edit and returns the amount to report for it.
  int64_t edit(int64_t ordinal, const QString& text);
  // A new allocation from the owning screen: every kept text whose reading differs from the
  // allocation is rewritten from it; texts that agree stay as typed.
  void sync(const RefundAllocation& allocation);
  [[nodiscard]] bool has(int64_t ordinal) const { return texts_.count(ordinal) > 0; }

 private:
  std::map<int64_t, QString> texts_;
};

// The figures the section shows, computed without widgets.
struct RefundAllocationFigures {
  // "المدفوع ٥٫٠٠ ج.م · المسترد ٢٫٠٠ ج.م · المتبقي ٣٫٠٠ ج.م"
  [[nodiscard]] static QString partLine(const RefundPartView& part);
  // total − the sum of the allocated amounts; unreadable entries are left out of the sum.
  [[nodiscard]] static int64_t unallocated(const RefundAllocation& allocation, int64_t total);
};

// The owning screen's side, shared by the returns screen and the settlement correction: holds
// the allocation for one refund of a mixed payment, proposes the default spread, and validates
// with the tender split rules, keeping the first error's text for the section.
class RefundAllocationController : public QObject {
  Q_OBJECT

 public:
  RefundAllocationController(std::vector<RefundPartView> parts, int64_t total, QObject* parent = nullptr);

  [[nodiscard]] const std::vector<RefundPartView>& parts() const { return parts_; }
  [[nodiscard]] int64_t total() const { return total_; }
  [[nodiscard]] const RefundAllocation& allocation() const { return allocation_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  // The checked entries (above 0, by ordinal) when the allocation is valid.
  [[nodiscard]] std::optional<std::vector<RefundAllocationEntry>> validEntries() const;

  // The default spread over what remains on each part.
  void reset();
  void setTotal(int64_t total);
  void setAmount(int64_t ordinal, int64_t amount);

 signals:
  void changed();

 private:
  void validate();
  [[nodiscard]] std::vector<RefundAllocationEntry> originals() const;
  [[nodiscard]] RefundedPerPart refundedPerPart() const;

  std::vector<RefundPartView> parts_;
  int64_t total_;
  RefundAllocation allocation_;
  std::optional<QString> error_;
  std::vector<RefundAllocationEntry> checked_;
};

}  // namespace orvanta
