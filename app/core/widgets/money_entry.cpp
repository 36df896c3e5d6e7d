#include "core/widgets/money_entry.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money_entry_limit.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"

#include <QLineEdit>
#include <QPointer>
#include <QValidator>

#include <functional>

namespace orvanta {

namespace {

// Refuses the keystroke (or paste) that takes an amount past kMoneyEntryLimit, and says so.
class EntryLimitValidator : public QValidator {
 public:
  EntryLimitValidator(std::function<void()> onRefused, QObject* parent)
      : QValidator(parent), onRefused_(std::move(onRefused)) {}

  State validate(QString& input, int&) const override {
    if (!exceedsEntryLimit(input)) return Acceptable;
    onRefused_();
    return Invalid;
  }

 private:
  std::function<void()> onRefused_;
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
  QPointer<AppTextField> guard(field);
  field->lineEdit()->setValidator(new EntryLimitValidator(
      [guard] {
        if (guard) guard->setErrorText(moneyEntryLimitMessage());
      },
      field));
  // The refusal stays until the next accepted edit.
  QObject::connect(field, &AppTextField::textEdited, field, [field] {
    if (field->errorText() == moneyEntryLimitMessage()) field->setErrorText({});
  });
}

void showBalance(AppText* text, Money balance) {
  text->setText(plainMoneyWithCurrency(balance));
  text->setStyle(AppTextStyles::bodyStrong()
                     .withColor(balance.isZero() ? AppColors::success : AppColors::danger)
                     .withTabularFigures());
}

}  // namespace orvanta
