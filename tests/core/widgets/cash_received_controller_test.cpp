/*
 * Checks how typed cash is judged against an amount due: the text gives a CashChange, and its
 * status decides whether an error, a change line or neither is shown.
 */
#include "core/widgets/cash_received_controller.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(CashReceivedController, ErrorAndChangeLineByTypedText) {
  const AppLocalizations& ar = lookupAppLocalizations(QStringLiteral("ar"));
  const AppLocalizations& en = lookupAppLocalizations(QStringLiteral("en"));
  struct Case {
    QString text;
    CashReceivedStatus status;
    // An empty optional means that no line is expected at all, which differs from an empty string.
    std::optional<QString> arabicError;
    std::optional<QString> englishError;
    std::optional<QString> change;
  };
  // Due is 1000 piastres, or 10.00: "12.5" is 1250, which leaves 250 and reads ٢٫٥٠. Empty text
  // counts as exact, Arabic digits are read like Latin ones, and a negative amount is invalid, not
  // insufficient.
  const std::vector<Case> cases{
      {"", CashReceivedStatus::exact, {}, {}, {}},
      {"12.5", CashReceivedStatus::change, {}, {}, QStringLiteral("٢٫٥٠ ج.م")},
      {"٢٠", CashReceivedStatus::change, {}, {}, QStringLiteral("١٠٫٠٠ ج.م")},
      {"10", CashReceivedStatus::exact, {}, {}, {}},
      {"9", CashReceivedStatus::insufficient, QStringLiteral("المبلغ المستلم أقل من الفاتورة"),
       QStringLiteral("The amount received is less than the bill"), {}},
      {"abc", CashReceivedStatus::invalid, QStringLiteral("اكتب مبلغاً صحيحاً"), QStringLiteral("Enter a valid amount"), {}},
      {"-1", CashReceivedStatus::invalid, QStringLiteral("اكتب مبلغاً صحيحاً"), QStringLiteral("Enter a valid amount"), {}},
  };
  for (const Case& c : cases) {
    CashReceivedController controller(Money::fromPiastres(1000));
    controller.setText(c.text);
    const CashChange change = controller.change();
    EXPECT_EQ(change.status, c.status) << c.text.toStdString();
    EXPECT_EQ(CashReceivedController::errorText(change, ar), c.arabicError) << c.text.toStdString();
    EXPECT_EQ(CashReceivedController::errorText(change, en), c.englishError) << c.text.toStdString();
    // changeText takes no localizations, so the change line has one expected value for both
    // languages.
    EXPECT_EQ(CashReceivedController::changeText(change), c.change) << c.text.toStdString();
  }
}

TEST(CashReceivedController, ExactAmountFillsTheDueAmount) {
  CashReceivedController controller(Money::fromPiastres(12550));
  controller.fillExact();
  // 12550 piastres are written with Latin digits and two decimals, and that text must read back as
  // exactly the amount due.
  EXPECT_EQ(controller.text(), QStringLiteral("125.50"));
  EXPECT_EQ(controller.change().status, CashReceivedStatus::exact);
}

}  // namespace
}  // namespace orvanta
