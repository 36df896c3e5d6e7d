#pragma once

#include "core/database/tender_split.h"
#include "core/state/cubit.h"
#include "features/pos/domain/entities/pos_params.h"
#include "features/pos/domain/entities/return_quote.h"

#include <QFuture>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class Clock;
class GetSaleById;
class POSRepository;
class ProcessReturn;

struct ReturnsState {
  bool isLoading = false;
  std::optional<QString> error;
  std::optional<Sale> originalSale;
  // Line key (the line id, else its product id) -> the line with the quantity chosen.
  std::map<QString, SaleItem> selectedItems;
  std::vector<QString> selectionOrder;  // the keys in the order they were first chosen
  std::vector<Sale> recentSales;
  bool isLoadingRecent = false;
  std::optional<ReturnQuote> quote;
  // Why the chosen lines could not be quoted (already returned, beyond the sale's amount, ...);
  // none while a quote is awaited or held. The return cannot be confirmed while it is set.
  std::optional<QString> quoteRefusal;
  std::map<int64_t, int64_t> allocation;  // tender ordinal -> refund share
  bool allocationEdited = false;
  std::optional<QString> requestId;

  [[nodiscard]] bool isMixedOriginal() const;
  [[nodiscard]] int64_t returnTotal() const;
  [[nodiscard]] int64_t totalSelectedQuantity() const;
  [[nodiscard]] bool hasSelectedItems() const { return !selectedItems.empty(); }
  [[nodiscard]] int64_t refundAmount() const { return quote ? quote->refundAmount : returnTotal(); }
  friend bool operator==(const ReturnsState&, const ReturnsState&) = default;
};

[[nodiscard]] QString saleLineKey(const SaleItem& item);

// The state holder of the returns screen, one per opening. One request id per chosen sale: it is
// kept through line changes and failed attempts, so pressing the final button again after a
// failure finds the stored return instead of writing a second one. Quotes that arrive after the
// chosen lines changed are dropped.
class ReturnsCubit : public Cubit<ReturnsState> {
 public:
  struct Dependencies {
    std::shared_ptr<GetSaleById> getSaleById;
    std::shared_ptr<ProcessReturn> processReturn;
    std::shared_ptr<POSRepository> repository;
    std::shared_ptr<const Clock> clock;
    QString userId;
    QString role;
    bool allowEmployeeReturns = false;
  };

  explicit ReturnsCubit(Dependencies dependencies);

  QFuture<void> loadRecentSales();
  QFuture<void> searchSale(const QString& number);
  void selectSale(const Sale& sale);
  void clearError();
  QFuture<void> selectItem(const QString& key, int64_t quantity);
  QFuture<void> deselectItem(const QString& key);
  void setPartRefund(int64_t ordinal, int64_t amount);
  void resetAllocation();
  void reset();
  // True when the return was written (or found written).
  QFuture<bool> processReturn(const QString& reason);
  [[nodiscard]] std::optional<QString> allocationError() const;
  // The unrestocked product names of the last written return.
  [[nodiscard]] const std::vector<QString>& lastUnrestocked() const { return lastUnrestocked_; }
  // The id of the return written last (its receipt's source).
  [[nodiscard]] const QString& lastReturnId() const { return lastReturnId_; }

 private:
  QFuture<void> requote();
  [[nodiscard]] DateTime now() const;

  Dependencies deps_;
  std::vector<QString> lastUnrestocked_;
  QString lastReturnId_;
  // Each search, recent-list load and quote is numbered; an answer for anything but the latest
  // request of its kind is dropped, so a slow older answer never replaces a newer one.
  uint64_t searchSeq_ = 0;
  uint64_t recentSeq_ = 0;
  uint64_t quoteSeq_ = 0;
};

}  // namespace orvanta
