/*
 * Builds an amount input with an exact-amount button and a change line, and keeps them in step
 * with one CashChange. Typing and the button both end in onEdited, which recomputes the change
 * only once a due amount is set and otherwise leaves that to whoever listens to `edited`. Every
 * new change passes through setChange to render, which writes the labels, the error and the change
 * line.
 */
#include "core/widgets/cash_received_field.h"

#include "core/theme/app_colors.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/cash_received_controller.h"
#include "core/widgets/money_entry.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

namespace {
// Falls back to the Arabic catalogue when none is found for the widget, so render can already run
// in the constructor.
const AppLocalizations& textsFor(const QWidget* widget) {
  const AppLocalizations* texts = AppLocalizations::of(widget);
  return texts ? *texts : lookupAppLocalizations(QStringLiteral("ar"));
}
}  // namespace

CashReceivedField::CashReceivedField(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("cash-received-field"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* row = new QHBoxLayout();
  row->setSpacing(8);
  input_ = newMoneyField(QStringLiteral("cash-received-input"), QString(), this);
  row->addWidget(input_, 1);
  exact_ = new AppButton(QString(), ButtonKind::outlined, this);
  exact_->setObjectName(QStringLiteral("cash-received-exact"));
  row->addWidget(exact_, 0, Qt::AlignBottom);
  column->addLayout(row);

  changeLine_ = new QWidget(this);
  auto* changeRow = new QHBoxLayout(changeLine_);
  changeRow->setContentsMargins(0, 0, 0, 0);
  changeRow->setSpacing(8);
  changeLabel_ = new AppText(QString(), AppTextStyles::label(), changeLine_);
  changeRow->addWidget(changeLabel_);
  changeValue_ = new LtrText(QString(), AppTextStyles::bodyStrong().withColor(AppColors::success), changeLine_);
  changeValue_->setObjectName(QStringLiteral("cash-change-value"));
  changeValue_->clearAlignment();
  changeRow->addWidget(changeValue_);
  changeRow->addStretch(1);
  column->addWidget(changeLine_);

  connect(input_, &AppTextField::textEdited, this, &CashReceivedField::onEdited);
  connect(exact_, &QAbstractButton::clicked, this, [this] {
    // Goes through onEdited like typing does, so the change is recomputed and the same signals
    // follow.
    const QString text = CashReceivedController::exactAmountText(change_);
    input_->setText(text);
    onEdited(text);
  });
  render();
}

void CashReceivedField::onEdited(const QString& text) {
  // The change is updated before either signal goes out, so a listener of `edited` already reads
  // the new one from change(). Without a due amount the previous change stays until setChange is
  // called.
  if (due_) {
    setChange(CashChange::of(*due_, text));
    emit changeComputed(change_);
  }
  emit edited(text);
}

void CashReceivedField::setDue(Money due) {
  due_ = due;
  // Uses the text already typed, so the error and the change line follow a bill that changes after
  // the cash was entered. No signal is emitted.
  setChange(CashChange::of(due, input_->text()));
}

void CashReceivedField::setChange(const CashChange& change) {
  change_ = change;
  render();
}

void CashReceivedField::setText(const QString& text) { input_->setText(text); }
QString CashReceivedField::text() const { return input_->text(); }

// isHidden looks at the line's own flag, so the answer holds even while the field or its window is
// not on screen.
bool CashReceivedField::showsChangeLine() const { return !changeLine_->isHidden(); }
QString CashReceivedField::errorText() const { return input_->errorText(); }

void CashReceivedField::render() {
  const AppLocalizations& texts = textsFor(this);
  input_->setLabelText(texts.cashReceivedLabel());
  input_->setHelperText(texts.cashReceivedHelp());
  exact_->setText(texts.cashReceivedExactAmount());
  input_->setErrorText(CashReceivedController::errorText(change_, texts).value_or(QString()));
  changeLabel_->setText(texts.cashReceivedChangeDue());
  const auto changeText = CashReceivedController::changeText(change_);
  changeValue_->setText(changeText.value_or(QString()));
  changeLine_->setVisible(changeText.has_value());
  exact_->updateGeometry();
}

void CashReceivedField::changeEvent(QEvent* event) {
  // The catalogue is looked up through the widget, so a new parent can bring other texts.
  if (event->type() == QEvent::ParentChange) render();
  QWidget::changeEvent(event);
}

}  // namespace orvanta
