/*
 * Three modal forms write tournament data through a shared TournamentsCubit: creating a
 * tournament, registering a player and recording a match result. In each, Enter on the last field
 * and the main button lead to the same submit(), which runs the text checks, shows messages under
 * the fields, fills a parameter struct and hands it to the cubit. The cubit answers with a future:
 * true closes the dialog, false leaves it open with its entries. Two forms may also need a payment
 * method, and their refresh() keeps the main button disabled until the picker reports one.
 */
#include "features/tournaments/presentation/widgets/tournament_dialogs.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/continuation_context.h"
#include "core/utils/digit_normalizer.h"
#include "core/utils/digits.h"
#include "core/utils/id_generator.h"
#include "core/utils/money.h"
#include "core/utils/numeric_input.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/money_entry.h"
#include "features/tournaments/domain/services/prize_amount.h"
#include "features/tournaments/presentation/cubit/tournaments_cubit.h"
#include "features/tournaments/presentation/widgets/tournament_payment.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace tournament_form {

std::optional<QString> requiredTextError(const QString& text, const QString& emptyMessage) {
  const QString value = text.trimmed();
  if (value.isEmpty()) return emptyMessage;
  // The length is taken after trimming, so " a " counts as one character and is refused.
  if (value.size() < 2) return QStringLiteral("اكتب ") + formatNumber(2) + QStringLiteral(" حروف على الأقل");
  return std::nullopt;
}

std::optional<QString> maxPlayersError(const QString& text) {
  const std::optional<int64_t> value = tryParseIntInput(text);
  if (!value) return QStringLiteral("اكتب عدد اللاعبين");
  // Both ends are allowed and the number need not be a power of two: 2, 5 and 64 pass, 1 and 65 do
  // not.
  if (*value < 2 || *value > 64) return QStringLiteral("عدد اللاعبين من 2 إلى 64");
  return std::nullopt;
}

std::optional<QString> entryFeeError(const QString& text, int64_t* piastres) {
  const QString value = text.trimmed();
  // Cleared before the checks, so a caller reads 0 for an empty or refused entry and not a
  // leftover amount.
  if (piastres) *piastres = 0;
  if (value.isEmpty()) return std::nullopt;
  const Result<Money> parsed = Money::parse(value);
  if (parsed.isFailure()) return QStringLiteral("اكتب مبلغ صحيح");
  if (parsed.value().piastres() < 0) return QStringLiteral("المبلغ لا يمكن يكون بالسالب");
  if (piastres) *piastres = parsed.value().piastres();
  return std::nullopt;
}

std::optional<QString> phoneError(const QString& text) {
  // The count below recognises ASCII digits alone, so digits of other scripts have to be converted
  // first.
  const QString value = normalizeDigits(text.trimmed(), DigitNormalization{.separators = false});
  if (value.isEmpty()) return std::nullopt;
  int digits = 0;
  for (QChar c : value) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ++digits;
  }
  // Other characters are skipped, not refused: "010-1234" holds 7 digits and passes, while "12-34"
  // holds 4 and fails.
  if (digits < 7 || digits > 15) return QStringLiteral("رقم الهاتف غير صحيح");
  return std::nullopt;
}

std::optional<QString> seedError(const QString& text, int64_t maxPlayers) {
  // A seed is optional, so an empty field passes here and submit() then sends none.
  if (text.trimmed().isEmpty()) return std::nullopt;
  const std::optional<int64_t> value = tryParseIntInput(text);
  if (!value) return QStringLiteral("اكتب ترتيب صحيح");
  // The upper bound is the tournament's own size: with 8 players, 1 and 8 pass, 0 and 9 fail.
  if (*value < 1 || *value > maxPlayers) {
    return QStringLiteral("الترتيب من ") + formatNumber(1) + QStringLiteral(" إلى ") +
           formatNumber(static_cast<double>(maxPlayers));
  }
  return std::nullopt;
}

std::optional<QString> scoreError(const QString& text) {
  const std::optional<int64_t> value = tryParseIntInput(text);
  if (!value) return QStringLiteral("اكتب النتيجة");
  // Zero is a valid score. A tie can't be seen from one field, so ScoreDialog::submit() checks for
  // it.
  if (*value < 0) return QStringLiteral("النتيجة لا يمكن تكون بالسالب");
  return std::nullopt;
}

}  // namespace tournament_form

namespace {

AppTextField* tournamentField(const QString& key, const QString& label, QWidget* parent, bool digitsOnly = false) {
  auto* field = new AppTextField(key, label, parent);
  if (digitsOnly) {
    field->setKeyboard(AppTextField::Keyboard::number);
    // The validator limits what can be typed, but an empty field is still possible, so the submit
    // methods check the text again.
    field->lineEdit()->setValidator(&NumericInput::wholeNumber());
  }
  return field;
}

// Returns true when there is no error. An empty text is set in that case, which clears the message
// left by an earlier attempt.
bool showError(AppTextField* field, const std::optional<QString>& error) {
  field->setErrorText(error.value_or(QString()));
  return !error.has_value();
}

// Moves the focus on with Enter, and runs `last` on the last field.
void chainFields(const std::vector<AppTextField*>& fields, std::function<void()> last) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i + 1 < fields.size()) {
      AppTextField* next = fields[i + 1];
      // The next field is the connection's context, so the connection ends if that field is
      // destroyed.
      QObject::connect(fields[i], &AppTextField::submitted, next, [next] { next->lineEdit()->setFocus(); });
    } else {
      QObject::connect(fields[i], &AppTextField::submitted, fields[i], last);
    }
  }
}

// Runs `onSuccess` once `future` answers true, while `dialog` is still open.
void closeOnSuccess(AppDialog* dialog, QFuture<bool> future) {
  // The dialog may be closed and deleted before the write answers, so the continuation holds a
  // guarded pointer and not `this`. On false it does nothing, which leaves the form open for
  // another attempt.
  QPointer<AppDialog> self(dialog);
  future.then(continuationContext(dialog), [self](bool ok) {
    if (self && ok) self->closeWith(true);
  });
}

// The box has no parent yet, because it is built as an argument to the AppDialog constructor. The
// dialog constructors cast its layout to QVBoxLayout without a check, so the layout type here must
// stay in step with them.
QWidget* dialogColumn() {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  return box;
}

AppButton* formButton(const QString& key, const QString& label, ButtonKind kind, AppIcon icon = {}) {
  auto* button = new AppButton(label, kind);
  button->setObjectName(key);
  if (!icon.isNull()) button->setAppIcon(icon);
  return button;
}

}  // namespace

void openTournamentDialog(AppDialog* dialog) {
  // The dialog deletes itself once closed, so a caller that keeps the pointer longer needs a
  // QPointer.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->openModal(true);
}

// ---- New tournament ----

TournamentDialog::TournamentDialog(std::shared_ptr<TournamentsCubit> cubit, QWidget* parent)
    : AppDialog(QStringLiteral("بطولة جديدة"), dialogColumn(), AppDialogSize::md, parent), cubit_(std::move(cubit)) {
  setObjectName(QStringLiteral("tournament-dialog"));
  auto* column = static_cast<QVBoxLayout*>(content()->layout());
  name_ = tournamentField(QStringLiteral("tournament-name"), QStringLiteral("اسم البطولة"), content());
  game_ = tournamentField(QStringLiteral("tournament-game"), QStringLiteral("اللعبة"), content());
  game_->setText(QStringLiteral("FIFA"));
  auto* row = new QWidget(content());
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  maxPlayers_ = tournamentField(QStringLiteral("tournament-max-players"), QStringLiteral("عدد اللاعبين"), row, true);
  maxPlayers_->setText(QStringLiteral("8"));
  // Not made digits-only as the player count is, because the whole-number validator would refuse a
  // fraction of a pound.
  entryFee_ = tournamentField(QStringLiteral("tournament-entry-fee"), QStringLiteral("الاشتراك"), row);
  entryFee_->setKeyboard(AppTextField::Keyboard::decimal);
  limitToMoneyEntry(entryFee_);
  entryFee_->setSuffix(QStringLiteral("ج.م"));
  line->addWidget(maxPlayers_, 1, Qt::AlignTop);
  line->addWidget(entryFee_, 1, Qt::AlignTop);
  prize_ = tournamentField(QStringLiteral("tournament-prize"), QStringLiteral("الجائزة"), content());
  column->addWidget(name_);
  column->addWidget(game_);
  column->addWidget(row);
  column->addWidget(prize_);
  // The list follows the order on screen, so Enter moves as the eye does; from the prize it
  // submits, just like the create button.
  chainFields({name_, game_, maxPlayers_, entryFee_, prize_}, [this] { submit(); });

  auto* create = formButton(QStringLiteral("tournament-create"), QStringLiteral("إنشاء"), ButtonKind::filled, AppIcons::add);
  create->setOnPressed([this] { submit(); });
  auto* cancel = formButton(QStringLiteral("tournament-dialog-cancel"), QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel->setOnPressed([this] { dismiss(); });
  setActions({create, cancel});
}

void TournamentDialog::submit() {
  using namespace tournament_form;
  // A second press while the first write runs would write a second tournament.
  if (cubit_->state().isSubmitting || holdsRefusedEntry(content())) return;
  // Filled by entryFeeError() below, so the fee is parsed once and an empty field is sent as 0.
  int64_t fee = 0;
  // In the lines below showError() stands to the left of `&& ok`, so it runs even after an earlier
  // failure. An empty name and a player count of 100 are therefore both marked in one press; with
  // `ok` first, the second message would wait for the next press.
  bool ok = showError(name_, requiredTextError(name_->text(), QStringLiteral("اكتب اسم البطولة")));
  ok = showError(game_, requiredTextError(game_->text(), QStringLiteral("اكتب اسم اللعبة"))) && ok;
  ok = showError(maxPlayers_, maxPlayersError(maxPlayers_->text())) && ok;
  ok = showError(entryFee_, entryFeeError(entryFee_->text(), &fee)) && ok;
  // A prize text that the reader reports a problem with stops the form here. ScoreDialog uses the
  // same reader to announce the payout of the final.
  ok = showError(prize_, readPrizeAmount(prize_->text()).problem) && ok;
  if (!ok) return;
  CreateTournamentParams params;
  params.name = name_->text().trimmed();
  params.game = game_->text().trimmed();
  // The optional holds a value here, because maxPlayersError() has just parsed the same text with
  // the same function.
  params.maxPlayers = *tryParseIntInput(maxPlayers_->text());
  params.entryFee = fee;
  const QString prize = prize_->text().trimmed();
  if (!prize.isEmpty()) params.prize = prize;
  closeOnSuccess(this, cubit_->createTournament(params));
}

// ---- Register a player ----

ParticipantDialog::ParticipantDialog(std::shared_ptr<TournamentsCubit> cubit, const TournamentModel& tournament,
                                     std::optional<QString> employeeId, QWidget* parent)
    : AppDialog(QStringLiteral("تسجيل لاعب"), dialogColumn(), AppDialogSize::sm, parent),
      cubit_(std::move(cubit)),
      tournament_(tournament),
      employeeId_(std::move(employeeId)),
      requestId_(newUuidV4()) {
  setObjectName(QStringLiteral("participant-dialog"));
  auto* column = static_cast<QVBoxLayout*>(content()->layout());
  name_ = tournamentField(QStringLiteral("participant-name"), QStringLiteral("اسم اللاعب"), content());
  phone_ = tournamentField(QStringLiteral("participant-phone"), QStringLiteral("رقم الهاتف"), content());
  phone_->setKeyboard(AppTextField::Keyboard::phone);
  seed_ = tournamentField(QStringLiteral("participant-seed"), QStringLiteral("الترتيب"), content(), true);
  column->addWidget(name_);
  column->addWidget(phone_);
  column->addWidget(seed_);
  chainFields({name_, phone_, seed_}, [this] { submit(); });
  // Without a fee there is no picker: picker_ stays null, as does paymentPicker(), and method_
  // stays empty.
  if (tournament_.entryFee > 0) {
    picker_ = new TournamentPaymentPicker(
        AppLocalizations::pick(parent, QStringLiteral("طريقة الدفع"), QStringLiteral("Payment method")), std::nullopt,
        [this](PaymentMethodKind method) {
          // This runs on a chip press, not while the picker is being built. That matters because
          // refresh() uses register_, which is created further down.
          method_ = method;
          refresh();
        },
        content());
    column->addWidget(picker_);
  }
  register_ = formButton(QStringLiteral("participant-register"), QStringLiteral("تسجيل"), ButtonKind::filled,
                         AppIcons::personAdd);
  register_->setOnPressed([this] { submit(); });
  auto* cancel = formButton(QStringLiteral("participant-cancel"), QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel->setOnPressed([this] { dismiss(); });
  setActions({register_, cancel});
  // Must come after register_ is created. With a fee it disables the button at once, since no
  // method is chosen at the start.
  refresh();
}

// A free tournament can be submitted at once; a fee of 5000 piastres keeps the button disabled
// until method_ is set.
void ParticipantDialog::refresh() { register_->setEnabled(tournament_.entryFee <= 0 || method_.has_value()); }

void ParticipantDialog::submit() {
  using namespace tournament_form;
  // Enter on the seed field calls submit() without going through the button, so its disabled state
  // does not cover this path and the condition is repeated.
  if (tournament_.entryFee > 0 && !method_) return;
  bool ok = showError(name_, requiredTextError(name_->text(), QStringLiteral("اكتب اسم اللاعب")));
  ok = showError(phone_, phoneError(phone_->text())) && ok;
  ok = showError(seed_, seedError(seed_->text(), tournament_.maxPlayers)) && ok;
  if (!ok) return;
  RegisterParticipantParams params;
  params.tournamentId = tournament_.id;
  params.name = name_->text().trimmed();
  // A blank phone is sent as no value and not as an empty string; otherwise the digits are
  // normalised before they are sent.
  params.phone = normalizeOptionalDigits(phone_->text().trimmed().isEmpty() ? std::nullopt
                                                                           : std::optional<QString>(phone_->text()));
  // Left unset when blank. Otherwise seedError() has already parsed this text and checked it
  // against the tournament's size.
  if (!seed_->text().trimmed().isEmpty()) params.seed = tryParseIntInput(seed_->text());
  params.paymentMethod = method_;
  // The id was made in the constructor and does not change, so another attempt after a failure
  // repeats the same request and does not start a new one.
  params.requestId = requestId_;
  params.employeeId = employeeId_;
  closeOnSuccess(this, cubit_->registerParticipant(params));
}

// ---- Result ----

ScoreDialog::ScoreDialog(std::shared_ptr<TournamentsCubit> cubit, const TournamentMatchModel& match,
                         const QString& playerOne, const QString& playerTwo, std::optional<QString> employeeId,
                         bool paysPrize, const std::optional<QString>& prize, QWidget* parent)
    : AppDialog(QStringLiteral("تسجيل النتيجة"), dialogColumn(), AppDialogSize::sm, parent),
      cubit_(std::move(cubit)),
      match_(match),
      employeeId_(std::move(employeeId)),
      paysPrize_(paysPrize) {
  setObjectName(QStringLiteral("score-dialog"));
  auto* column = static_cast<QVBoxLayout*>(content()->layout());
  one_ = tournamentField(QStringLiteral("score-one"), playerOne, content(), true);
  two_ = tournamentField(QStringLiteral("score-two"), playerTwo, content(), true);
  column->addWidget(one_);
  column->addWidget(two_);
  chainFields({one_, two_}, [this] { submit(); });
  // The caller decides whether this result pays a prize. If it does not, there is neither picker
  // nor payout text, and method_ stays empty.
  if (paysPrize_) {
    picker_ = new TournamentPaymentPicker(
        AppLocalizations::pick(parent, QStringLiteral("طريقة صرف الجائزة"), QStringLiteral("Prize payout method")),
        std::nullopt,
        [this](PaymentMethodKind method) {
          method_ = method;
          refresh();
        },
        content());
    column->addWidget(picker_);
    // What the prize text pays, read by the code that pays it once the final is saved.
    const PrizeAmount amount = readPrizeAmount(prize);
    QString announced;
    // Three cases: an amount above zero is announced with its value, a text with a problem shows
    // that problem and says nothing will be paid, and a text without an amount says just that.
    if (amount.piastres > 0) {
      announced = QStringLiteral("سيُصرف للفائز: ") + formatMoney(Money::fromPiastres(amount.piastres)) +
                  QStringLiteral(" ج.م");
    } else if (amount.problem) {
      announced = *amount.problem + QStringLiteral("، فلن يُصرف أي مبلغ");
    } else {
      announced = QStringLiteral("نص الجائزة لا يحمل مبلغاً، فلن يُصرف أي مبلغ");
    }
    auto* payout = new AppText(announced, AppTextStyles::bodyStrong(), content());
    payout->setObjectName(QStringLiteral("score-prize-amount"));
    // The announcement can be long, above all when it carries the reader's problem, so it is not
    // held to one line.
    payout->setMaxLines(0);
    column->addWidget(payout);
  }
  save_ = formButton(QStringLiteral("score-save"), QStringLiteral("حفظ"), ButtonKind::filled, AppIcons::save);
  save_->setOnPressed([this] { submit(); });
  auto* cancel = formButton(QStringLiteral("score-cancel"), QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel->setOnPressed([this] { dismiss(); });
  setActions({save_, cancel});
  // Must follow the creation of save_, which refresh() uses.
  refresh();
}

// An ordinary match can be saved at once; one that pays the prize waits for a payout method.
void ScoreDialog::refresh() { save_->setEnabled(!paysPrize_ || method_.has_value()); }

void ScoreDialog::submit() {
  using namespace tournament_form;
  // Enter on the second score reaches this method without the button, so the missing payout method
  // is checked here too. The submitting check keeps a second press from recording the result again
  // while a write is running.
  if (cubit_->state().isSubmitting || (paysPrize_ && !method_)) return;
  bool ok = showError(one_, scoreError(one_->text()));
  ok = showError(two_, scoreError(two_->text())) && ok;
  if (!ok) return;
  // Both optionals hold values, since scoreError() accepted the same texts above.
  const int64_t one = *tryParseIntInput(one_->text());
  const int64_t two = *tryParseIntInput(two_->text());
  // A knockout match needs a winner to move on, so 2-2 or 0-0 is refused while 2-1 goes through.
  // The message concerns both fields, so it is shown for the dialog and not under one of them.
  if (one == two) {
    showFailureMessage(this, QStringLiteral("لازم يكون فيه فائز في مباراة خروج المغلوب"));
    return;
  }
  RecordResultParams params;
  params.matchId = match_.id;
  params.playerOneScore = one;
  params.playerTwoScore = two;
  params.employeeId = employeeId_;
  // Empty unless the match pays the prize, because the picker is the one place that sets it.
  params.paymentMethod = method_;
  closeOnSuccess(this, cubit_->recordResult(params));
}

}  // namespace orvanta
