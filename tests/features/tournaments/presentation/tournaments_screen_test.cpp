/*
 * Drives the tournaments screen and its dialogs through their widgets, then checks the cubit's
 * state, the visible texts and the rows written. The screen tests share one window and one
 * `screen` pointer; tournaments are prepared through the fixture's repository, and showScreen
 * builds the screen and waits for its load. Saving runs asynchronously, so after a submit a test
 * waits until the dialog is gone and settles before it reads state. The form checks and payment
 * labels are tested apart, as plain function calls without a window.
 */
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_header.h"
#include "features/tournaments/presentation/cubit/tournaments_cubit.h"
#include "features/tournaments/presentation/screens/tournaments_screen.h"
#include "features/tournaments/presentation/widgets/tournament_dialogs.h"
#include "features/tournaments/presentation/widgets/tournament_payment.h"
#include "l10n/app_localizations.h"

#include "features/reservations/presentation/reservations_screen_fixture.h"
#include "features/tournaments/tournament_fixture.h"
#include "support/dialog_screenshot.h"
#include "support/screenshot.h"
#include "support/settled.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace orvanta {
namespace {

using testing::saveScreenshot;

// Hosts the screen in one top-level window that outlives it. showScreen has to run before settle,
// resizeTo or subtitle, because all three go through `screen`.
class TournamentsScreenTest : public testing::TournamentFixture {
 protected:
  void SetUp() override {
    // Goes first because it creates the `tournaments` repository that showScreen hands to the
    // cubit.
    TournamentFixture::SetUp();
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(1366, 768);
    // The window is already visible when a screen is added to it, and Qt does not show a child
    // added later by itself; that is why showScreen calls show() on the screen.
    window.show();
  }

  void TearDown() override {
    // Closed before the base teardown, so that no dialog is still open while the fixture beneath
    // it is taken apart.
    testing::closeOpenDialogs();
    TournamentFixture::TearDown();
  }

  // The screen at `width` for the signed-in `userId` (the employee unless given), after its load.
  TournamentsScreen* showScreen(int width = 1366, std::optional<QString> userId = std::nullopt, UserRole role = UserRole::employee) {
    // Sized before the screen is built, because the screen copies its geometry from window.rect()
    // a few lines down.
    window.resize(width, 768);
    User user;
    user.id = userId.value_or(employee);
    user.role = role;
    // Overwrites the pointer without deleting an earlier screen. A test that shows a second one
    // deletes the first itself, as the refund test does.
    screen = new TournamentsScreen(std::make_shared<TournamentsCubit>(tournaments), user, nullptr, &window);
    screen->setGeometry(window.rect());
    screen->show();
    settle();
    return screen;
  }

  // Waits until the cubit is neither loading nor submitting. A timeout is recorded with EXPECT, so
  // the test still runs on to its own checks.
  void settle() {
    EXPECT_TRUE(testing::waitUntilDrawn(&window, [&] {
      const TournamentsState& s = screen->cubit().state();
      return !s.isLoading && !s.isSubmitting;
    }));
  }

  // Resizes window and screen alike, since the screen's geometry was only copied from the window
  // and does not follow it.
  void resizeTo(int width) {
    window.resize(width, 768);
    screen->resize(width, 768);
    // Lets pending resize and layout events run first; the cubit's busy flags say nothing about
    // whether the new width has been applied.
    QCoreApplication::processEvents();
    settle();
  }

  // Searches only among shown widgets under the window, so a null result is how tests prove that
  // something is not on screen. The type can be left out where only presence or a property
  // matters.
  template <class W = QWidget>
  W* find(const QString& key) {
    return testing::findShown<W>(window, key);
  }

  QString subtitle() { return screen->header()->findChild<AppText*>(QStringLiteral("page-header-subtitle"))->text(); }

  // Returns void because ASSERT_NE needs that. A missing field ends this helper only, and the
  // calling test goes on.
  static void setField(AppDialog* dialog, const QString& key, const QString& text) {
    auto* field = testing::textFieldOf(dialog, key);
    ASSERT_NE(field, nullptr) << key.toStdString();
    field->setText(text);
  }
  // Gives the message the field shows at this moment, so it is read after a submit has run the
  // checks.
  static QString errorOf(AppDialog* dialog, const QString& key) {
    return testing::textFieldOf(dialog, key)->errorText();
  }

  QWidget window;
  // Null until showScreen runs, and dangling between `delete screen` and the next showScreen.
  TournamentsScreen* screen = nullptr;
};

// nullopt stands for accepted input. The rows sit on the edges: 2 and 64 players pass while 1 and
// 65 fail, and a phone of 6 or 16 digits fails while seven digits with signs among them pass.
// Arabic-Indic digits are taken like ASCII ones.
TEST(TournamentFormTest, TheFieldChecksGiveTheirMessages) {
  using namespace tournament_form;
  const QString two = QStringLiteral("اكتب ٢ حروف على الأقل");
  // Both sides are optional, so "no error" is compared as nullopt and not as an empty message.
  struct Case {
    std::optional<QString> got, expected;
  };
  // Starts at -1 so that the 0 found after the table proves that the empty-fee row wrote it.
  int64_t fee = -1;
  // The checks run while this array is being built, so `fee` is already written before the loop
  // starts. Surrounding spaces do not count: two spaces read as an empty name, and one letter
  // between spaces is still one letter short of two.
  const Case cases[] = {
      {requiredTextError(QStringLiteral("  "), QStringLiteral("اكتب اسم البطولة")), QStringLiteral("اكتب اسم البطولة")},
      {requiredTextError(QStringLiteral(" ب "), QStringLiteral("x")), two},
      {requiredTextError(QStringLiteral("بب"), QStringLiteral("x")), std::nullopt},
      {maxPlayersError(QStringLiteral("")), QStringLiteral("اكتب عدد اللاعبين")},
      {maxPlayersError(QStringLiteral("1")), QStringLiteral("عدد اللاعبين من 2 إلى 64")},
      {maxPlayersError(QStringLiteral("65")), QStringLiteral("عدد اللاعبين من 2 إلى 64")},
      {maxPlayersError(QStringLiteral("2")), std::nullopt},
      {maxPlayersError(QStringLiteral("64")), std::nullopt},
      {maxPlayersError(QStringLiteral("٨")), std::nullopt},
      {entryFeeError(QStringLiteral("abc")), QStringLiteral("اكتب مبلغ صحيح")},
      {entryFeeError(QStringLiteral("-5")), QStringLiteral("المبلغ لا يمكن يكون بالسالب")},
      {entryFeeError(QStringLiteral(""), &fee), std::nullopt},
      {phoneError(QStringLiteral("123456")), QStringLiteral("رقم الهاتف غير صحيح")},
      {phoneError(QStringLiteral("1234567890123456")), QStringLiteral("رقم الهاتف غير صحيح")},
      {phoneError(QStringLiteral("+12-345-67")), std::nullopt},
      {phoneError(QStringLiteral("٠١٢٣٤٥٦٧")), std::nullopt},
      {phoneError(QString()), std::nullopt},
      {seedError(QStringLiteral("0"), 8), QStringLiteral("الترتيب من ١ إلى ٨")},
      {seedError(QStringLiteral("9"), 8), QStringLiteral("الترتيب من ١ إلى ٨")},
      {seedError(QStringLiteral(""), 8), std::nullopt},
      {seedError(QStringLiteral("٨"), 8), std::nullopt},
      {scoreError(QStringLiteral("")), QStringLiteral("اكتب النتيجة")},
      {scoreError(QStringLiteral("0")), std::nullopt},
  };
  // The printed index leads back to the failing row.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].expected) << i;
  EXPECT_EQ(fee, 0);
  // The parsed fee is in piastres, and a third decimal is rounded: 12.345 becomes 1235, while
  // 12.344 becomes 1234.
  EXPECT_EQ(entryFeeError(QStringLiteral("12.345"), &fee), std::nullopt);
  EXPECT_EQ(fee, 1235);
  EXPECT_EQ(entryFeeError(QStringLiteral("12.344"), &fee), std::nullopt);
  EXPECT_EQ(fee, 1234);
  // Without localizations the label falls back to Arabic; with the English ones, the same stored
  // key "card" reads "Card".
  EXPECT_EQ(tournamentPaymentLabel(nullptr, QStringLiteral("cash")), QStringLiteral("نقداً"));
  EXPECT_EQ(tournamentPaymentLabel(nullptr, QStringLiteral("card")), QStringLiteral("بطاقة"));
  EXPECT_EQ(tournamentPaymentLabel(nullptr, QStringLiteral("ewallet")), QStringLiteral("محفظة إلكترونية"));
  EXPECT_EQ(tournamentPaymentLabel(&lookupAppLocalizations(QStringLiteral("en")), QStringLiteral("card")),
            QStringLiteral("Card"));
}

// Goes from the empty screen to a stored tournament, with a refused name and a refused prize on
// the way. Each refusal leaves the dialog open, so the same one is corrected and submitted again.
TEST_F(TournamentsScreenTest, WithoutTournamentsItInvitesToCreateOneAndTheDialogCreatesAFreeOne) {
  showScreen();
  EXPECT_EQ(subtitle(), QStringLiteral("٠ بطولة · ٠ نشطة"));
  auto* empty = find<EmptyState>(QStringLiteral("tournaments-empty"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->titleText()->text(), QStringLiteral("ابدأ بأول بطولة"));
  saveScreenshot(&window, "tournaments_empty");

  // The call returns while the dialog is still open, which lets the test fill it in. Game and
  // player count come prefilled, so neither is typed here.
  TournamentDialog* dialog = screen->openNewTournament();
  EXPECT_EQ(testing::textFieldOf(dialog, QStringLiteral("tournament-game"))->text(), QStringLiteral("FIFA"));
  EXPECT_EQ(testing::textFieldOf(dialog, QStringLiteral("tournament-max-players"))->text(), QStringLiteral("8"));
  // The count takes whole numbers and opens the number keyboard; the fee the decimal one.
  EXPECT_EQ(testing::textFieldOf(dialog, QStringLiteral("tournament-max-players"))->lineEdit()->inputMethodHints(),
            Qt::ImhDigitsOnly);
  EXPECT_EQ(testing::textFieldOf(dialog, QStringLiteral("tournament-entry-fee"))->lineEdit()->inputMethodHints(),
            Qt::ImhFormattedNumbersOnly);
  // One letter, one short of the minimum of two.
  setField(dialog, QStringLiteral("tournament-name"), QStringLiteral("ك"));
  dialog->submit();
  EXPECT_EQ(errorOf(dialog, QStringLiteral("tournament-name")), QStringLiteral("اكتب ٢ حروف على الأقل"));
  setField(dialog, QStringLiteral("tournament-name"), QStringLiteral("كأس الصالة"));
  // A prize that reads two ways is stopped under its field, before anything is written.
  setField(dialog, QStringLiteral("tournament-prize"), QStringLiteral("1.250,75 جنيه"));
  dialog->submit();
  EXPECT_EQ(errorOf(dialog, QStringLiteral("tournament-prize")), QStringLiteral("مبلغ الجائزة غير صالح"));
  // The list is still empty after two submits, so neither refusal created a tournament.
  EXPECT_TRUE(screen->cubit().state().tournaments.empty());
  // A prize of spaces only counts as no prize: it passes the check and is read back as nullopt
  // below.
  setField(dialog, QStringLiteral("tournament-prize"), QStringLiteral("  "));
  testing::saveDialogScreenshot(dialog, QStringLiteral("tournament_new_dialog"));
  // The QPointer turns null when the dialog is destroyed, which is how the test notices that it
  // closed. The raw pointer must not be used after that.
  QPointer<TournamentDialog> open(dialog);
  dialog->submit();
  // Waits for both signs, the closed dialog and the reloaded list, as the checks below read the
  // new entry.
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return open.isNull() && screen->cubit().state().tournaments.size() == 1; }));
  settle();
  const TournamentModel& t = screen->cubit().state().tournaments.front();
  // The fee field was never filled in, and an empty fee is stored as 0.
  EXPECT_EQ(t.entryFee, 0);
  EXPECT_EQ(t.prize, std::nullopt);
  EXPECT_EQ(find<AppText>(QStringLiteral("tournament-prize-text"))->text(), QStringLiteral("بدون جائزة"));
  // A free tournament shows no fee text at all, rather than a zero amount.
  EXPECT_EQ(find(QStringLiteral("tournament-entry-fee-text")), nullptr);
  auto* bracket = find<AppButton>(QStringLiteral("tournament-bracket"));
  EXPECT_EQ(bracket->text(), QStringLiteral("إنشاء الشجرة"));
  // Nobody has registered yet, so there is nothing to build a bracket from.
  EXPECT_FALSE(bracket->isEnabled());
  EXPECT_EQ(MessageBar::current(&window)->text(), QStringLiteral("تم إنشاء البطولة"));
}

// Five players fill a bracket of eight places, which gives three byes and one first-round match
// that is really played. The expected counts below follow from that.
TEST_F(TournamentsScreenTest, TheBracketShowsItsRoundsByeAndResultButtonsAndAFullTournamentRefusesPlayers) {
  // Two tournaments exist so that the selection check means something: the screen picks the one
  // created first.
  const TournamentModel t = newTournament(5, 0, QStringLiteral("10,000,000 جنيه"), QStringLiteral("بطولة الجمعة"));
  newTournament(8, 2500, std::nullopt, QStringLiteral("بطولة السبت"));
  fill(t.id, 5);
  // Built through the repository before the screen exists, so the bracket comes in with the
  // screen's own load.
  ok(tournaments->generateBracket(t.id));
  showScreen();
  // Waits for the matches themselves, since an idle cubit does not prove that they have arrived.
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return !screen->cubit().state().matches.empty(); }));
  const TournamentsState& s = screen->cubit().state();
  ASSERT_EQ(s.selectedTournament()->id, t.id);
  EXPECT_TRUE(find(QStringLiteral("tournament-row-") + t.id)->property("selected").toBool());
  EXPECT_EQ(find<AppText>(QStringLiteral("tournament-capacity-note"))->text(), QStringLiteral("اكتمل عدد اللاعبين في البطولة"));
  // All five places are taken, so registering is disabled and the note gives the reason.
  EXPECT_FALSE(find<AppButton>(QStringLiteral("tournament-register"))->isEnabled());
  EXPECT_EQ(find<AppButton>(QStringLiteral("tournament-bracket"))->text(), QStringLiteral("إعادة الشجرة"));
  // Five players: three rounds.
  EXPECT_EQ(screen->roundLabel(1), QStringLiteral("الدور ١"));
  EXPECT_EQ(screen->roundLabel(2), QStringLiteral("نصف النهائي"));
  EXPECT_EQ(screen->roundLabel(3), QStringLiteral("النهائي"));
  int byes = 0, buttons = 0;
  for (const TournamentMatchModel& m : s.matches) {
    auto* tile = find(QStringLiteral("match-") + m.id);
    ASSERT_NE(tile, nullptr);
    const bool hasButton = tile->findChild<AppButton*>(QStringLiteral("match-result-") + m.id) != nullptr;
    // A bye is a first-round match without a second player. Its empty slot reads as waiting, yet
    // it already names a winner and offers no result button.
    if (m.roundNumber == 1 && !m.playerTwoParticipantId) {
      ++byes;
      EXPECT_FALSE(hasButton);
      EXPECT_EQ(tile->findChild<AppText*>(QStringLiteral("match-slot-two"))->text(), QStringLiteral("قيد الانتظار"));
      EXPECT_TRUE(tile->findChild<AppText*>(QStringLiteral("match-winner"))->text().startsWith(QStringLiteral("الفائز: ")));
    }
    buttons += hasButton ? 1 : 0;
    // With three rounds, round 3 is the final, the one match whose result pays the prize.
    EXPECT_EQ(screen->paysPrize(m), m.roundNumber == 3);
  }
  // Eight places less five players leaves three.
  EXPECT_EQ(byes, 3);
  EXPECT_EQ(buttons, 2);  // the one played first-round match, and the semi-final the byes filled
  // Only the final asks for the prize's payout.
  ScoreDialog* firstRound = screen->openResult(s.matches.front());
  EXPECT_EQ(firstRound->payoutPicker(), nullptr);
  EXPECT_EQ(firstRound->findChild<AppText*>(QStringLiteral("score-prize-amount")), nullptr);
  // With no payout to choose, saving is possible as soon as the dialog opens, unlike in the prize
  // final.
  EXPECT_TRUE(firstRound->saveButton()->isEnabled());
  // Closed without saving, so the captures below show the bracket unplayed and uncovered.
  firstRound->dismiss();
  saveScreenshot(&window, "tournaments_bracket_1366");
  resizeTo(1000);
  EXPECT_EQ(screen->arrangement(), 1);
  saveScreenshot(&window, "tournaments_bracket_1000");
  resizeTo(700);
  EXPECT_EQ(screen->arrangement(), 0);
  saveScreenshot(&window, "tournaments_bracket_700");
  // Checks both sides of each width limit: 759 gives step 0, 760 and 1199 give step 1, and 1200
  // gives step 2.
  for (const auto& [width, step] : {std::pair{759, 0}, {760, 1}, {1199, 1}, {1200, 2}}) {
    resizeTo(width);
    EXPECT_EQ(screen->arrangement(), step) << width;
  }
}

// With two players the only match is also the final, so its result dialog asks for the payout at
// once.
TEST_F(TournamentsScreenTest, ThePrizeFinalShowsWhatThePrizeTextPaysBeforeSaving) {
  const TournamentModel t = newTournament(2, 0, QStringLiteral("1,250.75 جنيه"));
  fill(t.id, 2);
  ok(tournaments->generateBracket(t.id));
  showScreen();
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return screen->cubit().state().matches.size() == 1; }));
  // Copied, not referenced, because saving the result replaces the state's matches and the winner
  // is compared with this copy afterwards.
  const TournamentMatchModel final = screen->cubit().state().matches.front();
  ScoreDialog* dialog = screen->openResult(final);
  auto* amount = dialog->findChild<AppText*>(QStringLiteral("score-prize-amount"));
  ASSERT_NE(amount, nullptr);
  // The amount comes from the free prize text: 1,250.75 is 1250 × 100 + 75 = 125075 piastres.
  EXPECT_TRUE(amount->text().contains(formatMoney(Money::fromPiastres(125075)))) << amount->text().toStdString();
  // Saving starts out disabled here; it is enabled once the scores and a payout method are in.
  EXPECT_FALSE(dialog->saveButton()->isEnabled());
  testing::saveDialogScreenshot(dialog, QStringLiteral("tournament_score_prize_final"));
  // A draw is stopped in the dialog.
  setField(dialog, QStringLiteral("score-one"), QStringLiteral("2"));
  setField(dialog, QStringLiteral("score-two"), QStringLiteral("2"));
  dialog->payoutPicker()->choose(PaymentMethodKind::card);
  // The button is enabled even at 2:2, so the draw is caught by submit and not by the button's
  // state.
  ASSERT_TRUE(dialog->saveButton()->isEnabled());
  dialog->submit();
  // The message appears in the dialog's own bar and the dialog stays open, so the scores can be
  // corrected in place.
  EXPECT_EQ(MessageBar::current(dialog)->text(), QStringLiteral("لازم يكون فيه فائز في مباراة خروج المغلوب"));
  EXPECT_EQ(MessageBar::current(dialog)->kind(), MessageKind::failure);
  EXPECT_TRUE(dialog->isVisible());
  setField(dialog, QStringLiteral("score-one"), QStringLiteral("0"));
  setField(dialog, QStringLiteral("score-two"), QStringLiteral("3"));
  QPointer<ScoreDialog> open(dialog);
  dialog->submit();
  // Waits for the match to be completed in the state too, because the winner is read from there.
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return open.isNull() && screen->cubit().state().matches.front().status == "completed"; }));
  settle();
  EXPECT_EQ(screen->cubit().state().matches.front().winnerParticipantId, final.playerTwoParticipantId);
  // Saving the result also books the prize as one expense, with the amount the dialog showed and
  // the method chosen in it.
  const auto expenses = moneyRows("expense");
  ASSERT_EQ(expenses.size(), 1u);
  EXPECT_EQ(expenses.front().amount, 125075);
  EXPECT_EQ(expenses.front().paymentMethod, QStringLiteral("card"));
}

// Submits twice with no wait in between, so the second press falls on a dialog whose first save
// has not been awaited.
TEST_F(TournamentsScreenTest, ARepeatedPressOnCreateWritesOneTournament) {
  showScreen();
  TournamentDialog* dialog = screen->openNewTournament();
  setField(dialog, QStringLiteral("tournament-name"), QStringLiteral("كأس الصالة"));
  QPointer<TournamentDialog> open(dialog);
  dialog->submit();
  dialog->submit();
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return open.isNull(); }));
  settle();
  // Counts the table as well as the state, so a duplicate row would show even if the list did not
  // hold it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM tournaments"), 1);
  EXPECT_EQ(screen->cubit().state().tournaments.size(), 1u);
}

// A fee of 2500 piastres makes the payment method compulsory, so the register button stays
// disabled until one is picked.
TEST_F(TournamentsScreenTest, APaidRegistrationWaitsForItsMethodAndARepeatedPressChargesOnce) {
  const TournamentModel t = newTournament(8, 2500);
  showScreen();
  ParticipantDialog* dialog = screen->openRegister();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->registerButton()->isEnabled());
  setField(dialog, QStringLiteral("participant-name"), QStringLiteral("أحمد"));
  setField(dialog, QStringLiteral("participant-seed"), QStringLiteral("9"));
  // Picked before the submit so that the seed is the only thing left to refuse.
  dialog->paymentPicker()->choose(PaymentMethodKind::cash);
  // The seed is checked against the tournament's size before anything is sent.
  dialog->submit();
  EXPECT_EQ(errorOf(dialog, QStringLiteral("participant-seed")), QStringLiteral("الترتيب من ١ إلى ٨"));
  // An empty seed is allowed, so clearing the field removes the error.
  setField(dialog, QStringLiteral("participant-seed"), QString());
  dialog->paymentPicker()->choose(PaymentMethodKind::card);
  // Read while the dialog is alive, because it is needed after the dialog has gone.
  const QString requestId = dialog->requestId();
  testing::saveDialogScreenshot(dialog, QStringLiteral("tournament_register_dialog"));
  QPointer<ParticipantDialog> open(dialog);
  dialog->submit();
  dialog->submit();
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return open.isNull(); }));
  settle();
  // One charge is proven three ways: one participant, one sale row, and one transaction under the
  // key made from the dialog's request id.
  EXPECT_EQ(screen->cubit().state().participants.size(), 1u);
  EXPECT_EQ(moneyRows("sale").size(), 1u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE idempotency_key = ?",
                  {QStringLiteral("tournament-entry:") + requestId}),
            1);
}

TEST_F(TournamentsScreenTest, TheRefundIsOfferedToTheRightHolderAndSaysWhereTheMoneyGoes) {
  const TournamentModel t = newTournament(8, 2500);
  const TournamentParticipantModel p = join(t.id, QStringLiteral("منى"));  // paid by card
  showScreen();
  EXPECT_EQ(find(QStringLiteral("participant-refund-") + p.id), nullptr);  // the employee lacks the right
  // Deleted before the next screen is shown; otherwise both would sit in the same window and find
  // could return a widget of the old one.
  delete screen;
  showScreen(1366, admin, UserRole::admin);
  // The participants may arrive after the screen is idle, so the wait is for the button itself.
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return find(QStringLiteral("participant-refund-") + p.id); }));
  TournamentRefundDialog* dialog = screen->openRefund(p.id);
  ASSERT_NE(dialog, nullptr);
  // The fee was paid by card, so the dialog states that no cash leaves the drawer.
  EXPECT_EQ(dialog->findChild<AppText*>(QStringLiteral("tournament-refund-drawer"))->text(),
            QStringLiteral("لا يخرج أي مبلغ من درج النقدية لأن الدفع الأصلي لم يكن نقداً."));
  // The 2500 piastres of the fee are shown as 25.00 in Arabic-Indic digits, with the original
  // payment method named.
  EXPECT_EQ(dialog->findChild<AppText*>(QStringLiteral("tournament-refund-summary"))->text(),
            QStringLiteral("سيتم رد ٢٥٫٠٠ ج.م إلى منى على طريقة الدفع الأصلية: بطاقة."));
  auto* reason = dialog->findChild<QPlainTextEdit*>(QStringLiteral("tournament-refund-reason"));
  reason->setFocus();
  testing::typeText(reason, QStringLiteral("   "));
  // Spaces alone are no reason: the confirm button stays disabled until a word is typed.
  EXPECT_FALSE(dialog->confirmButton()->isEnabled());
  testing::typeText(reason, QStringLiteral("انسحب"));
  ASSERT_TRUE(dialog->confirmButton()->isEnabled());
  testing::saveDialogScreenshot(dialog, QStringLiteral("tournament_refund_dialog"));
  QPointer<TournamentRefundDialog> open(dialog);
  dialog->submit();
  // The refunded mark comes from reloaded participants, so the wait covers it along with the
  // closing dialog.
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] {
    return open.isNull() && find(QStringLiteral("participant-refunded-") + p.id) != nullptr;
  }));
  EXPECT_EQ(moneyRows("return").size(), 1u);
  // A refunded fee reads as such also for a user without the right.
  delete screen;
  // Back as the employee, who sees the refunded mark but no refund button.
  showScreen();
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return find(QStringLiteral("participant-refunded-") + p.id); }));
  EXPECT_EQ(find(QStringLiteral("participant-refund-") + p.id), nullptr);
}

}  // namespace
}  // namespace orvanta
