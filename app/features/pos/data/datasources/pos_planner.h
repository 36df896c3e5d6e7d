#pragma once

#include "core/database/daos/audit_logs_dao.h"
#include "core/database/ledgers/transaction_rows_writer.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/tables/users_table.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/invoice_calculator.h"
#include "features/inventory/data/datasources/stock_line_mutations.h"
#include "features/pos/domain/entities/pos_params.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace orvanta {

struct OnAccountCorrectionSplit;
struct RefundPartRow;

// The point of sale's computations over values read before: the checks of a request, the
// refund of a return, and the rows a sale or a return writes. No database; the failures are the
// AppExceptions the data source throws. Amounts in piastres.
class PosPlanner {
 public:
  PosPlanner() = delete;

  // A sold line, the units returned now and their shares of the line's discount and tax.
  struct RefundComponent {
    TransactionItemModel line;
    int64_t quantity = 0;
    int64_t discount = 0;
    int64_t tax = 0;
  };
  struct RefundTotals {
    int64_t gross = 0;
    int64_t discount = 0;
    int64_t tax = 0;
    [[nodiscard]] int64_t refund() const { return gross - discount + tax; }
  };
  // Units an earlier return of the sale took back; its line when the return named one.
  struct ReturnedUnits {
    std::optional<QString> originalItemId;
    QString productId;
    int64_t quantity = 0;
  };
  // The components of a return and the refund they add up to.
  struct Refund {
    std::vector<RefundComponent> components;
    int64_t amount = 0;
  };
  // One return row before it is written: amounts positive, stored negated.
  struct ReturnRow {
    QString id;
    int64_t amount = 0;
    int64_t discount = 0;
    int64_t tax = 0;
    QString method;
    std::optional<QString> key;
  };
  struct ReturnRows {
    std::vector<ReturnRow> rows;
    bool needsShift = false;
  };
  // A sale's line rows and the items it answers.
  struct SaleLines {
    std::vector<TransactionItemRow> rows;
    std::vector<SaleItem> items;
  };
  // A return's line rows, the record they answer and what did not go back into stock.
  struct ReturnLines {
    std::vector<TransactionItemRow> rows;
    ProcessedReturn result;
  };

  static constexpr int64_t kReturnWindowMicros = int64_t{7} * 24 * 60 * 60 * 1000000;

  [[nodiscard]] static QString returnKey(const QString& saleId, const QString& requestId);
  [[nodiscard]] static QString redeemKeyOf(const QString& saleId);
  [[nodiscard]] static int64_t checkedAdd(int64_t a, int64_t b);
  // "لا توجد وردية مفتوحة. افتح وردية قبل أي حركة نقدية", with the code "NO_OPEN_SHIFT".
  [[nodiscard]] static const QString& noOpenShiftMessage();

  // ---- Sale ----
  // The request's own checks, before any read: its lines and how its tender parts fit the method.
  static void checkSaleRequest(const ProcessSaleParams& p);
  [[nodiscard]] static std::vector<int64_t> lineTotals(const std::vector<SaleItem>& items);
  // The stated tax and total against the lines; SALE_TOTAL_MISMATCH when they disagree.
  [[nodiscard]] static InvoiceQuote saleHeader(const ProcessSaleParams& p, const std::vector<int64_t>& lineTotals);
  // A cash sale needs an open shift unless redeemed points pay all of it; a cash tender part
  // always does.
  static void requireShiftForSale(const ProcessSaleParams& p, bool shiftOpen, const InvoiceQuote& quote,
                                  int64_t pointsValue);
  [[nodiscard]] static Sale saleFromTransaction(const TransactionModel& row, const std::vector<TransactionItemModel>& lines);
  [[nodiscard]] static TransactionRow saleRow(const ProcessSaleParams& p, const QString& saleId, const InvoiceQuote& quote,
                                              const std::optional<QString>& shiftId,
                                              const std::optional<QString>& customerId,
                                              const std::optional<DateTime>& dueAt, const DateTime& moment);
  [[nodiscard]] static StockLineMutationBatch saleStock(const ProcessSaleParams& p, const QString& saleId,
                                                        const std::vector<QString>& lineIds);
  // The line rows with the cost the stock engine charged, and the items as sold.
  [[nodiscard]] static SaleLines saleLines(const ProcessSaleParams& p, const QString& saleId,
                                           const std::vector<QString>& lineIds, const InvoiceQuote& quote,
                                           const StockLineMutationOutcome& stock, const DateTime& moment);
  [[nodiscard]] static Sale soldSale(const ProcessSaleParams& p, const QString& saleId, const InvoiceQuote& quote,
                                     std::vector<SaleItem> items, const DateTime& moment);
  [[nodiscard]] static AuditRow saleAudit(const ProcessSaleParams& p, const QString& saleId, const InvoiceQuote& quote,
                                          const DateTime& moment);

  // ---- Return ----
  // Whether an account may process returns: an active administrator who holds processRefund, or
  // an active employee when employees may and the account's overrides do not take it away.
  static void requireReturnRight(const std::optional<ActingAccount>& account, bool allowEmployeeReturns);
  static void requireWithinReturnWindow(const TransactionModel& sale, const DateTime& moment);
  // The units asked for per sold line (`lines` sorted by id); a line is found by its id, or by
  // its product when that product has exactly one line.
  [[nodiscard]] static std::map<QString, int64_t> requestedUnits(const std::vector<TransactionItemModel>& lines,
                                                                 const std::vector<SaleItem>& items);
  // The components of the request against what earlier returns took back; an earlier return
  // without line ids is spread over the product's lines in id order.
  [[nodiscard]] static Refund refund(const std::vector<TransactionItemModel>& lines,
                                     const std::map<QString, int64_t>& requested,
                                     const std::vector<ReturnedUnits>& earlier);
  static void requireWithinSaleAmount(int64_t refundedBefore, int64_t refund, int64_t saleAmount);
  [[nodiscard]] static RefundTotals totalsOf(const std::vector<RefundComponent>& components);
  // A mixed sale: one row per refunded tender part, keyed "<key>:t<ordinal>".
  [[nodiscard]] static ReturnRows mixedReturnRows(const std::vector<RefundPartRow>& parts, const QString& returnId,
                                                  const QString& key);
  // An on-account sale: the debt part first, then the cash part under the companion id; the
  // discount and tax in proportion, the last row taking what is left.
  [[nodiscard]] static ReturnRows onAccountReturnRows(const OnAccountCorrectionSplit& split, const RefundTotals& totals,
                                                      const QString& returnId, const std::optional<QString>& key);
  [[nodiscard]] static std::vector<TransactionRow> returnTransactionRows(const std::vector<ReturnRow>& rows,
                                                                         const TransactionModel& sale,
                                                                         const QString& employeeId,
                                                                         const std::optional<QString>& shiftId,
                                                                         const QString& reason, const DateTime& moment);
  // The stock going back, each line's restore cost its share of the cost it left with, cut at
  // the running returned quantity so partial returns add up to the whole cost.
  // Each line gets a new id; its restore cost rides on the batch line.
  [[nodiscard]] static StockLineMutationBatch returnStock(const std::vector<RefundComponent>& components,
                                                          const std::map<QString, int64_t>& returnedBefore,
                                                          const QString& returnId, const QString& employeeId,
                                                          const QString& reason);
  [[nodiscard]] static ReturnLines returnLines(const std::vector<RefundComponent>& components,
                                               const StockLineMutationBatch& batch,
                                               const StockLineMutationOutcome& stock, const QString& returnId,
                                               const DateTime& moment);
  [[nodiscard]] static AuditRow returnAudit(const QString& returnId, const QString& saleId, int64_t refund,
                                            const QString& reason, size_t itemsCount, const QString& employeeId,
                                            const DateTime& moment);
  // Completes the record of a written return around its items.
  static void finishReturn(ProcessedReturn& result, const TransactionModel& sale, const QString& returnId,
                           const RefundTotals& totals, const QString& employeeId, const QString& reason,
                           const DateTime& moment);
  // A return found again by its key: its rows (the first holds the lines) and lines.
  [[nodiscard]] static ProcessedReturn storedReturn(const TransactionModel& sale, const std::vector<TransactionModel>& rows,
                                                    const std::vector<TransactionItemModel>& lines);
};

}  // namespace orvanta
