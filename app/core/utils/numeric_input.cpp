#include "core/utils/numeric_input.h"

namespace orvanta {
namespace {

bool isWholeNumberDigit(char16_t u) {
  return (u >= u'0' && u <= u'9') || (u >= 0x0660 && u <= 0x0669) || (u >= 0x06F0 && u <= 0x06F9);
}

class WholeNumberValidator final : public QValidator {
 public:
  State validate(QString& input, int& position) const override {
    const QString kept = NumericInput::keepWholeNumberDigits(input);
    if (kept.size() != input.size()) {
      // The cursor stays after the same typed digits.
      position = static_cast<int>(NumericInput::keepWholeNumberDigits(input.left(position)).size());
      input = kept;
    }
    return Acceptable;
  }
};

}  // namespace

QString NumericInput::keepWholeNumberDigits(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (isWholeNumberDigit(c.unicode())) out += c;
  }
  return out;
}

const QValidator& NumericInput::wholeNumber() {
  // Leaked on purpose: a QObject destroyed during static destruction may outlive the application.
  static const WholeNumberValidator* const validator = new WholeNumberValidator();
  return *validator;
}

}  // namespace orvanta
