#pragma once

#include "core/edition/edition_kinds.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/customer_picker_controller.h"
#include "features/customers/domain/entities/customer_merge.h"

#include <memory>
#include <optional>

class QProgressBar;
class QVBoxLayout;

namespace orvanta {

class AppButton;
class AppText;
class AppTextArea;
class CustomerMergeCubit;
class CustomerPicker;

// The three cards of a merge preview (source, survivor before, survivor after) and its warnings;
// side by side from 620 wide, else one under the other.
class CustomerMergePreviewPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSideBySideWidth = 620;

  // In the words of the edition's kinds: a shop has no package minutes, and counts its visits and
  // spending by purchases and payments.
  explicit CustomerMergePreviewPanel(const CustomerMergePreview& preview, QWidget* parent = nullptr,
                                     const EditionKinds& kinds = {});
  [[nodiscard]] bool isSideBySide() const { return sideBySide_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange();

  QList<QWidget*> cards_;
  QWidget* cardsBox_;
  bool sideBySide_ = false;
};

// Picks the survivor, shows the preview, asks for the reason and confirms. Closes itself with the
// receipt (QVariant of CustomerMergeReceipt) once the merge succeeded.
class CustomerMergeDialog : public AppDialog {
  Q_OBJECT

 public:
  CustomerMergeDialog(QString actorId, QString sourceId, std::shared_ptr<CustomerMergeCubit> cubit,
                      QWidget* parent = nullptr);
  ~CustomerMergeDialog() override;

  void chooseSurvivor(const std::optional<CustomerPickItem>& survivor);
  [[nodiscard]] CustomerMergeCubit* cubit() const { return cubit_.get(); }
  [[nodiscard]] AppTextArea* reasonField() const { return reason_; }
  [[nodiscard]] AppButton* confirmButton() const { return confirm_; }

 private:
  void render();
  void refresh();

  QString actorId_;
  QString sourceId_;
  std::shared_ptr<CustomerMergeCubit> cubit_;
  std::optional<CustomerPickItem> survivor_;
  QVBoxLayout* layout_;
  CustomerPicker* picker_;
  QWidget* chosenRow_;
  AppText* chosenText_;
  AppButton* changeSurvivor_;
  QProgressBar* progress_;
  QWidget* previewSlot_;
  QWidget* failureBox_;
  AppText* failureText_;
  AppButton* refreshPreview_;
  AppTextArea* reason_;
  AppButton* cancel_;
  AppButton* confirm_;
  std::optional<CustomerMergePreview> shownPreview_;
};

}  // namespace orvanta

Q_DECLARE_METATYPE(orvanta::CustomerMergeReceipt)
