#pragma once

#include "core/widgets/app_dialog.h"
#include "features/sessions/domain/entities/settlement_correction.h"

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class DenseListModel;
class DenseListPanel;
class ReceiptPrintDispatcher;
class SettlementCorrectionCubit;
class SettlementHistoryCubit;

// Opens the correction of one settlement and reports the recorded correction, or none.
using SettlementCorrector =
    std::function<void(QWidget* context, const QString& actorId, const QString& sessionId,
                       const SettlementCorrectionSummary& summary,
                       std::function<void(std::optional<SettlementCorrectionResult>)> done)>;

// The corrector of the sessions board: the correction dialog over the history, on a new holder of
// `newCorrection`. Once a correction is recorded and its receipt then fails to print, the history
// says "تم تسجيل التصحيح، لكن تعذرت طباعة الإيصال" with the reason and a reprint (`receipts`; none
// says nothing).
[[nodiscard]] SettlementCorrector correctionDialogCorrector(
    std::function<std::shared_ptr<SettlementCorrectionCubit>()> newCorrection,
    std::shared_ptr<ReceiptPrintDispatcher> receipts);

// "تصحيح تسويات الجلسات": the sessions that ended last, latest first, with the correction status
// of each settlement and the corrections recorded against it, painted as the kit's list: the next
// page of older sessions is read as the list nears its end, so every settled session can be
// reached. "تصحيح التسوية" opens the correction of a settlement that is not fully reversed; the
// list reloads after every recorded correction, as long as it was, and keeps the corrected
// session in view. A session whose summary cannot be read is listed without badge and button.
class SettlementHistoryDialog : public AppDialog {
  Q_OBJECT

 public:
  SettlementHistoryDialog(std::shared_ptr<SettlementHistoryCubit> cubit, QString actorId, SettlementCorrector corrector,
                          QWidget* parent = nullptr);
  ~SettlementHistoryDialog() override;

  [[nodiscard]] SettlementHistoryCubit* cubit() const { return cubit_.get(); }
  [[nodiscard]] DenseListPanel* list() const { return list_; }
  [[nodiscard]] DenseListModel* rows() const { return model_; }

  void correct(const QString& sessionId);

 private:
  void render();
  // The rows of the sessions listed, built anew only when a page was added.
  void showRows();
  void loadMoreNearTheEnd();

  std::shared_ptr<SettlementHistoryCubit> cubit_;
  QString actorId_;
  SettlementCorrector corrector_;
  QWidget* body_ = nullptr;
  DenseListPanel* list_ = nullptr;
  DenseListModel* model_ = nullptr;
  QWidget* more_ = nullptr;
  size_t shownSessions_ = 0;
  QString keepInView_;  // the session a reload brings back into view
};

// Opens the history over `context`'s window for the signed-in user `actorId`, on the new `cubit`
// it is handed, which loads at once; a click outside closes it.
SettlementHistoryDialog* showSettlementHistoryDialog(QWidget* context, std::shared_ptr<SettlementHistoryCubit> cubit,
                                                     const QString& actorId, SettlementCorrector corrector);

}  // namespace orvanta
