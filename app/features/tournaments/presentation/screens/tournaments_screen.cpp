/*
 * Draws the tournaments page from the cubit's state and sends the user's actions back to the
 * cubit. render() rebuilds the body from scratch as a spinner, an empty hint, or the list,
 * summary, participants and bracket panels arranged by width. Buttons either call the cubit
 * directly or open a dialog that is given the same cubit, so outcomes reach the screen as a new
 * state. Between renders the screen remembers the last notice and the highlighted tournament,
 * which stops a rebuild from repeating a message bar or a fade. buildSummary() relies on render()
 * having checked that a tournament is selected.
 */
#include "features/tournaments/presentation/screens/tournaments_screen.h"

#include "core/navigation/app_router.h"
#include "core/security/permission.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_page_frame.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text.h"
#include "core/widgets/feedback.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/numeric_text.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/tappable_row.h"
#include "features/tournaments/presentation/cubit/tournaments_cubit.h"
#include "features/tournaments/presentation/widgets/tournament_dialogs.h"
#include "features/tournaments/presentation/widgets/tournament_payment.h"
#include "l10n/app_localizations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace orvanta {

namespace {


// Compares the status word exactly, so a status other than the three named ones, an empty or
// unknown one included, gets the neutral draft badge. The badge has no parent yet; the caller has
// to place it in a layout or panel that adopts it.
StatusBadge* tournamentStatusBadge(const QString& status) {
  if (status == QLatin1String("active")) return new StatusBadge(QStringLiteral("نشطة"), StatusTone::info, true);
  if (status == QLatin1String("completed")) return new StatusBadge(QStringLiteral("مكتملة"), StatusTone::success, true);
  if (status == QLatin1String("cancelled")) return new StatusBadge(QStringLiteral("ملغية"), StatusTone::error, true);
  return new StatusBadge(QStringLiteral("مسودة"), StatusTone::neutral, true);
}

// Wraps `content` in a frameless scroll area, which owns it from then on and shows a bar along one
// axis. The bar of the other axis is switched off, so the content has to fit there: a horizontal
// area needs enough height from its caller, as buildBracket() arranges.
QScrollArea* tournamentScroll(QWidget* content, Qt::Orientation orientation = Qt::Vertical) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  if (orientation == Qt::Vertical) scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  else scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(content);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

// A white box with a title line, an optional trailing element, a divider and the body.
QFrame* tournamentPanel(const QString& key, const QString& title, QWidget* trailing, QWidget* body) {
  auto* panel = new QFrame;
  // The object name doubles as the style selector. Without the #name part the border and radius
  // rules would also apply to QFrame descendants, because Qt style sheets cascade to children.
  panel->setObjectName(key);
  panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: #FFFFFF; border: 1px solid #E3E0D9; border-radius: 12px; }")
                           .arg(key));
  auto* column = new QVBoxLayout(panel);
  // The one-pixel margin keeps the children from painting over the panel's border.
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  auto* head = new QHBoxLayout;
  head->setContentsMargins(14, 10, 14, 10);
  head->setSpacing(8);
  auto* titleText = new AppText(title, AppTextStyles::sectionTitle(), panel);
  head->addWidget(titleText, 1);
  if (trailing) {
    trailing->setParent(panel);
    head->addWidget(trailing);
  }
  column->addLayout(head);
  auto* divider = new QFrame(panel);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: #E3E0D9; border: none;"));
  column->addWidget(divider);
  body->setParent(panel);
  column->addWidget(body, 1);
  return panel;
}

QWidget* thinDivider(QWidget* parent) {
  auto* divider = new QFrame(parent);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: #EFEDE8; border: none;"));
  return divider;
}

// Returns a parentless box whose layout is a QVBoxLayout. Callers cast layout() back to that type
// to add stretches and nested layouts, so another layout class here would make those static_casts
// invalid.
QWidget* boxColumn(int margins, int spacing) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(margins, margins, margins, margins);
  column->setSpacing(spacing);
  return box;
}

}  // namespace

// Sets up the header once and hands over the cubit to follow, the two width limits and the first
// load. The limits belong to the arrangement() values that render() tells apart. The futures of
// loadTournaments() can be dropped, since the lists and failures arrive through the cubit's state.
TournamentsScreen::TournamentsScreen(std::shared_ptr<TournamentsCubit> cubit, std::optional<User> user,
                                     QWidget* leading, QWidget* parent)
    : AppScreen(QStringLiteral("tournaments-screen"), parent),
      cubit_(std::move(cubit)),
      user_(std::move(user)),
      leading_(leading) {
  fillWithCanvas();
  if (leading_) leading_->setParent(this);
  auto* progress = new LinearProgress;
  progress->setObjectName(QStringLiteral("tournaments-progress"));
  // The screen does not change this value again: the bar tells that a reload is running, not how
  // far it has got, and render() just shows or hides it.
  progress->setValue(35);
  progress->setFixedHeight(2);
  progress->hide();
  progress_ = progress;
  auto* create = new ActionPill(QStringLiteral("بطولة جديدة"), [this] { openNewTournament(); }, AppIcons::add);
  create->setObjectName(QStringLiteral("tournaments-new"));
  setHeader({.title = QStringLiteral("البطولات"),
             .subtitle = QStringLiteral(" "),  // set on every redraw
             .icon = AppIcons::emojiEvents,
             .leading = leading_.data(),
             .actions = {refreshAction(QStringLiteral("tournaments-refresh"), [this] { (void)cubit_->loadTournaments(); }),
                         create},
             .bottom = progress});
  follow(cubit_);
  switchByWidth({kListColumnsFrom, kThreeColumnsFrom});
  start([this] { (void)cubit_->loadTournaments(); });
}

// Without a user the answer is false before a role is read. buildParticipants() uses the answer to
// decide whether refund buttons are created at all.
bool TournamentsScreen::canRefund() const {
  return user_ && PermissionChecker().hasPermission(user_->role, Permission::refundTournament,
                                                    PermissionOverrides{std::nullopt, user_->id});
}

// Tells the score dialog whether the prize depends on `match`. The tournament needs a prize text
// that is more than blanks, and the match must lie in the highest round among the loaded matches.
// With matches in rounds 1, 1 and 2, `last` becomes 2, so the match of round 2 qualifies and the
// other two do not.
bool TournamentsScreen::paysPrize(const TournamentMatchModel& match) const {
  const TournamentsState& s = cubit_->state();
  const TournamentModel* t = s.selectedTournament();
  if (!t || !t->prize || t->prize->trimmed().isEmpty()) return false;
  int64_t last = 0;
  for (const TournamentMatchModel& m : s.matches) last = std::max(last, m.roundNumber);
  return match.roundNumber == last;
}

// Names the last two rounds by comparing `round` with the count of distinct rounds, which presumes
// that round numbers run from 1 without gaps. With rounds 1, 2 and 3 the count is 3, so round 3 is
// the final, round 2 the semi-final, and round 1 gets its number. A bracket with a single round
// has just a final.
QString TournamentsScreen::roundLabel(int64_t round) const {
  std::set<int64_t> rounds;
  for (const TournamentMatchModel& m : cubit_->state().matches) rounds.insert(m.roundNumber);
  const auto count = static_cast<int64_t>(rounds.size());
  if (round == count) return QStringLiteral("النهائي");
  if (round == count - 1) return QStringLiteral("نصف النهائي");
  return QStringLiteral("الدور ") + formatNumber(static_cast<double>(round));
}

// Returns an empty string both for an open slot and for an id that is not among the loaded
// participants, so callers test the name for emptiness instead of the id. openResult() and
// buildBracket() put a waiting text in its place.
QString TournamentsScreen::participantName(const std::optional<QString>& id) const {
  if (!id) return {};
  for (const TournamentParticipantModel& p : cubit_->state().participants) {
    if (p.id == *id) return p.name;
  }
  return {};
}

// The dialog's parent is the window and not the body, because render() replaces the body while the
// dialog may still be open.
TournamentDialog* TournamentsScreen::openNewTournament() {
  auto* dialog = new TournamentDialog(cubit_, window());
  openTournamentDialog(dialog);
  return dialog;
}

// Opens nothing and returns null when the tournament list is empty, so a caller has to check the
// result. The user's id is passed on when there is a user, otherwise an empty optional.
ParticipantDialog* TournamentsScreen::openRegister() {
  const TournamentModel* t = cubit_->state().selectedTournament();
  if (!t) return nullptr;
  auto* dialog = new ParticipantDialog(cubit_, *t, user_ ? std::optional<QString>(user_->id) : std::nullopt, window());
  openTournamentDialog(dialog);
  return dialog;
}

// Slots without a known participant are shown as waiting, and without a selected tournament the
// dialog gets no prize text. Whether the prize depends on this match is worked out here, at
// opening time, from the matches loaded at that moment.
ScoreDialog* TournamentsScreen::openResult(const TournamentMatchModel& match) {
  const TournamentModel* t = cubit_->state().selectedTournament();
  QString one = participantName(match.playerOneParticipantId);
  QString two = participantName(match.playerTwoParticipantId);
  auto* dialog = new ScoreDialog(cubit_, match, one.isEmpty() ? QStringLiteral("قيد الانتظار") : one,
                                 two.isEmpty() ? QStringLiteral("قيد الانتظار") : two,
                                 user_ ? std::optional<QString>(user_->id) : std::nullopt, paysPrize(match),
                                 t ? t->prize : std::nullopt, window());
  openTournamentDialog(dialog);
  return dialog;
}

// Returns null without a user or when `entryFees` has no entry for the participant, because the
// dialog takes both the acting user's id and the recorded fee.
TournamentRefundDialog* TournamentsScreen::openRefund(const QString& participantId) {
  if (!user_) return nullptr;
  const auto& fees = cubit_->state().entryFees;
  const auto fee = fees.find(participantId);
  if (fee == fees.end()) return nullptr;
  return showTournamentRefundDialog(this, user_->id, cubit_, fee->second, participantId,
                                    participantName(participantId));
}

// Shows a new error or success notice once, although render() also runs for changes unrelated to
// it. The pair is compared with the one remembered from the previous call, and an unchanged pair
// ends the call. When the cubit has cleared its messages the remembered pair becomes empty as
// well, so the same text can appear again after a later write. An error takes precedence over a
// message.
void TournamentsScreen::showOutcome() {
  const TournamentsState& s = cubit_->state();
  if (s.error == lastError_ && s.message == lastMessage_) return;
  lastError_ = s.error;
  lastMessage_ = s.message;
  const bool failed = s.error.has_value();
  const QString text = failed ? *s.error : s.message.value_or(QString());
  // The render after clearMessages() ends here: both texts are gone, so no further timer starts
  // and the clearing does not trigger itself again.
  if (text.isEmpty()) return;
  MessageBar::show(this, text, failed ? MessageKind::failure : MessageKind::info);
  // Clearing changes the state, which could start another render inside the current one, so it
  // waits for the next turn of the event loop. With the screen as context object, the call is
  // dropped if the screen is destroyed first.
  QTimer::singleShot(0, this, [this] { cubit_->clearMessages(); });
}

// Header and progress bar stay and are updated in place, while the body is created anew. With 12
// tournaments of which 3 are active, the subtitle gives 12 and 3; during the first load it stays
// blank, since a count of zero would mislead.
void TournamentsScreen::render() {
  showOutcome();
  const TournamentsState& s = cubit_->state();
  const bool firstLoad = s.isLoading && s.tournaments.empty();
  int active = 0;
  for (const TournamentModel& t : s.tournaments) active += t.status == QLatin1String("active") ? 1 : 0;
  header()->setSubtitle(firstLoad ? QString()
                                  : formatNumber(static_cast<double>(s.tournaments.size())) +
                                        QStringLiteral(" بطولة · ") + formatNumber(active) + QStringLiteral(" نشطة"));
  // A reload over an existing list leaves the content visible and signals with this thin bar. The
  // first load has no content to keep and gets the spinner below.
  progress_->setVisible(s.isLoading && !s.tournaments.empty());

  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (firstLoad) {
    auto* loading = new LoadingIndicator(QStringLiteral("جاري تحميل البطولات..."), 28, body);
    loading->setObjectName(QStringLiteral("tournaments-loading"));
    layout->addWidget(loading, 1);
    setBody(body);
    return;
  }
  // selectedTournament() falls back to the first entry, so null means an empty list. This early
  // return is what lets buildSummary() dereference the pointer without a check.
  if (!s.selectedTournament()) {
    auto* empty = new EmptyState(
        AppIcons::emojiEvents,
        QStringLiteral("اضغط بطولة جديدة، اكتب اسم البطولة واللعبة وعدد اللاعبين، ثم سجل المشاركين وأنشئ شجرة المباريات."),
        QStringLiteral("ابدأ بأول بطولة"), nullptr, body);
    empty->setObjectName(QStringLiteral("tournaments-empty"));
    layout->addWidget(empty, 1);
    setBody(body);
    return;
  }
  auto summaryColumn = [this] {
    auto* column = boxColumn(0, 16);
    column->layout()->addWidget(buildSummary());
    column->layout()->addWidget(buildParticipants());
    return column;
  };
  // The widest arrangement puts three columns side by side, each with its own vertical scrolling.
  // List and summary have fixed widths and the bracket takes what is left. The stretch at the end
  // of each column holds the panels at their natural height at the top.
  if (arrangement() >= 2) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    auto* listBox = boxColumn(0, 0);
    listBox->layout()->addWidget(buildList());
    static_cast<QVBoxLayout*>(listBox->layout())->addStretch(1);
    auto* list = tournamentScroll(listBox);
    list->setFixedWidth(kListWidth);
    auto* summaryBox = summaryColumn();
    static_cast<QVBoxLayout*>(summaryBox->layout())->addStretch(1);
    auto* summary = tournamentScroll(summaryBox);
    summary->setFixedWidth(kSummaryWidth);
    auto* bracketBox = boxColumn(0, 0);
    bracketBox->layout()->addWidget(buildBracket());
    static_cast<QVBoxLayout*>(bracketBox->layout())->addStretch(1);
    row->addWidget(list);
    row->addWidget(summary);
    row->addWidget(tournamentScroll(bracketBox), 1);
    layout->addLayout(row, 1);
  } else {
    // Below that width one scroll area holds the panels together. Arrangement 1 places the bracket
    // beside the summary, under the list; otherwise the panels are stacked in a single column.
    auto* inner = boxColumn(16, 16);
    inner->layout()->addWidget(buildList());
    if (arrangement() == 1) {
      auto* pair = new QWidget;
      auto* row = new QHBoxLayout(pair);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(16);
      auto* summary = summaryColumn();
      summary->setFixedWidth(kSummaryWidth);
      row->addWidget(summary, 0, Qt::AlignTop);
      row->addWidget(buildBracket(), 1, Qt::AlignTop);
      inner->layout()->addWidget(pair);
    } else {
      inner->layout()->addWidget(summaryColumn());
      inner->layout()->addWidget(buildBracket());
    }
    static_cast<QVBoxLayout*>(inner->layout())->addStretch(1);
    layout->addWidget(tournamentScroll(inner), 1);
  }
  setBody(body);
}

// Builds one row per tournament and marks the selected one. Because of the fallback in
// selectedTournament(), the first row is marked when no selection has been made yet. The tap
// handler holds its own copy of the id, since `t` belongs to a state that may have been replaced
// by the time of the tap.
QWidget* TournamentsScreen::buildList() {
  const TournamentsState& s = cubit_->state();
  const TournamentModel* selected = s.selectedTournament();
  auto* rows = boxColumn(0, 0);
  // The row handlers go through this guarded pointer, so a tap that arrives after the screen is
  // gone does nothing.
  QPointer<TournamentsScreen> self(this);
  bool first = true;
  for (const TournamentModel& t : s.tournaments) {
    if (!first) rows->layout()->addWidget(thinDivider(rows));
    first = false;
    const QString id = t.id;
    auto* row = new TappableRow([self, id] { if (self) (void)self->cubit_->selectTournament(id); }, rows);
    row->setObjectName(QStringLiteral("tournament-row-") + t.id);
    const bool isSelected = selected && selected->id == t.id;
    row->setProperty("selected", isSelected);
    const QString rowKey = row->objectName();
    auto background = [rowKey](const QString& color) {
      return QStringLiteral("QFrame#%1 { background: %2; }").arg(rowKey, color);
    };
    // Rows are recreated by each render, so `highlighted_` records which tournament already has
    // its highlight. Without it a rebuild, such as the one when the details arrive, would play the
    // fade again. A rebuild in the middle of a fade shows the full tint at once.
    if (!isSelected) {
      row->setStyleSheet(QStringLiteral("QFrame#%1:hover { background: #F0EEEA; }").arg(rowKey));
    } else if (highlighted_ == t.id) {
      row->setStyleSheet(background(AppColors::infoTint.name()));
    } else {
      // A newly selected row fades into its highlight.
      highlighted_ = t.id;
      // The row is both the parent of the animation and the context of its connection, so deleting
      // the row in a rebuild ends the fade with it. The colour text needs HexArgb, because the
      // default format of name() leaves out the alpha value that the fade changes.
      auto* fade = new QVariantAnimation(row);
      fade->setDuration(200);
      fade->setStartValue(0.0);
      fade->setEndValue(1.0);
      connect(fade, &QVariantAnimation::valueChanged, row, [row, background](const QVariant& v) {
        row->setStyleSheet(background(AppColors::withOpacity(AppColors::infoTint, v.toDouble()).name(QColor::HexArgb)));
      });
      row->setStyleSheet(background(QStringLiteral("transparent")));
      fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new AppText(t.name, AppTextStyles::bodyStrong(), row), 1);
    top->addWidget(tournamentStatusBadge(t.status));
    column->addLayout(top);
    auto* facts = new QWidget(row);
    auto* flow = new FlowLayout(facts, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(new AppText(t.game, AppTextStyles::captionMuted(), facts));
    if (t.startsAt) flow->addWidget(new AppDateText(*t.startsAt, AppDateKind::date, false, AppTextStyles::captionMuted(), facts));
    flow->addWidget(new AppText(formatNumber(static_cast<double>(t.maxPlayers)) + QStringLiteral(" لاعب"),
                                AppTextStyles::captionMuted(), facts));
    // Fees are kept in piastres, 100 to the pound, so 5000 is shown as 50 pounds. A tournament
    // without a fee gets no entry here.
    if (t.entryFee > 0) {
      flow->addWidget(new AppMoneyText(Money::fromPiastres(t.entryFee), AppTextStyles::captionMuted().withTabularFigures(),
                                       QStringLiteral("ج.م"), facts));
    }
    if (t.prize && !t.prize->isEmpty()) {
      auto* prize = new AppText(QStringLiteral("الجائزة: ") + *t.prize, AppTextStyles::captionMuted(), facts);
      prize->setMaximumWidth(260);
      flow->addWidget(prize);
    }
    column->addWidget(facts);
    rows->layout()->addWidget(row);
  }
  return tournamentPanel(QStringLiteral("tournaments-list"), QStringLiteral("كل البطولات"), nullptr, rows);
}

// Needs a selected tournament, which render() guarantees. The player count comes from the loaded
// participants, and the capacity note and both buttons below are derived from that same number.
QWidget* TournamentsScreen::buildSummary() {
  const TournamentsState& s = cubit_->state();
  const TournamentModel& t = *s.selectedTournament();
  auto* body = boxColumn(14, 8);
  // The value widgets arrive without a parent and are adopted by `body` here. The fixed caption
  // width makes the values of successive lines start at the same position.
  auto line = [&](const QString& label, QWidget* value) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* caption = new AppText(label, AppTextStyles::captionMuted(), body);
    caption->setFixedWidth(80);
    row->addWidget(caption);
    value->setParent(body);
    row->addWidget(value, 1);
    static_cast<QVBoxLayout*>(body->layout())->addLayout(row);
  };
  line(QStringLiteral("اللعبة"), new AppText(t.game, AppTextStyles::bodyStrong()));
  const auto registered = static_cast<int64_t>(s.participants.size());
  // The pair is kept left to right, so that 3 registered players out of 16 read as 3 / 16 inside
  // Arabic text.
  auto* players = new LtrText(formatNumber(static_cast<double>(registered)) + QStringLiteral(" / ") +
                                  formatNumber(static_cast<double>(t.maxPlayers)),
                              AppTextStyles::bodyStrong());
  players->setObjectName(QStringLiteral("tournament-players-count"));
  players->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line(QStringLiteral("اللاعبون"), players);
  auto* prize = new AppText(t.prize && !t.prize->trimmed().isEmpty() ? *t.prize : QStringLiteral("بدون جائزة"),
                            AppTextStyles::bodyStrong());
  prize->setObjectName(QStringLiteral("tournament-prize-text"));
  prize->setMaxLines(2);
  line(QStringLiteral("الجائزة"), prize);
  if (t.entryFee >= 1) {
    auto* fee = new AppMoneyText(Money::fromPiastres(t.entryFee), AppTextStyles::bodyStrong().withTabularFigures());
    fee->setObjectName(QStringLiteral("tournament-entry-fee-text"));
    line(QStringLiteral("الاشتراك"), fee);
  }
  // With 16 places and 15 players `remaining` is 1, so the note names one open place and
  // registration stays possible. With 16 players it is 0, and a count above the limit makes it
  // negative; both read as full and turn the register button off.
  const int64_t remaining = t.maxPlayers - registered;
  auto* note = new AppText(remaining < 1 ? QStringLiteral("اكتمل عدد اللاعبين في البطولة")
                                         : QStringLiteral("متبقي ") + formatNumber(static_cast<double>(remaining)) +
                                               QStringLiteral(" لاعب قبل اكتمال البطولة"),
                           AppTextStyles::captionMuted(), body);
  note->setObjectName(QStringLiteral("tournament-capacity-note"));
  body->layout()->addWidget(note);
  auto* buttons = new QWidget(body);
  auto* flow = new FlowLayout(buttons, 8);
  flow->setContentsMargins(0, 4, 0, 0);
  auto* registerButton = new AppButton(QStringLiteral("تسجيل لاعب"), ButtonKind::filled, buttons);
  registerButton->setObjectName(QStringLiteral("tournament-register"));
  registerButton->setAppIcon(AppIcons::personAdd);
  registerButton->setOnPressed([this] { openRegister(); });
  registerButton->setEnabled(!s.isSubmitting && remaining >= 1);
  auto* bracket = new AppButton(s.matches.empty() ? QStringLiteral("إنشاء الشجرة") : QStringLiteral("إعادة الشجرة"),
                                ButtonKind::outlined, buttons);
  bracket->setObjectName(QStringLiteral("tournament-bracket"));
  bracket->setAppIcon(AppIcons::accountTree);
  const QString id = t.id;
  bracket->setOnPressed([this, id] { (void)cubit_->generateBracket(id); });
  // The button needs at least two registered players, for a first bracket and for a rebuilt one
  // alike. It is also off during a write, so a second one cannot be started from here.
  bracket->setEnabled(!s.isSubmitting && registered >= 2);
  flow->addWidget(registerButton);
  flow->addWidget(bracket);
  body->layout()->addWidget(buttons);
  return tournamentPanel(QStringLiteral("tournament-summary"), t.name, tournamentStatusBadge(t.status), body);
}

QWidget* TournamentsScreen::buildParticipants() {
  const TournamentsState& s = cubit_->state();
  auto* count = new AppNumberText(formatNumber(static_cast<double>(s.participants.size())), AppTextStyles::bodyStrong());
  auto* body = boxColumn(0, 0);
  if (s.participants.empty()) {
    auto* none = new AppText(QStringLiteral("لم يتم تسجيل لاعبين بعد"), AppTextStyles::captionMuted(), body);
    auto* padded = new QHBoxLayout;
    padded->setContentsMargins(14, 12, 14, 12);
    padded->addWidget(none);
    static_cast<QVBoxLayout*>(body->layout())->addLayout(padded);
  }
  const bool mayRefund = canRefund();
  const AppLocalizations* texts = AppLocalizations::of(this);
  // Without localizations this is false, and the refund texts below fall back to Arabic.
  const bool english = texts && texts->isEnglish();
  bool first = true;
  for (const TournamentParticipantModel& p : s.participants) {
    if (!first) body->layout()->addWidget(thinDivider(body));
    first = false;
    auto* row = new QWidget(body);
    row->setObjectName(QStringLiteral("participant-row-") + p.id);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 8, 14, 8);
    line->setSpacing(8);
    // A participant without a seed gets a dash, and the fixed width keeps the names aligned either
    // way.
    auto* seed = new LtrText(p.seed ? formatNumber(static_cast<double>(*p.seed)) : QStringLiteral("-"),
                             AppTextStyles::captionMuted(), row);
    seed->setFixedWidth(24);
    seed->setAlignment(Qt::AlignCenter);
    line->addWidget(seed);
    auto* who = new QVBoxLayout;
    who->setSpacing(2);
    who->addWidget(new AppText(p.name, AppTextStyles::bodyStrong(), row));
    if (p.phone && !p.phone->isEmpty()) who->addWidget(new AppTechnicalText(*p.phone, AppTextStyles::captionMuted(), row));
    line->addLayout(who, 1);
    // The fee decides what ends the row. Without an entry in `entryFees` nothing is added, a
    // refunded fee shows a plain label to whoever looks, and a fee not yet refunded gets a button
    // if canRefund() agreed. During a write the button stays visible but disabled.
    if (auto fee = s.entryFees.find(p.id); fee != s.entryFees.end()) {
      if (fee->second.refunded) {
        auto* done = new AppText(english ? QStringLiteral("Refunded") : QStringLiteral("تم الاسترداد"),
                                 AppTextStyles::captionMuted(), row);
        done->setObjectName(QStringLiteral("participant-refunded-") + p.id);
        line->addWidget(done);
      } else if (mayRefund) {
        auto* refund = new AppButton(english ? QStringLiteral("Refund fee") : QStringLiteral("استرداد الرسوم"),
                                     ButtonKind::text, row);
        refund->setObjectName(QStringLiteral("participant-refund-") + p.id);
        const QString id = p.id;
        refund->setOnPressed([this, id] { openRefund(id); });
        refund->setEnabled(!s.isSubmitting);
        line->addWidget(refund);
      }
    }
    body->layout()->addWidget(row);
  }
  return tournamentPanel(QStringLiteral("tournament-participants"), QStringLiteral("المشاركون"), count, body);
}

// Draws a column per round and a tile per match, or a hint while there are no matches. The
// selected tournament itself is not read here; the matches and participants in the state supply
// the content.
QWidget* TournamentsScreen::buildBracket() {
  const TournamentsState& s = cubit_->state();
  QWidget* body;
  if (s.matches.empty()) {
    auto* none = new AppText(QStringLiteral("سجل لاعبين على الأقل، ثم اضغط إنشاء الشجرة لبدء المباريات."),
                             AppTextStyles::captionMuted());
    none->setMaxLines(0);
    auto* padded = boxColumn(14, 0);
    none->setParent(padded);
    padded->layout()->addWidget(none);
    body = padded;
  } else {
    // Gathers the round numbers in the order of their first appearance: matches in rounds 1, 1, 2
    // and 2 give the columns 1 and 2. Nothing is sorted, so the columns follow the order of the
    // loaded matches.
    std::vector<int64_t> order;
    for (const TournamentMatchModel& m : s.matches) {
      if (std::find(order.begin(), order.end(), m.roundNumber) == order.end()) order.push_back(m.roundNumber);
    }
    auto* rounds = new QWidget;
    auto* row = new QHBoxLayout(rounds);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    for (int64_t round : order) {
      auto* column = boxColumn(0, 8);
      column->setObjectName(QStringLiteral("bracket-round-%1").arg(round));
      column->setFixedWidth(kRoundWidth);
      auto* title = new AppText(roundLabel(round), AppTextStyles::bodyStrong(), column);
      title->setObjectName(QStringLiteral("bracket-round-title"));
      column->layout()->addWidget(title);
      for (const TournamentMatchModel& m : s.matches) {
        if (m.roundNumber != round) continue;
        auto* tile = new QFrame(column);
        tile->setObjectName(QStringLiteral("match-") + m.id);
        tile->setStyleSheet(QStringLiteral("QFrame#match-%1 { background: #F6F5F2; border: 1px solid #E3E0D9; "
                                           "border-radius: 8px; }").arg(m.id));
        auto* lines = new QVBoxLayout(tile);
        lines->setContentsMargins(10, 8, 10, 8);
        lines->setSpacing(4);
        lines->addWidget(new AppText(QStringLiteral("مباراة ") + formatNumber(static_cast<double>(m.matchNumber)),
                                     AppTextStyles::captionMuted(), tile));
        const QString winner = participantName(m.winnerParticipantId);
        // Adds one player's line to the tile. The winner's name must be non-empty to count, so a
        // match without a known winner has no line in bold. The score is tested for presence and
        // not for its value: a score of 0 is shown as 0, and a missing one as a dash.
        auto slot = [&](const std::optional<QString>& id, const std::optional<int64_t>& score, const char* key) {
          QString name = participantName(id);
          if (name.isEmpty()) name = QStringLiteral("قيد الانتظار");
          auto* line = new QHBoxLayout;
          line->setSpacing(6);
          const bool won = !winner.isEmpty() && name == winner;
          auto* who = new AppText(name, won ? AppTextStyles::bodyStrong() : AppTextStyles::body(), tile);
          who->setObjectName(QString::fromLatin1(key));
          line->addWidget(who, 1);
          auto* points = new LtrText(score ? formatNumber(static_cast<double>(*score)) : QStringLiteral("-"),
                                     AppTextStyles::bodyStrong(), tile);
          points->setObjectName(QString::fromLatin1(key) + QStringLiteral("-score"));
          line->addWidget(points);
          lines->addLayout(line);
        };
        slot(m.playerOneParticipantId, m.playerOneScore, "match-slot-one");
        slot(m.playerTwoParticipantId, m.playerTwoScore, "match-slot-two");
        if (!winner.isEmpty()) {
          auto* won = new AppText(QStringLiteral("الفائز: ") + winner, AppTextStyles::bodyStrong(), tile);
          won->setObjectName(QStringLiteral("match-winner"));
          lines->addWidget(won);
        }
        // A result can be entered once both slots resolve to loaded participants and the match is
        // not completed. Unlike the buttons of the summary, this one is left out during a write
        // instead of being disabled.
        const bool filled = !participantName(m.playerOneParticipantId).isEmpty() &&
                            !participantName(m.playerTwoParticipantId).isEmpty();
        if (m.status != QLatin1String("completed") && filled && !s.isSubmitting) {
          auto* result = new AppButton(QStringLiteral("تسجيل النتيجة"), ButtonKind::text, tile);
          result->setObjectName(QStringLiteral("match-result-") + m.id);
          result->setAppIcon(AppIcons::edit);
          // The handler keeps a copy of the match, because `m` refers into the state's list and
          // would dangle once a new state replaces it.
          const TournamentMatchModel match = m;
          result->setOnPressed([this, match] { openResult(match); });
          lines->addWidget(result, 0, Qt::AlignLeading);
        }
        column->layout()->addWidget(tile);
      }
      static_cast<QVBoxLayout*>(column->layout())->addStretch(1);
      row->addWidget(column, 0, Qt::AlignTop);
    }
    row->addStretch(1);
    auto* scroll = tournamentScroll(rounds, Qt::Horizontal);
    // The vertical bar of this area is off, so content beyond its height would be out of reach.
    // The minimum height therefore follows the size hint of the rounds, with 16 pixels to spare.
    scroll->setMinimumHeight(rounds->sizeHint().height() + 16);
    body = scroll;
  }
  return tournamentPanel(QStringLiteral("tournament-bracket-panel"), QStringLiteral("شجرة المباريات"), nullptr, body);
}

// ---- The page of the route ----

QWidget* buildTournamentsPage(AppRouter& router, std::shared_ptr<TournamentsCubit> cubit, std::optional<User> user) {
  // The back button is created if the router can go back at the moment the page is built; later
  // changes of the route stack are not followed. Otherwise the header has no leading widget.
  QWidget* leading = nullptr;
  if (router.canPop()) {
    auto* back = new AppButton(QStringLiteral("رجوع"), ButtonKind::text);
    back->setObjectName(QStringLiteral("tournaments-back"));
    back->setAppIcon(AppIcons::chevronRight);
    // The handler holds the router by reference, so the router has to outlive the page.
    back->setOnPressed([&router] { router.pop(); });
    leading = back;
  }
  auto* page = AppPageFrame::aroundScreen(
      router, new TournamentsScreen(std::move(cubit), std::move(user), leading));
  page->setObjectName(QStringLiteral("page-tournaments"));
  return page;
}

}  // namespace orvanta
