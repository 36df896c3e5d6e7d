#include "core/widgets/money_entry.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money_entry_limit.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"

#include <QLineEdit>
#include <QValidator>

namespace orvanta {

namespace {

constexpr const char* kMoneyEntryLimitProperty = "orvantaMoneyEntryLimit";

// Text past the limit is Intermediate, never Invalid: an Invalid keystroke would be dropped and
// leave the amount typed so far, a different amount, in the field. QLineEdit emits returnPressed
// (the field's submitted) only for Acceptable text.
class EntryLimitValidator : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& input, int&) const override { return exceedsEntryLimit(input) ? Intermediate : Acceptable; }
};

}  // namespace

bool exceedsEntryLimit(const QString& text) {
  QString probe = text.trimmed();
  if (probe.endsWith(QLatin1Char('.')) || probe.endsWith(QChar(0x066B))) probe.chop(1);
  const Result<Money> parsed = Money::parse(probe);
  if (parsed.isOk()) return !withinMoneyEntryLimit(parsed.value().piastres());
  // A run of pound digits too long for 64 bits does not parse, and is as far past the limit.
  qsizetype digits = 0;
  for (const QChar c : probe) {
    if (c.isDigit()) ++digits;
    else if (c == QLatin1Char('.') || c == QChar(0x066B)) break;
    else if (c != QLatin1Char('-') && c != QLatin1Char('+')) return false;
  }
  return digits > 12;
}

QString currencySuffix() { return QString::fromUtf16(kCurrencySuffix); }

QString plainMoneyWithCurrency(Money value) { return value.format() + QLatin1Char(' ') + currencySuffix(); }

AppTextField* newMoneyField(const QString& key, const QString& label, QWidget* parent) {
  auto* field = new AppTextField(key, label, parent);
  field->setSuffix(currencySuffix());
  field->setKeyboard(AppTextField::Keyboard::decimal);
  limitToMoneyEntry(field);
  return field;
}

void limitToMoneyEntry(AppTextField* field) {
  field->setProperty(kMoneyEntryLimitProperty, true);
  field->lineEdit()->setValidator(new EntryLimitValidator(field));
  // textChanged, not textEdited: an amount set by the program (a fill button) is checked too.
  const auto follow = [field] { field->setRefusal(refusesEntry(field) ? moneyEntryLimitMessage() : QString()); };
  QObject::connect(field->lineEdit(), &QLineEdit::textChanged, field, follow);
  follow();
}

bool refusesEntry(const AppTextField* field) {
  return field->property(kMoneyEntryLimitProperty).toBool() && exceedsEntryLimit(field->text());
}

AppTextField* firstRefusedEntry(const QWidget* form) {
  if (!form) return nullptr;
  const auto fields = form->findChildren<AppTextField*>();
  for (AppTextField* field : fields) {
    // A field the form hides is not part of what it submits.
    if (field->isVisibleTo(form) && refusesEntry(field)) return field;
  }
  return nullptr;
}

bool holdsRefusedEntry(QWidget* form) {
  AppTextField* refused = firstRefusedEntry(form);
  if (!refused) return false;
  refused->lineEdit()->setFocus(Qt::OtherFocusReason);
  return true;
}

void showBalance(AppText* text, Money balance) {
  text->setText(plainMoneyWithCurrency(balance));
  text->setStyle(AppTextStyles::bodyStrong()
                     .withColor(balance.isZero() ? AppColors::success : AppColors::danger)
                     .withTabularFigures());
}

}  // namespace orvanta
