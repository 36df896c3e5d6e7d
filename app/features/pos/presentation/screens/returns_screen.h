#pragma once

#include "core/widgets/app_screen.h"

#include <QPointer>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace orvanta {

class AppButton;
class AppTextArea;
class AppTextField;
class RefundAllocationSection;
class ReturnsCubit;
struct ReturnsState;
struct SaleItem;
class ReceiptPrintDispatcher;

// Finds an earlier counter sale, takes the chosen lines and quantities back with a reason and,
// for a mixed payment, the refund spread over its parts. Renders the state holder's state; all
// money, stock and cap rules are the return write's.
class ReturnsScreen : public AppScreen {
  Q_OBJECT

 public:
  // `goBack` pops the screen; none when there is nothing to go back to. `receipts` tells how a
  // return's slip printed; none says nothing.
  ReturnsScreen(std::shared_ptr<ReturnsCubit> cubit, std::function<void()> goBack = {},
                std::shared_ptr<ReceiptPrintDispatcher> receipts = nullptr, QWidget* parent = nullptr);

  [[nodiscard]] ReturnsCubit& cubit() const { return *cubit_; }

 private:
  void render() override;
  // Two columns for an open sale.
  [[nodiscard]] bool isWide() const;
  void clearFields();
  QWidget* selectionView();
  QWidget* returnFlow();
  QWidget* errorBlock();
  QWidget* lineCard(const SaleItem& item);
  QWidget* summaryCard();
  QWidget* allocationSection();
  // Whether the state differs from the one drawn in the refund spread alone.
  [[nodiscard]] bool onlyTheSpreadChanged() const;
  void search();
  void complete();

  std::shared_ptr<ReturnsCubit> cubit_;
  std::function<void()> goBack_;
  std::shared_ptr<ReceiptPrintDispatcher> receipts_;
  QVBoxLayout* content_ = nullptr;
  AppTextField* number_ = nullptr;
  AppTextArea* reason_ = nullptr;
  AppButton* newSearch_ = nullptr;
  // Kept across redraws while one sale is open, so a share being typed keeps its focus.
  QPointer<RefundAllocationSection> allocation_;
  QString allocationSaleId_;
  // The kept field that had the focus when a redraw took it away.
  QPointer<QWidget> refocus_;
  // The state on screen and the button its spread enables: an edit of the spread redraws only
  // these, so the share being typed keeps every key and the page keeps its place.
  std::shared_ptr<const ReturnsState> drawn_;
  QPointer<AppButton> finish_;
};

}  // namespace orvanta
