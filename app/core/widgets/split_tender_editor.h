#pragma once

#include "core/widgets/split_tender_controller.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <vector>

class QVBoxLayout;

namespace orvanta {

class AppButton;
class AppText;

// The view of a SplitTenderController against a total (piastres): one card per row with the
// method chips, the amount, "املأ المتبقي" and, for a cash row, the cash received field; then
// "إضافة جزء", the remaining amount and the first problem. It follows the controller's changes
// and holds no state of its own; typing into a row keeps its focus.
class SplitTenderEditor : public QWidget {
  Q_OBJECT

 public:
  SplitTenderEditor(SplitTenderController* controller, int64_t total, QWidget* parent = nullptr);
  ~SplitTenderEditor() override;

  void setTotal(int64_t total);
  void setEditorEnabled(bool enabled);
  [[nodiscard]] bool isEditorEnabled() const { return enabled_; }

 signals:
  // The evaluation of every rebuild, for the owning dialog's confirm action.
  void evaluated(const SplitTenderDraft& draft);

 private:
  struct RowWidgets;
  void rebuildRows();
  void sync();

  SplitTenderController* controller_;
  int64_t total_;
  bool enabled_ = true;
  QVBoxLayout* rowsLayout_;
  std::vector<std::unique_ptr<RowWidgets>> rows_;  // owned; the widgets they name belong to the tree
  AppButton* addRow_;
  AppText* remaining_;
  AppText* message_;
};

}  // namespace orvanta
