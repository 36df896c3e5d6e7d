/*
 * Builds the modal forms that open a shift, close it against a counted balance and record an
 * expense, with the amount reading they share. A common frame holds the submit and cancel buttons,
 * the busy state and the sign-in check. Each form's submit() checks its entries, starts a cubit
 * operation and hands the future to finish(), which locks the form, closes it with true on success
 * and unlocks it for another try on failure. Entry errors show in the form, while a failed
 * operation reports through the cubit's state. Amounts are whole piastres.
 */
#include "features/cash_register/presentation/widgets/cash_register_dialogs.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/continuation_context.h"
#include "core/utils/money.h"
#include "core/utils/money_entry_limit.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/money_entry.h"
#include "features/cash_register/presentation/cubit/cash_register_cubit.h"
#include "l10n/app_localizations.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

const QString kBalanceTooLow = QStringLiteral("الرصيد يجب أن يكون موجباً أو صفر");
const QString kDrawerSignInFirst = QStringLiteral("يجب تسجيل الدخول أولاً");
const QString kNothing = QStringLiteral("---");

// The dialog constructors call this without a parent, because the content has to exist before the
// dialog's base class is constructed. The layout is always a QVBoxLayout, which the expense form
// relies on when it casts.
QWidget* drawerColumn(QWidget* parent, int spacing = 12) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return box;
}

// A two-line text box under its label, with a help or error line below.
QPlainTextEdit* twoLineEdit(const QString& key, QWidget* parent) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setObjectName(key);
  // Tab moves to the next input instead of being typed into the text.
  edit->setTabChangesFocus(true);
  // The height follows the font, so two lines fit at any text size: a line spacing of 18 gives 18
  // × 2 + 22 = 58.
  const int line = edit->fontMetrics().lineSpacing();
  edit->setFixedHeight(line * 2 + 22);
  return edit;
}

AppText* caption(const QString& text, QWidget* parent, const TextStyle& style = AppTextStyles::captionMuted()) {
  auto* label = new AppText(text, style, parent);
  label->setMaxLines(2);
  return label;
}

// One figure of the reconciliation panel: its label, the value and a note under it.
AppText* figure(QVBoxLayout* into, QWidget* parent, const QString& key, const QString& label, const QString& note,
                AppText** noteOut = nullptr) {
  auto* cell = new QWidget(parent);
  auto* layout = new QVBoxLayout(cell);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->setSpacing(2);
  layout->addWidget(caption(label, cell, AppTextStyles::label()));
  // The value starts as the placeholder and is returned so that the caller can fill it in later;
  // the note label is handed out only when asked for through `noteOut`.
  auto* value = new AppText(kNothing, AppTextStyles::bodyStrong().withSize(18).withTabularFigures(), cell);
  value->setObjectName(key);
  value->setMaxLines(1);
  // A long amount shrinks to stay on its single line, since the three figures share one row.
  value->setScaleDownToFit(true);
  layout->addWidget(value);
  auto* noteText = caption(note, cell);
  // The note's name derives from the figure's, as in "close-shift-difference-note".
  noteText->setObjectName(key + QStringLiteral("-note"));
  layout->addWidget(noteText);
  if (noteOut) *noteOut = noteText;
  // A plain child widget does not paint its palette's window colour unless it fills its
  // background, so the muted surface needs this together with the palette below.
  cell->setAutoFillBackground(true);
  QPalette palette = cell->palette();
  palette.setColor(QPalette::Window, AppColors::surfaceMuted);
  cell->setPalette(palette);
  into->addWidget(cell);
  return value;
}

}  // namespace

// Gives either the piastres or the text that says why there are none. The tests run in order,
// blank, unreadable, too low, and the first that fails supplies the message. `minimum` is
// inclusive: a parsed 0 is accepted with a minimum of 0 and answered with `tooLowMessage` with a
// minimum of 1.
AmountInput readAmount(const QString& text, const QString& emptyMessage, int64_t minimum,
                       const QString& tooLowMessage) {
  if (text.trimmed().isEmpty()) return emptyMessage;
  const Result<Money> parsed = parseMoneyEntry(text);
  if (parsed.isFailure()) {
    // Only the too-large failure keeps the parser's own message; other parse failures share one
    // general text for an invalid number.
    return parsed.failure().code() == QLatin1String(kMoneyEntryTooLarge) ? parsed.failure().message()
                                                                         : QStringLiteral("رقم غير صالح");
  }
  if (parsed.value().piastres() < minimum) return tooLowMessage;
  return parsed.value().piastres();
}

namespace {

// The amount of `field`, or none after showing under it why it is refused.
std::optional<int64_t> checkedAmount(AppTextField* field, const QString& emptyMessage, int64_t minimum,
                                     const QString& tooLowMessage) {
  const AmountInput amount = readAmount(field->text(), emptyMessage, minimum, tooLowMessage);
  const auto* error = std::get_if<QString>(&amount);
  // Set on success too: the empty text removes an error left by an earlier try.
  field->setErrorText(error ? *error : QString());
  if (error) return std::nullopt;
  return std::get<int64_t>(amount);
}

}  // namespace

// ---- The shared frame ----

CashRegisterDialog::CashRegisterDialog(const QString& title, QWidget* content, AppDialogSize size,
                                       CashRegisterCubit& cubit, std::optional<QString> userId,
                                       const QString& keyPrefix, const QString& primaryLabel,
                                       const QString& busyLabel, QWidget* parent)
    : AppDialog(title, content, size, parent),
      cubit_(&cubit),
      userId_(std::move(userId)),
      primary_(new AppButton(primaryLabel, ButtonKind::filled, this)),
      cancel_(new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined, this)),
      primaryLabel_(primaryLabel),
      busyLabel_(busyLabel) {
  // The prefix keeps the names of the forms apart: "open-shift" gives "open-shift-dialog",
  // "open-shift-submit" and "open-shift-cancel".
  setObjectName(keyPrefix + QStringLiteral("-dialog"));
  primary_->setObjectName(keyPrefix + QStringLiteral("-submit"));
  cancel_->setObjectName(keyPrefix + QStringLiteral("-cancel"));
  // Each form supplies its own submit(). Calling it from the lambda puts it off until a press,
  // when the form is fully constructed.
  primary_->setOnPressed([this] { submit(); });
  // Cancel and the dialog's close request both answer false, for which the screen does not
  // refresh. Both are ignored while an operation runs, so the form stays to receive the outcome.
  cancel_->setOnPressed([this] {
    if (!busy_) closeWith(false);
  });
  setOnClose([this] {
    if (!busy_) closeWith(false);
  });
  setActions({primary_, cancel_});
}

// A blank id counts as not signed in. The submit() methods dereference userId_ only after this
// returned true, so the test must stay ahead of that use.
bool CashRegisterDialog::requireUser() {
  if (userId_ && !userId_->trimmed().isEmpty()) return true;
  showFailureMessage(this, kDrawerSignInFirst);
  return false;
}

void CashRegisterDialog::setBusy(bool busy) {
  // The flag changes first because refreshPrimary() at the end reads it to decide whether the
  // submit button is enabled.
  busy_ = busy;
  primary_->setText(busy ? busyLabel_ : primaryLabel_);
  cancel_->setEnabled(!busy);
  closeButton()->setEnabled(!busy);
  setInputsEnabled(!busy);
  refreshPrimary();
}

// The submit button needs all three at once: no running operation, the form's own consent and no
// refused entry in the content. It has to be called again whenever one of them may have changed,
// which is why the text fields are connected to it.
void CashRegisterDialog::refreshPrimary() {
  primary_->setEnabled(!busy_ && canSubmit() && !firstRefusedEntry(content()));
}

void CashRegisterDialog::finish(QFuture<bool> operation, const QString& successText) {
  // The form is locked before the continuation is attached, so a second submit meanwhile is turned
  // away by isBusy().
  setBusy(true);
  // The form can be destroyed before the operation ends; the guarded pointer lets the continuation
  // notice that and do nothing.
  QPointer<CashRegisterDialog> self(this);
  // The continuation takes the future rather than its value, so it also runs for a cancelled
  // operation. One taking a bool would be skipped, and the form would stay locked.
  operation.then(continuationContext(this), [self, successText](QFuture<bool> done) {
    if (!self) return;
    bool ok = false;
    try {
      // A cancelled future may hold no result to read, so cancellation counts as a failure without
      // calling result().
      ok = done.isCanceled() ? false : done.result();
    } catch (const std::exception& e) {
      self->setBusy(false);
      showFailureMessage(self, QStringLiteral("حدث خطأ: ") + QString::fromUtf8(e.what()));
      return;
    }
    if (!ok) {
      self->setBusy(false);  // the failure shows on the screen behind; the user may try again
      return;
    }
    // The success message belongs to the parent, which stays when the form closes; the form itself
    // serves only when it has no parent.
    QWidget* anchor = self->parentWidget() ? self->parentWidget() : self.data();
    // Only the flag is reset: setBusy(false) would also enable the inputs again and restore the
    // button text just before the form goes.
    self->busy_ = false;
    self->closeWith(true);
    showSuccessMessage(anchor, successText);
  });
}

// ---- Open ----

OpenShiftDialog::OpenShiftDialog(CashRegisterCubit& cubit, std::optional<QString> userId, QWidget* parent)
    : CashRegisterDialog(QStringLiteral("فتح وردية جديدة"), drawerColumn(nullptr), AppDialogSize::sm, cubit,
                         std::move(userId), QStringLiteral("open-shift"), QStringLiteral("فتح الوردية"),
                         QStringLiteral("جاري الفتح..."), parent) {
  setSubtitle(QStringLiteral("سيتم ربط معاملات الوردية بهذا الرصيد"));
  balance_ = newMoneyField(QStringLiteral("open-shift-balance"), QStringLiteral("رصيد الافتتاح *"), content());
  balance_->setHelperText(QStringLiteral("أدخل النقدية الموجودة حالياً في الصندوق"));
  content()->layout()->addWidget(balance_);
  // This signal reaches submit() without passing the submit button, so submit() cannot rely on the
  // button being disabled and makes its own checks.
  connect(balance_, &AppTextField::submitted, this, [this] { submit(); });
  connect(balance_->lineEdit(), &QLineEdit::textChanged, this, [this] { refreshPrimary(); });
}

void OpenShiftDialog::setInputsEnabled(bool enabled) { balance_->setEnabled(enabled); }

// The amount is checked before the user, so the sign-in message appears only once the amount is
// acceptable. An opening balance of 0 is allowed: the minimum is 0 here.
void OpenShiftDialog::submit() {
  if (isBusy() || holdsRefusedEntry(content())) return;
  const auto amount = checkedAmount(balance_, QStringLiteral("الرجاء إدخال رصيد الافتتاح"), 0, kBalanceTooLow);
  if (!amount || !requireUser() || !cubit_) return;
  finish(cubit_->openNewShift(*amount, *userId_), QStringLiteral("تم فتح الوردية بنجاح"));
}

// ---- Close ----

CloseShiftDialog::CloseShiftDialog(CashRegisterCubit& cubit, Shift shift, std::optional<ShiftSummary> summary,
                                   std::optional<QString> userId, QWidget* parent)
    : CashRegisterDialog(QStringLiteral("إغلاق الوردية"), drawerColumn(nullptr, 14), AppDialogSize::md, cubit,
                         std::move(userId), QStringLiteral("close-shift"), QStringLiteral("إغلاق الوردية"),
                         QStringLiteral("جاري الإغلاق..."), parent),
      shift_(std::move(shift)),
      expected_(summary ? summary->expectedBalance : 0) {
  auto* panel = new QWidget(content());
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  // Puts one figure into a holder of its own; the equal stretch gives the figures equal shares of
  // the row.
  const auto cell = [&](const QString& key, const QString& label, const QString& note, AppText** noteOut) {
    auto* holder = new QWidget(panel);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    AppText* value = figure(layout, holder, key, label, note, noteOut);
    row->addWidget(holder, 1);
    return value;
  };
  AppText* expectedText =
      cell(QStringLiteral("close-shift-expected"), QStringLiteral("الرصيد المتوقع"), QStringLiteral("نقدي فقط"), nullptr);
  // Written once, because the expected balance is fixed at construction. The counted and
  // difference figures are rewritten by redraw().
  expectedText->setText(formatPiastresWithCurrency(expected_));
  AppText* countedNote = nullptr;
  counted_ = cell(QStringLiteral("close-shift-counted"), QStringLiteral("الرصيد الفعلي"), {}, &countedNote);
  difference_ = cell(QStringLiteral("close-shift-difference"), QStringLiteral("الفرق"), {}, &differenceNote_);
  content()->layout()->addWidget(panel);

  actual_ = newMoneyField(QStringLiteral("close-shift-actual"), QStringLiteral("الرصيد الفعلي *"), content());
  content()->layout()->addWidget(actual_);

  auto* notesBox = drawerColumn(content(), 4);
  notesLabel_ = new AppText({}, AppTextStyles::label(), notesBox);
  notesLabel_->setObjectName(QStringLiteral("close-shift-notes-label"));
  notes_ = twoLineEdit(QStringLiteral("close-shift-notes"), notesBox);
  notesHelp_ = caption({}, notesBox);
  notesHelp_->setObjectName(QStringLiteral("close-shift-notes-help"));
  notesBox->layout()->addWidget(notesLabel_);
  notesBox->layout()->addWidget(notes_);
  notesBox->layout()->addWidget(notesHelp_);
  content()->layout()->addWidget(notesBox);

  connect(actual_, &AppTextField::textEdited, this, [this] { redraw(); });
  connect(actual_->lineEdit(), &QLineEdit::textChanged, this, [this] { redraw(); });
  // The notes matter to the whole form, not just to themselves: the first visible character can
  // lift the demand for a reason.
  connect(notes_, &QPlainTextEdit::textChanged, this, [this] { redraw(); });
  // The first pass is needed even with nothing typed, as the notes label and help line were
  // created empty and get their texts only there.
  redraw();
}

// True when the count differs from the expected balance and the notes are blank. With 50000
// expected, a count of 48000 asks for a reason until something other than spaces is typed; a count
// of 50000 never does. A blank or refused amount gives false, since submit() stops those by other
// checks.
bool CloseShiftDialog::reasonRequired() const {
  const QString typed = actual_->text();
  if (typed.trimmed().isEmpty() || refusesEntry(actual_)) return false;
  const Result<Money> counted = parseMoneyEntry(typed);
  // Unreadable text is taken as 0, the same reading as in redraw(), so the demand for a reason
  // agrees with the figures shown.
  const int64_t amount = counted.isOk() ? counted.value().piastres() : 0;
  return amount != expected_ && notes_->toPlainText().trimmed().isEmpty();
}

// Recomputes all that depends on the typed amount and the notes: the two figures, the difference
// note, the wording and colour of the notes help, and last the submit button.
void CloseShiftDialog::redraw() {
  const QString typed = actual_->text();
  // An amount past the entry limit is no count: the panel shows none rather than a 0.
  if (typed.trimmed().isEmpty() || refusesEntry(actual_)) {
    counted_->setText(kNothing);
    difference_->setText(kNothing);
    difference_->setStyle(difference_->style().withColor(AppColors::textPrimary));
    differenceNote_->setText({});
  } else {
    const Result<Money> parsed = parseMoneyEntry(typed);
    const int64_t counted = parsed.isOk() ? parsed.value().piastres() : 0;  // not an amount counts as 0
    // Counted minus expected, so a shortage is negative: 48000 − 50000 = −2000 shows the danger
    // colour and the shortage note, and 51000 gives 1000 and the surplus note.
    int64_t difference = 0;
    if (__builtin_sub_overflow(counted, expected_, &difference)) difference = 0;
    counted_->setText(formatPiastresWithCurrency(counted));
    difference_->setText(formatPiastresWithCurrency(difference));
    // A difference of 0 shares the success colour with a surplus and is told apart by its note.
    difference_->setStyle(difference_->style().withColor(difference < 0 ? AppColors::danger : AppColors::success));
    differenceNote_->setText(difference == 0  ? QStringLiteral("الرصيد مطابق")
                             : difference < 0 ? QStringLiteral("نقص في النقدية")
                                              : QStringLiteral("زيادة في النقدية"));
  }
  const AppLocalizations* texts = AppLocalizations::of(this);
  const bool required = reasonRequired();
  // Without localized texts the label and help keep what they had; the colour below still changes
  // with the demand for a reason.
  if (texts) {
    notesLabel_->setText(required ? texts->closeShiftReasonRequiredLabel() : texts->closeShiftNotesLabel());
    notesHelp_->setText(required ? texts->closeShiftReasonRequiredHelp() : texts->closeShiftNotesOptionalHelp());
  }
  notesHelp_->setStyle(AppTextStyles::captionMuted().withColor(required ? AppColors::danger : AppColors::textMuted));
  refreshPrimary();
}

void CloseShiftDialog::setInputsEnabled(bool enabled) {
  actual_->setEnabled(enabled);
  notes_->setEnabled(enabled);
}

void CloseShiftDialog::submit() {
  // A missing reason stops here without a message of its own, because redraw() has already turned
  // the label and help line into the demand for one.
  if (isBusy() || holdsRefusedEntry(content()) || reasonRequired()) return;
  const auto amount = checkedAmount(actual_, QStringLiteral("الرجاء إدخال الرصيد الفعلي"), 0, kBalanceTooLow);
  if (!amount || !requireUser() || !cubit_) return;
  // Notes of nothing but spaces are passed on as none, not as an empty string, matching the
  // trimmed test in reasonRequired().
  const QString note = notes_->toPlainText().trimmed();
  finish(cubit_->closeCurrentShift(shift_.id, *amount,
                                  note.isEmpty() ? std::nullopt : std::optional<QString>(note), *userId_),
         QStringLiteral("تم إغلاق الوردية بنجاح"));
}

// ---- Expense ----

const QStringList& RecordExpenseDialog::categories() {
  // Built once and returned by reference. The chosen text itself is passed to the cubit as the
  // category, so changing an entry here changes what is recorded, not just what is shown.
  static const QStringList list = {QStringLiteral("صيانة"), QStringLiteral("مشتريات"), QStringLiteral("رواتب"),
                                   QStringLiteral("فواتير"), QStringLiteral("نظافة"), QStringLiteral("أخرى")};
  return list;
}

RecordExpenseDialog::RecordExpenseDialog(CashRegisterCubit& cubit, std::optional<QString> shiftId,
                                         std::optional<QString> userId, QWidget* parent)
    : CashRegisterDialog(QStringLiteral("تسجيل مصروف"), drawerColumn(nullptr, 14), AppDialogSize::sm, cubit,
                         std::move(userId), QStringLiteral("expense"), QStringLiteral("تسجيل"),
                         QStringLiteral("جاري التسجيل..."), parent),
      shiftId_(std::move(shiftId)) {
  setSubtitle(QStringLiteral("سيتم خصم المصروف من رصيد الصندوق"));
  auto* firstRow = new QWidget(content());
  auto* row = new QHBoxLayout(firstRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* categoryBox = drawerColumn(firstRow, 4);
  categoryBox->layout()->addWidget(new AppText(QStringLiteral("الفئة *"), AppTextStyles::label(), categoryBox));
  category_ = new QComboBox(categoryBox);
  category_->setObjectName(QStringLiteral("expense-category"));
  category_->addItems(categories());
  category_->setMinimumHeight(38);
  categoryBox->layout()->addWidget(category_);
  // layout() returns the general QLayout, which has no addStretch, hence the cast. The stretch
  // keeps the label and the box at the top when the row is taller than they are.
  static_cast<QVBoxLayout*>(categoryBox->layout())->addStretch(1);
  row->addWidget(categoryBox, 1);
  amount_ = newMoneyField(QStringLiteral("expense-amount"), QStringLiteral("المبلغ *"), firstRow);
  row->addWidget(amount_, 1, Qt::AlignTop);
  connect(amount_->lineEdit(), &QLineEdit::textChanged, this, [this] { refreshPrimary(); });
  content()->layout()->addWidget(firstRow);

  auto* descriptionBox = drawerColumn(content(), 4);
  descriptionBox->layout()->addWidget(new AppText(QStringLiteral("الوصف *"), AppTextStyles::label(), descriptionBox));
  description_ = twoLineEdit(QStringLiteral("expense-description"), descriptionBox);
  descriptionBox->layout()->addWidget(description_);
  descriptionError_ = caption({}, descriptionBox, AppTextStyles::captionMuted().withColor(AppColors::danger));
  descriptionError_->setObjectName(QStringLiteral("expense-description-error"));
  // Hidden until a submit finds the description blank, so it takes no room in the form before
  // that.
  descriptionError_->hide();
  descriptionBox->layout()->addWidget(descriptionError_);
  content()->layout()->addWidget(descriptionBox);
  // The amount takes the focus on opening.
  QWidget::setTabOrder(amount_->lineEdit(), description_);
}

void RecordExpenseDialog::setInputsEnabled(bool enabled) {
  category_->setEnabled(enabled);
  amount_->setEnabled(enabled);
  description_->setEnabled(enabled);
}

void RecordExpenseDialog::submit() {
  if (isBusy() || holdsRefusedEntry(content())) return;
  // The minimum of 1 piastre refuses an expense of 0, which the opening and closing balances
  // accept.
  const auto amount =
      checkedAmount(amount_, QStringLiteral("الرجاء إدخال المبلغ"), 1, QStringLiteral("المبلغ يجب أن يكون أكبر من صفر"));
  const QString description = description_->toPlainText().trimmed();
  descriptionError_->setText(description.isEmpty() ? QStringLiteral("الرجاء إدخال وصف للمصروف") : QString());
  // The result for the description is shown before the return below, so a bad amount and a blank
  // description are both marked in one try. A later try with text hides the line again.
  descriptionError_->setVisible(description.isEmpty());
  if (!amount || description.isEmpty() || !requireUser() || !cubit_) return;
  // The shift id goes along so that the cubit can reload that shift's summary once the expense is
  // recorded; it is not part of the recorded expense's own values.
  finish(cubit_->recordNewExpense(category_->currentText(), *amount, description, *userId_, shiftId_),
         QStringLiteral("تم تسجيل المصروف بنجاح"));
}

}  // namespace orvanta
