#pragma once

#include "core/error/failures.h"
#include "core/widgets/app_dialog.h"
#include "features/sessions/domain/entities/settlement_correction.h"
#include "features/sessions/presentation/cubit/settlement_correction_form.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QCheckBox;
class QVBoxLayout;

namespace orvanta {

class AppButton;
class AppSegmentedControl;
class AppText;
class AppTextArea;
class AppTextField;
class RefundAllocationSection;
class SettlementCorrectionCubit;

// The correction of one settled session: a full reversal (with the units that came back to
// stock) or a partial credit note by amount or by bill lines, the refund spread of a split
// payment, a preview of what will happen, a reason and the confirmation. The figures live in a
// SettlementCorrectionForm; the dialog edits it and renders it. While a submission runs every
// control is locked and nothing closes the dialog.
class SettlementCorrectionDialog : public AppDialog {
  Q_OBJECT

 public:
  SettlementCorrectionDialog(std::shared_ptr<SettlementCorrectionCubit> cubit, QString actorId, QString sessionId,
                             SettlementCorrectionSummary summary, QWidget* parent = nullptr);

  [[nodiscard]] const SettlementCorrectionForm& form() const { return form_; }

 private:
  struct LineRow {
    QWidget* row = nullptr;
    AppButton* minus = nullptr;
    AppButton* plus = nullptr;
    AppText* count = nullptr;
    int64_t maximum = 0;
  };
  QWidget* lineRow(const SettlementCorrectionForm::CountedLine& line, bool returned);
  void render();
  void renderPreview();
  void confirm();

  std::shared_ptr<SettlementCorrectionCubit> cubit_;
  QString actorId_;
  QString sessionId_;
  SettlementCorrectionForm form_;
  AppSegmentedControl* mode_ = nullptr;
  QWidget* reversalPart_;
  QWidget* partialPart_;
  AppSegmentedControl* partialBy_;
  AppTextField* amountField_;
  QWidget* creditLines_;
  std::map<QString, LineRow> returnRows_;
  std::map<QString, LineRow> creditRows_;
  QWidget* preview_;
  QVBoxLayout* previewRows_;
  RefundAllocationSection* allocation_ = nullptr;
  AppTextArea* reason_;
  QCheckBox* acknowledge_;
  AppText* error_;
  AppButton* confirm_;
  AppButton* cancel_;
};

// Opens "تصحيح تسوية الجلسة" over `context`'s window for the settlement `summary` describes (read
// by GetSettlementCorrectionSummary), on the fresh `cubit` it is handed, which lives and closes
// with it; a click outside does not close it. `done` gets the result when a correction was
// recorded, none when the dialog was cancelled.
// Keys: "settlement-correction-dialog", "correction-mode-reversal", "correction-mode-partial",
// "correction-by-amount", "correction-by-lines", "correction-amount", "correction-reason",
// "correction-acknowledge", "correction-confirm", "correction-cancel", "correction-error",
// "correction-line-<ref>" with "-minus", "-count", "-plus", "correction-preview".
SettlementCorrectionDialog* showSettlementCorrectionDialog(
    QWidget* context, std::shared_ptr<SettlementCorrectionCubit> cubit, const QString& actorId,
    const QString& sessionId, const SettlementCorrectionSummary& summary,
    std::function<void(std::optional<SettlementCorrectionResult>)> done = {});

// The text shown for a failed correction, by its code.
[[nodiscard]] QString settlementCorrectionFailureMessage(const Failure& failure);

}  // namespace orvanta
