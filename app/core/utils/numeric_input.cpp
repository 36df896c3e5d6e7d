#include "core/utils/numeric_input.h"

#include "core/utils/digits.h"

namespace orvanta {
namespace {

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
    if (digitValue(c.unicode()) >= 0) out += c;
  }
  return out;
}

const QValidator& NumericInput::wholeNumber() {
  // Leaked on purpose: a QObject destroyed during static destruction may outlive the application.
  static const WholeNumberValidator* const validator = new WholeNumberValidator();
  return *validator;
}

}  // namespace orvanta
