/*
 * Shows and edits a payment split over several rows, while the controller keeps the row data. A
 * click or edit goes to the controller, whose changed signal runs sync; sync evaluates the rows
 * against the total, writes the result into the widgets and emits evaluated. Row cards are rebuilt
 * only when the row count changes, and otherwise updated in place. The total and the enabled flag
 * are kept here, and setting either runs sync as well.
 */
#include "core/widgets/split_tender_editor.h"

#include "core/theme/app_colors.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/cash_received_field.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/money_entry.h"
#include "core/widgets/split_tender_controller.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

// Points at the parts of one card that sync updates. The card is passed as parent to the others,
// so deleting it deletes them too, and these pointers are dead after a rebuild.
struct SplitTenderEditor::RowWidgets {
  QWidget* card = nullptr;
  // In the order of SplitTenderController::methods(); sync pairs chip and token by index.
  QList<AppChoiceChip*> chips;
  AppIconButton* remove = nullptr;
  AppTextField* amount = nullptr;
  AppButton* fill = nullptr;
  CashReceivedField* cash = nullptr;
};

namespace {

class RowCard : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { paintPanel(this, 8); }
};

}  // namespace

SplitTenderEditor::SplitTenderEditor(SplitTenderController* controller, int64_t total, QWidget* parent)
    : QWidget(parent), controller_(controller), total_(total) {
  setObjectName(QStringLiteral("split-tender-editor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  rowsLayout_ = new QVBoxLayout();
  rowsLayout_->setSpacing(8);
  column->addLayout(rowsLayout_);

  auto* footer = new QHBoxLayout();
  footer->setSpacing(8);
  addRow_ = new AppButton(QStringLiteral("إضافة جزء"), ButtonKind::text, this);
  addRow_->setObjectName(QStringLiteral("split-add-row"));
  addRow_->setAppIcon(AppIcons::add);
  connect(addRow_, &QAbstractButton::clicked, controller_, &SplitTenderController::addRow);
  footer->addWidget(addRow_);
  footer->addStretch(1);
  footer->addWidget(new AppText(QStringLiteral("المتبقي"), AppTextStyles::label(), this));
  remaining_ = new LtrText(QString(), AppTextStyles::bodyStrong(), this);
  remaining_->setObjectName(QStringLiteral("split-remaining"));
  footer->addWidget(remaining_);
  column->addLayout(footer);

  message_ = new AppText(QString(), AppTextStyles::body().withColor(AppColors::danger), this);
  message_->setObjectName(QStringLiteral("split-message"));
  message_->setMaxLines(2);
  column->addWidget(message_);

  // Comes after every widget is made, since sync writes to addRow_, remaining_ and message_.
  connect(controller_, &SplitTenderController::changed, this, &SplitTenderEditor::sync);
  sync();
}

void SplitTenderEditor::setTotal(int64_t total) {
  total_ = total;
  sync();
}

// sync combines the flag with each control's own rule, so enabling again leaves a blocked cash
// chip or a full editor's add button disabled.
void SplitTenderEditor::setEditorEnabled(bool enabled) {
  enabled_ = enabled;
  sync();
}

// Defined here because deleting the rows needs RowWidgets complete, and the header only declares
// it.
SplitTenderEditor::~SplitTenderEditor() = default;

void SplitTenderEditor::rebuildRows() {
  for (const auto& row : rows_) {
    // Out of the tree at once (no stale keys), freed later: a row's own button may be the caller.
    row->card->hide();
    row->card->setParent(nullptr);
    row->card->deleteLater();
  }
  rows_.clear();
  for (int i = 0; i < controller_->rowCount(); ++i) {
    auto* row = rows_.emplace_back(std::make_unique<RowWidgets>()).get();
    row->card = new RowCard(this);
    auto* cardLayout = new QVBoxLayout(row->card);
    cardLayout->setContentsMargins(12, 10, 12, 10);
    cardLayout->setSpacing(8);

    auto* chipsRow = new QHBoxLayout();
    chipsRow->setSpacing(6);
    for (const QString& token : SplitTenderController::methods()) {
      auto* chip = new AppChoiceChip(SplitTenderController::methodLabel(token), row->card);
      chip->setObjectName(QStringLiteral("split-method-%1-%2").arg(i).arg(token));
      // The handlers capture the row's index, not its widgets; the index stays right because a
      // change in the number of rows makes new cards.
      connect(chip, &QAbstractButton::clicked, controller_, [this, i, token] { controller_->setMethod(i, token); });
      chipsRow->addWidget(chip);
      row->chips.append(chip);
    }
    chipsRow->addStretch(1);
    row->remove = new AppIconButton(AppIcons::close, QStringLiteral("حذف الجزء"), row->card, 18);
    row->remove->setObjectName(QStringLiteral("split-remove-%1").arg(i));
    connect(row->remove, &QAbstractButton::clicked, controller_, [this, i] { controller_->removeRow(i); });
    chipsRow->addWidget(row->remove);
    cardLayout->addLayout(chipsRow);

    auto* amountRow = new QHBoxLayout();
    amountRow->setSpacing(8);
    row->amount = newMoneyField(QStringLiteral("split-amount-%1").arg(i), QStringLiteral("المبلغ"), row->card);
    connect(row->amount, &AppTextField::textEdited, controller_,
            [this, i](const QString& text) { controller_->setAmountText(i, text); });
    amountRow->addWidget(row->amount, 1);
    row->fill = new AppButton(QStringLiteral("املأ المتبقي"), ButtonKind::outlined, row->card);
    row->fill->setObjectName(QStringLiteral("split-fill-%1").arg(i));
    // total_ is read at the click, so a later setTotal applies without new cards.
    connect(row->fill, &QAbstractButton::clicked, controller_, [this, i] { controller_->fillRemaining(i, total_); });
    amountRow->addWidget(row->fill, 0, Qt::AlignBottom);
    cardLayout->addLayout(amountRow);

    row->cash = new CashReceivedField(row->card);
    row->cash->setObjectName(QStringLiteral("split-received-%1").arg(i));
    connect(row->cash, &CashReceivedField::edited, controller_,
            [this, i](const QString& text) { controller_->setReceivedText(i, text); });
    cardLayout->addWidget(row->cash);

    rowsLayout_->addWidget(row->card);
    row->card->show();
  }
}

void SplitTenderEditor::sync() {
  // Going from 3 rows to 2 replaces all cards and numbers them 0 and 1; a new method or amount
  // keeps the cards, and with them the focus.
  if (static_cast<int>(rows_.size()) != controller_->rowCount()) rebuildRows();
  const SplitTenderDraft draft = controller_->evaluate(total_);
  const auto& data = controller_->rows();
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    RowWidgets* row = rows_[static_cast<size_t>(i)].get();
    const SplitTenderRow& model = data[static_cast<size_t>(i)];
    for (qsizetype c = 0; c < row->chips.size(); ++c) {
      const QString& token = SplitTenderController::methods()[c];
      row->chips[c]->setSelected(model.method == token);
      const bool blockedCash = token == QLatin1String("cash") && !controller_->canBeCash(i);
      row->chips[c]->setEnabled(enabled_ && !blockedCash);
    }
    row->remove->setVisible(controller_->rowCount() > SplitTenderController::kMinRows);
    row->remove->setEnabled(enabled_);
    // Writes only a differing text, such as a filled amount; a field whose text already matches
    // the model is left alone while the cashier types.
    if (row->amount->text() != model.amountText) row->amount->setText(model.amountText);
    row->amount->setEnabled(enabled_);
    row->fill->setEnabled(enabled_);
    const auto change = controller_->cashChangeOf(i);
    // No value means the row is not cash or has no positive amount; the hidden field keeps its old
    // text until it is shown again.
    row->cash->setVisible(change.has_value());
    if (change) {
      if (row->cash->text() != model.receivedText) row->cash->setText(model.receivedText);
      row->cash->setChange(*change);
    }
    row->cash->setEnabled(enabled_);
  }
  addRow_->setEnabled(enabled_ && controller_->rowCount() < SplitTenderController::kMaxRows);
  // Negative when the parts exceed the total: 10000 against 6000 and 5000 leaves -1000.
  showBalance(remaining_, Money::fromPiastres(draft.remaining));
  message_->setText(draft.message.value_or(QString()));
  message_->setVisible(draft.message.has_value());
  // Sent last, when the widgets already show this draft, and after every sync even if the draft is
  // the same.
  emit evaluated(draft);
}

}  // namespace orvanta
