/*
 * Builds the customer form, checks the name and hands trimmed data to the host's onSubmit. The
 * host then drives the dialog from outside: setSaving locks the buttons, setFailure places a
 * refusal, and the two handler setters switch their buttons on or off. A successful submit does
 * not close the dialog, so the form stays as typed until the host acts.
 */
#include "features/customers/presentation/widgets/customer_form_dialog.h"

#include "core/database/customer_phone.h"
#include "core/utils/digit_normalizer.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/message_bar.h"
#include "features/customers/domain/entities/customer.h"

#include <QPlainTextEdit>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Blank or whitespace-only text becomes nullopt, so an optional field left empty is handed on as
// absent instead of as an empty string.
std::optional<QString> trimmedOrNone(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Refuses an edit that would leave more digits than a stored phone may hold.
class CustomerPhoneDigitsValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Counts digits after normalization, so separators do not use up the limit. Text that cannot be
  // normalized is still Acceptable here: this check limits length and does not judge the format.
  // Invalid makes the line edit reject the keystroke.
  State validate(QString& input, int&) const override {
    const auto digits = normalizeCustomerPhone(input);
    return digits && digits->size() > kCustomerPhoneMaxDigits ? Invalid : Acceptable;
  }
};

}  // namespace

void limitCustomerFields(QLineEdit* name, QLineEdit* phone) {
  if (name) name->setMaxLength(kCustomerNameMaxLength);
  // The field is the validator's parent, so the validator lives exactly as long as the field that
  // points to it.
  if (phone) phone->setValidator(new CustomerPhoneDigitsValidator(phone));
}

// The title depends on whether initialName is set. The base class is initialized before options_,
// so it reads options before they are moved away.
CustomerFormDialog::CustomerFormDialog(Options options, QWidget* parent)
    : AppDialog(options.initialName ? QStringLiteral("تعديل العميل") : QStringLiteral("إضافة عميل"), new QWidget,
                AppDialogSize::md, parent),
      options_(std::move(options)) {
  setObjectName(QStringLiteral("customer-form-dialog"));
  auto* layout = new QVBoxLayout(content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  name_ = new AppTextField(QStringLiteral("customer-form-name"), QStringLiteral("الاسم *"));
  name_->setText(options_.initialName.value_or(QString()));
  phone_ = new AppTextField(QStringLiteral("customer-form-phone"), QStringLiteral("رقم الهاتف"));
  phone_->setKeyboard(AppTextField::Keyboard::phone);
  phone_->setText(options_.initialPhone.value_or(QString()));
  openExisting_ = new AppButton(QStringLiteral("فتح العميل الموجود"), ButtonKind::text);
  openExisting_->setObjectName(QStringLiteral("customer-form-open-existing"));
  openExisting_->setOnPressed([this] {
    if (options_.onOpenExisting) options_.onOpenExisting();
  });
  notes_ = new AppTextArea(QStringLiteral("customer-form-notes"), QStringLiteral("ملاحظات"), 4);
  notes_->setText(options_.initialNotes.value_or(QString()));
  limitCustomerFields(name_->lineEdit(), phone_->lineEdit());
  layout->addWidget(name_);
  layout->addWidget(phone_);
  layout->addWidget(openExisting_, 0, Qt::AlignLeading);
  layout->addWidget(notes_);

  connect(name_, &AppTextField::submitted, this, [this] { phone_->lineEdit()->setFocus(); });
  connect(phone_, &AppTextField::submitted, this, [this] { notes_->textEdit()->setFocus(); });
  // Before the first save attempt typing shows no name error; afterwards each edit rechecks, so
  // the error goes as soon as a name is entered.
  connect(name_, &AppTextField::textEdited, this, [this] {
    if (attempted_) validateName();
  });

  save_ = new AppButton(QStringLiteral("حفظ"), ButtonKind::filled);
  save_->setObjectName(QStringLiteral("customer-form-save"));
  save_->setOnPressed([this] { submit(); });
  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel_->setObjectName(QStringLiteral("customer-form-cancel"));
  cancel_->setOnPressed([this] {
    if (options_.onCancel) options_.onCancel();
  });
  setActions({cancel_, save_});
  // With a cancel handler the host decides what closing means; without one the dialog dismisses
  // itself, except during a save.
  setOnClose([this] {
    if (options_.onCancel) {
      options_.onCancel();
    } else if (!saving_) {
      dismiss();
    }
  });
  // These two calls reuse the setters to give the buttons their first state, so the rules for
  // enabling and showing them stay in one place.
  setSaving(false);
  setOnOpenExisting(options_.onOpenExisting);
  // Focus waits for the next event loop turn, after construction has finished. The edit is the
  // timer's context object, so the call is dropped if the edit is destroyed first.
  QTimer::singleShot(0, name_->lineEdit(), [edit = name_->lineEdit()] { edit->setFocus(); });
}

void CustomerFormDialog::setFailure(const std::optional<QString>& message) {
  QWidget* field = nullptr;
  if (message) {
    // The field is found by words in the message, and the first match wins: a text naming both the
    // customer name and the phone goes under the name. Rewording the refusals changes where they
    // appear.
    if (message->contains(QStringLiteral("اسم العميل"))) field = name_;
    else if (message->contains(QStringLiteral("الملاحظات"))) field = notes_;
    else if (message->contains(QStringLiteral("الهاتف"))) field = phone_;
  }
  // The notes field has a different class from the other two, so the cast holds only while name_,
  // phone_ and notes_ are the sole widgets passed in.
  const auto showError = [this](QWidget* shown, const QString& text) {
    if (shown == notes_) notes_->setErrorText(text);
    else static_cast<AppTextField*>(shown)->setErrorText(text);
  };
  // When the refusal moves to another field or is cleared, the old field's error is removed first.
  if (failureField_ && failureField_ != field) showError(failureField_, QString());
  if (field) showError(field, *message);
  failureField_ = field;
  // A refusal about none of the fields (a right taken away, the file) is told over the form once,
  // not pinned on a field the cashier would then correct in vain.
  const std::optional<QString> general = message && !field ? message : std::nullopt;
  // Repeated calls with the same general message show it once. A null message or a field error
  // resets toldFailure_, so the same refusal is told again after a later attempt.
  if (general && general != toldFailure_) showFailureMessage(this, *general);
  toldFailure_ = general;
}

void CustomerFormDialog::setSaving(bool saving) {
  saving_ = saving;
  save_->setText(saving ? QStringLiteral("جارٍ الحفظ...") : QStringLiteral("حفظ"));
  save_->setEnabled(!saving);
  cancel_->setEnabled(!saving && static_cast<bool>(options_.onCancel));
}

void CustomerFormDialog::setOnCancel(std::function<void()> onCancel) {
  options_.onCancel = std::move(onCancel);
  // Cancel's enabled state depends on both the handler and saving_, so it is recomputed with the
  // current saving state.
  setSaving(saving_);
}

void CustomerFormDialog::setOnOpenExisting(std::function<void()> onOpenExisting) {
  options_.onOpenExisting = std::move(onOpenExisting);
  openExisting_->setVisible(static_cast<bool>(options_.onOpenExisting));
}

void CustomerFormDialog::validateName() {
  name_->setErrorText(name_->text().trimmed().isEmpty() ? QStringLiteral("اكتب اسم العميل") : QString());
}

// Ignored while a save runs. The attempt is recorded before validation so that later edits keep
// updating the name error; without an onSubmit handler nothing further happens.
void CustomerFormDialog::submit() {
  if (saving_) return;
  attempted_ = true;
  validateName();
  if (name_->text().trimmed().isEmpty() || !options_.onSubmit) return;
  options_.onSubmit({name_->text().trimmed(), normalizeOptionalDigits(trimmedOrNone(phone_->text())),
                     trimmedOrNone(notes_->text())});
}

}  // namespace orvanta
