/*
 * Drives the money widgets as a cashier would, with key presses and clicks, and reads back the
 * texts, errors and colours they show. Child widgets are reached by object name through byKey, so
 * those names are part of what the tests depend on. Amounts are set in piastres, 100 to the pound,
 * so 1000 appears as 10.00. The split tender and refund tests also cover the exchange between a
 * widget and the controller or callbacks that hold its figures.
 */
#include "core/theme/app_colors.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/cash_received_field.h"
#include "core/widgets/money_entry.h"
#include "core/utils/money_entry_limit.h"
#include "core/widgets/numeric_text.h"
#include "core/widgets/refund_allocation_section.h"
#include "core/widgets/split_tender_editor.h"
#include "l10n/app_localizations.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace orvanta {
namespace {

using testing::saveScreenshot;
using testing::showAndSettle;

// The search covers the whole tree under root and needs the type to match as well as the name. A
// miss is recorded as a failure with its key, and null is still returned, so callers pass names
// that are known to exist.
template <class T = QWidget>
T* byKey(QWidget& root, const QString& key) {
  T* found = root.findChild<T*>(key);
  EXPECT_NE(found, nullptr) << key.toStdString();
  return found;
}

// Old content is removed by selecting it and pressing Backspace, not with setText, so the widget
// sees the same edits as from a user. On an empty field the key press changes nothing.
void type(QWidget& root, const QString& key, const QString& text) {
  QLineEdit* edit = byKey<QLineEdit>(root, key);
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  testing::typeText(edit, text);
}

// The caret's x before and after the first character of what the field shows.
std::pair<int, int> caretAroundFirst(QLineEdit* edit) {
  // The cursor rectangle is where the caret is drawn, so it reflects the visual order of the text
  // and not the order of its characters. The caret is left at position 1.
  edit->setCursorPosition(0);
  const int before = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
  edit->setCursorPosition(1);
  const int after = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
  return {before, after};
}

TEST(MoneyField, AMinusTypedInARightToLeftFormStandsLeftOfTheDigitsAtTheFieldsStart) {
  QWidget form;
  form.setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(&form);
  AppTextField* field = newMoneyField(QStringLiteral("adjust-amount"), QStringLiteral("مبلغ التسوية"), &form);
  column->addWidget(field);
  showAndSettle(&form, QSize(360, 120));
  QLineEdit* edit = byKey<QLineEdit>(form, "adjust-amount");
  testing::typeText(edit, QStringLiteral("-1"));
  ASSERT_EQ(edit->text(), QStringLiteral("-1"));
  const auto [beforeMinus, afterMinus] = caretAroundFirst(edit);
  // Position 0 lies before the minus and position 1 after it. An x that grows between them means
  // that the amount runs left to right although the form does not.
  EXPECT_LT(beforeMinus, afterMinus) << "the minus is drawn right of the digit";
  // In a right-to-left form the field starts at its right edge, so the caret has to be in the
  // right half.
  EXPECT_GT(beforeMinus, edit->width() / 2) << "the amount left the field's start";
  saveScreenshot(&form, QStringLiteral("money_field_negative"), QSize(360, 120));
}

// A keystroke that takes the amount past what totals can carry keeps what was typed beside the
// refusal (never a shortened amount a submit could take for it), and Enter submits nothing.
TEST(MoneyField, KeepsAnAmountTypedPastTheLimitWithItsRefusalAndEnterSubmitsNothing) {
  QWidget form;
  form.setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(&form);
  AppTextField* field = newMoneyField(QStringLiteral("open-balance"), QStringLiteral("رصيد الافتتاح"), &form);
  column->addWidget(field);
  // A form that clears its own error on every edit, as several do.
  QObject::connect(field, &AppTextField::textEdited, field, [field] { field->setErrorText({}); });
  int submitted = 0;
  QObject::connect(field, &AppTextField::submitted, field, [&submitted] { ++submitted; });
  showAndSettle(&form, QSize(420, 140));
  QLineEdit* edit = byKey<QLineEdit>(form, "open-balance");

  testing::typeText(edit, QStringLiteral("92233720368547758"));
  EXPECT_EQ(edit->text(), QStringLiteral("92233720368547758"));
  // The form's own handler clears the error on this same edit, so the refusal has to hold against
  // it and not be wiped by a form that knows nothing of the limit.
  EXPECT_EQ(field->errorText(), moneyEntryLimitMessage());
  EXPECT_TRUE(refusesEntry(field));
  // refusesEntry asks about one field, while firstRefusedEntry searches a form and gives null when
  // nothing in it is refused.
  EXPECT_EQ(firstRefusedEntry(&form), field);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(submitted, 0);
  saveScreenshot(&form, QStringLiteral("money_field_entry_limit"), QSize(420, 140));

  // Back within the limit, the refusal goes and Enter submits again.
  for (int i = 0; i < 8; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
  // Eight of the seventeen digits are removed, and the nine that remain make an amount below the
  // limit of 1000000000.
  EXPECT_EQ(edit->text(), QStringLiteral("922337203"));
  EXPECT_EQ(field->errorText(), QString());
  EXPECT_EQ(firstRefusedEntry(&form), nullptr);
  QTest::keyClick(edit, Qt::Key_Return);
  // The count is 1 and not 2: the Enter pressed during the refusal was dropped, not kept for
  // later.
  EXPECT_EQ(submitted, 1);

  // A paste (an insert, as paste makes it) is kept whole with the same refusal; so is an amount
  // the program sets.
  edit->clear();
  // This is one piastre above the limit, written in Arabic digits with the Arabic decimal
  // separator. The field has to read such text as an amount and leave it as entered.
  edit->insert(QStringLiteral("١٠٠٠٠٠٠٠٠٠٫٠١"));
  EXPECT_EQ(edit->text(), QStringLiteral("١٠٠٠٠٠٠٠٠٠٫٠١"));
  EXPECT_EQ(field->errorText(), moneyEntryLimitMessage());
  // The limit itself is allowed, and setting it from the program also takes the earlier refusal
  // away. The next value shows that a negative amount is measured by its size.
  field->setText(QStringLiteral("1000000000"));
  EXPECT_EQ(field->errorText(), QString());
  field->setText(QStringLiteral("-1000000000.01"));
  EXPECT_EQ(field->errorText(), moneyEntryLimitMessage());
  // A hidden field is not part of what the form submits.
  field->hide();
  EXPECT_EQ(firstRefusedEntry(&form), nullptr);

  struct Case {
    QString text;
    bool refused;
  };
  // Exactly 1000000000 passes with either sign, and one piastre more is refused. The long run of
  // nines does not fit in 64 bits and must be refused, not wrapped to a small number. Text that is
  // no amount, or an unfinished one like "8.", is not over the limit; this check judges size only.
  for (const Case& c : {Case{"1000000000", false}, Case{"-1000000000.00", false}, Case{"1000000000.01", true},
                        Case{"١٠٠٠٠٠٠٠٠٠٠", true}, Case{"99999999999999999999999", true}, Case{"abc", false},
                        Case{"8.", false}}) {
    EXPECT_EQ(exceedsEntryLimit(c.text), c.refused) << c.text.toStdString();
  }
}

TEST(CashReceivedField, ShowsErrorsAndTheChangeLineAsTyped) {
  struct Case {
    QString text;
    QString error;
    QString change;  // empty: no change line
  };
  // The due is 1000 piastres, or 10.00. Typing 12.5 leaves 2.50 as change, and 9 is reported as
  // too little. Letters and a negative amount share one error, while an empty field shows neither
  // an error nor a change line.
  for (const Case& c : {Case{"", "", ""}, Case{"12.5", "", "٢٫٥٠ ج.م"}, Case{"9", "المبلغ المستلم أقل من الفاتورة", ""},
                        Case{"abc", "اكتب مبلغاً صحيحاً", ""}, Case{"-1", "اكتب مبلغاً صحيحاً", ""}}) {
    // A new field for each case keeps the text and error of one from reaching the next.
    CashReceivedField field;
    field.setDue(Money::fromPiastres(1000));
    showAndSettle(&field, QSize(420, 120));
    if (!c.text.isEmpty()) testing::typeText(byKey<QLineEdit>(field, "cash-received-input"), c.text);
    EXPECT_EQ(field.errorText(), c.error) << c.text.toStdString();
    EXPECT_EQ(field.showsChangeLine(), !c.change.isEmpty()) << c.text.toStdString();
    if (!c.change.isEmpty()) {
      EXPECT_EQ(byKey<AppText>(field, "cash-change-value")->text(), c.change);
    }
  }
}

TEST(CashReceivedField, ExactAmountButtonFillsTheDue) {
  CashReceivedField field;
  field.setDue(Money::fromPiastres(1000));
  std::vector<QString> edits;
  QObject::connect(&field, &CashReceivedField::edited, [&](const QString& t) { edits.push_back(t); });
  showAndSettle(&field, QSize(420, 120));
  // The button reports through the same signal as typing, so a listener needs no separate handling
  // for it. Comparing the whole list below also proves that the signal came exactly once.
  QTest::mouseClick(field.exactButton(), Qt::LeftButton);
  EXPECT_EQ(field.text(), QStringLiteral("10.00"));
  EXPECT_EQ(field.change().status, CashReceivedStatus::exact);
  EXPECT_EQ(edits, std::vector<QString>{QStringLiteral("10.00")});
}

TEST(CashReceivedField, EnglishCatalogueSwitchesTheTextsButNotTheCurrency) {
  QWidget host;
  // The catalogue is set on the host before the field is created as its child, so the field's
  // texts can come from it from the start.
  LocalizationScope::set(&host, &lookupAppLocalizations(QStringLiteral("en")));
  auto* field = new CashReceivedField(&host);
  field->setDue(Money::fromPiastres(1000));
  testing::typeText(field->input()->lineEdit(), QStringLiteral("9"));
  EXPECT_EQ(field->errorText(), QStringLiteral("The amount received is less than the bill"));
  EXPECT_EQ(field->exactButton()->text(), QStringLiteral("Exact amount"));
  EXPECT_EQ(field->input()->labelText(), QStringLiteral("Amount received"));
}

TEST(NumericTexts, MoneyAndDateForms) {
  AppMoneyText money(Money::fromPiastres(123456789));
  EXPECT_EQ(money.text(), QStringLiteral("١٬٢٣٤٬٥٦٧٫٨٩ ج.م"));
  EXPECT_TRUE(money.style().tabularFigures);
  // The currency suffix is drawn at 85 percent of the amount's size: 16 gives 13.6.
  EXPECT_DOUBLE_EQ(money.suffixStyle().size, 16 * 0.85);
  const DateTime at = DateTime::local(2026, 3, 7, 13, 5);
  // Without the third argument the time uses the 24-hour form, so 13:05 stays as it is. With true
  // it becomes 01:05 followed by the afternoon mark.
  AppDateText time24(at, AppDateKind::time);
  EXPECT_EQ(time24.text(), QStringLiteral("١٣:٠٥"));
  EXPECT_FALSE(time24.isRightToLeftText());
  AppDateText time12(at, AppDateKind::time, true);
  EXPECT_EQ(time12.text(), QStringLiteral("٠١:٠٥ م"));
  EXPECT_EQ(time12.textDirection(), AppText::Direction::inherit);
  AppDateText date(at, AppDateKind::date);
  EXPECT_EQ(date.text(), QStringLiteral("٢٠٢٦/٠٣/٠٧"));
  AppNumberText count(QStringLiteral("١٬٢٠٠"));
  EXPECT_EQ(count.textDirection(), AppText::Direction::leftToRight);
}

// Short of room an amount is drawn smaller, never cut through its digits; past the smallest
// size it is cut and its whole reading is its tooltip.
TEST(NumericTexts, AnAmountShortOfRoomShrinksBeforeItIsCut) {
  AppMoneyText money(Money::fromPiastres(-123456789012));
  // The full width comes from the size hint, and the later widths are fractions of it, so the test
  // does not depend on the font in use.
  const int natural = money.sizeHint().width();
  showAndSettle(&money, QSize(natural, 30));
  EXPECT_DOUBLE_EQ(money.fitScale(), 1.0);
  EXPECT_TRUE(money.toolTip().isEmpty());
  // Three quarters of the width has to be reachable by shrinking alone, and a third must not be.
  // Both rest on kSmallestScale lying between them, so a change to that constant may call for
  // other fractions.
  money.resize(natural * 3 / 4, 30);
  QTRY_VERIFY(money.fitScale() < 1.0);
  EXPECT_GE(money.fitScale(), AppMoneyText::kSmallestScale);
  EXPECT_TRUE(money.toolTip().isEmpty());
  money.resize(natural / 3, 30);
  QTRY_COMPARE(money.toolTip(), money.text());
  // A label that lets mouse events pass through would never show its tooltip, so a cut amount has
  // to receive them.
  EXPECT_FALSE(money.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(SplitTenderEditor, TypingUpdatesTheRemainingAndTheMessage) {
  // The editor is given a pointer to the controller, so the controller is declared first and
  // destroyed last.
  SplitTenderController controller;
  SplitTenderEditor editor(&controller, 1000);
  showAndSettle(&editor, QSize(520, 400));
  // The label is looked up once and read after each edit, so the editor has to update it in place.
  auto* remaining = byKey<AppText>(editor, "split-remaining");
  EXPECT_EQ(remaining->text(), QStringLiteral("10.00 ج.م"));
  EXPECT_EQ(byKey<AppText>(editor, "split-message")->text(), QStringLiteral("أدخل مبلغاً أكبر من صفر لكل جزء"));

  QLineEdit* first = byKey<QLineEdit>(editor, "split-amount-0");
  type(editor, "split-amount-0", QStringLiteral("7"));
  EXPECT_EQ(byKey<QLineEdit>(editor, "split-amount-0"), first);  // not rebuilt under the cashier's typing
  type(editor, "split-amount-1", QStringLiteral("5"));
  // The parts are 7 and 5 against a due of 10.00, which leaves -2.00, and an overshoot is shown in
  // the danger colour.
  EXPECT_EQ(remaining->text(), QStringLiteral("-2.00 ج.م"));
  EXPECT_EQ(remaining->style().color, AppColors::danger);

  // Filling a row gives it what the other rows leave: 10.00 less 7.00 is 3.00, whatever the row
  // held before.
  QTest::mouseClick(byKey<AppButton>(editor, "split-fill-1"), Qt::LeftButton);
  EXPECT_EQ(byKey<QLineEdit>(editor, "split-amount-1")->text(), QStringLiteral("3.00"));
  EXPECT_EQ(remaining->text(), QStringLiteral("0.00 ج.م"));
  EXPECT_EQ(remaining->style().color, AppColors::success);
  EXPECT_FALSE(byKey<AppText>(editor, "split-message")->isVisible());

  // The cash row shows its received field; short cash is reported.
  auto* received = editor.findChild<CashReceivedField*>(QStringLiteral("split-received-0"));
  ASSERT_NE(received, nullptr);
  EXPECT_TRUE(received->isVisible());
  testing::typeText(received->input()->lineEdit(), QStringLiteral("5"));
  // The split itself still adds up. The message is about the notes handed over: 5 received does
  // not cover the cash part of 7.
  EXPECT_EQ(byKey<AppText>(editor, "split-message")->text(), QStringLiteral("المبلغ المستلم أقل من الجزء النقدي"));
  saveScreenshot(&editor, QStringLiteral("split_tender_editor"), QSize(520, 460));
}

TEST(SplitTenderEditor, ChipsAddAndRemoveRows) {
  SplitTenderController controller;
  SplitTenderEditor editor(&controller, 1000);
  showAndSettle(&editor, QSize(520, 400));
  // Cash is already used by the first row, so the second cannot choose it as well.
  EXPECT_FALSE(byKey<AppChoiceChip>(editor, "split-method-1-cash")->isEnabled());
  // The editor starts with two rows, the fewest a split can have, so removing is not offered until
  // a third is added.
  EXPECT_FALSE(byKey<QWidget>(editor, "split-remove-0")->isVisible());
  QTest::mouseClick(byKey<AppButton>(editor, "split-add-row"), Qt::LeftButton);
  EXPECT_TRUE(byKey<AppChoiceChip>(editor, "split-method-2-eWallet")->isSelected());
  // Three rows are the most, so the add button switches off as soon as the third appears.
  EXPECT_FALSE(byKey<AppButton>(editor, "split-add-row")->isEnabled());
  EXPECT_TRUE(byKey<QWidget>(editor, "split-remove-0")->isVisible());
  QTest::mouseClick(byKey<AppChoiceChip>(editor, "split-method-0-card"), Qt::LeftButton);
  // Moving the first row from cash to card frees cash at once for the other rows.
  EXPECT_TRUE(byKey<AppChoiceChip>(editor, "split-method-2-cash")->isEnabled());
  QTest::mouseClick(byKey<QAbstractButton>(editor, "split-remove-2"), Qt::LeftButton);
  EXPECT_EQ(controller.rowCount(), 2);
  editor.setEditorEnabled(false);
  EXPECT_FALSE(byKey<QLineEdit>(editor, "split-amount-0")->isEnabled());
}

TEST(RefundAllocationSection, ShowsFiguresAndReportsEdits) {
  std::vector<std::pair<int64_t, int64_t>> edits;
  int resets = 0;
  // The parts list what was paid and what was already refunded: 500 paid less 200 refunded leaves
  // 300 on the card. The allocation of 700 and 300 uses up the 1000 being refunded, so nothing is
  // left over.
  RefundAllocationSection::Configuration config{
      {{0, "cash", 700, 0}, {1, "card", 500, 200}}, {{0, 700}, {1, 300}}, 1000, std::nullopt, true};
  RefundAllocationSection section(config, [&](int64_t o, int64_t a) { edits.emplace_back(o, a); }, [&] { ++resets; });
  showAndSettle(&section, QSize(520, 360));
  EXPECT_EQ(byKey<QLineEdit>(section, "refund-part-0")->text(), QStringLiteral("7.00"));
  EXPECT_EQ(byKey<QLineEdit>(section, "refund-part-1")->text(), QStringLiteral("3.00"));
  EXPECT_EQ(byKey<AppText>(section, "refund-part-figures-1")->text(),
            QStringLiteral("المدفوع ٥٫٠٠ ج.م · المسترد ٢٫٠٠ ج.م · المتبقي ٣٫٠٠ ج.م"));
  auto* left = byKey<AppText>(section, "refund-allocation-left");
  EXPECT_EQ(left->text(), QStringLiteral("0.00 ج.م"));
  EXPECT_EQ(left->style().color, AppColors::success);
  saveScreenshot(&section, QStringLiteral("refund_allocation_section"), QSize(520, 360));

  type(section, "refund-part-1", QStringLiteral("abc"));
  // Text that cannot be read as an amount is reported as -1, which sets it apart from a real zero.
  EXPECT_EQ(edits.back(), (std::pair<int64_t, int64_t>{1, -1}));
  config.allocation = {{0, 700}, {1, -1}};
  config.error = QStringLiteral("مبلغ الاسترداد لا يمكن أن يكون سالباً");
  section.setConfiguration(config);
  // The configuration now carries -1 for this part, yet the field keeps the typed text, so the
  // user can correct it and the number is not written over it.
  EXPECT_EQ(byKey<QLineEdit>(section, "refund-part-1")->text(), QStringLiteral("abc"));
  EXPECT_EQ(byKey<AppText>(section, "refund-allocation-error")->text(), *config.error);

  QTest::mouseClick(byKey<AppButton>(section, "refund-allocation-reset"), Qt::LeftButton);
  // Pressing reset only calls the callback. The fields change when the owner passes in a new
  // configuration, as the test does next.
  EXPECT_EQ(resets, 1);
  config.allocation = {{0, 1000}, {1, 0}};
  config.error.reset();
  section.setConfiguration(config);
  EXPECT_EQ(byKey<QLineEdit>(section, "refund-part-0")->text(), QStringLiteral("10.00"));
  // A part given 0 is shown as an empty field, and this time the typed letters are replaced
  // because the allocation holds a usable value again.
  EXPECT_EQ(byKey<QLineEdit>(section, "refund-part-1")->text(), QString());
  EXPECT_FALSE(byKey<AppText>(section, "refund-allocation-error")->isVisible());
}

TEST(RefundAllocationSection, BoundToItsControllerKeepsTheRulesInOnePlace) {
  RefundAllocationController controller({{0, "cash", 300, 0}, {1, "card", 700, 0}}, 500);
  // The section is given a pointer to the controller, and being declared after it is destroyed
  // before it.
  std::unique_ptr<RefundAllocationSection> section(RefundAllocationSection::bind(&controller));
  showAndSettle(section.get(), QSize(520, 360));
  // The refund of 500 is spread in proportion to what was paid: 300 out of 1000 takes 150, shown
  // as 1.50.
  EXPECT_EQ(byKey<QLineEdit>(*section, "refund-part-0")->text(), QStringLiteral("1.50"));
  type(*section, "refund-part-0", QStringLiteral("4"));
  EXPECT_EQ(byKey<AppText>(*section, "refund-allocation-error")->text(),
            QStringLiteral("مبلغ الاسترداد يتجاوز المتبقي في جزء الدفع"));
  // 4 means 400 piastres against the 300 that remain, so the controller refuses it. The text is
  // not reformatted to 4.00 or lowered to the maximum under the user's hands.
  EXPECT_EQ(byKey<QLineEdit>(*section, "refund-part-0")->text(), QStringLiteral("4"));
}

}  // namespace
}  // namespace orvanta
