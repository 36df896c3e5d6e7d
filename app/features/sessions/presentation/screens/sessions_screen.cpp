/*
 * Shows the sessions board and turns taps into commands and dialogs. Each render takes the cubit's
 * state, updates the header and shows a loading, error, empty or board view. The board keeps its
 * own copy of the state and builds its widgets from it; between states a ticker rewrites just the
 * clock, cost and revenue texts. Actions on the board go back through the screen, which calls the
 * cubit or opens a dialog. A second timer saves elapsed times and then reloads.
 */
#include "features/sessions/presentation/screens/sessions_screen.h"

#include "core/navigation/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/clock.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_header.h"
#include "core/widgets/stat_strip.h"
#include "core/widgets/status_badge.h"
#include "features/resources/presentation/screens/resource_labels.h"
#include "features/receipts/presentation/receipt_print_notice.h"
#include "features/resources/presentation/widgets/resource_type_glyph.h"
#include "features/sessions/presentation/widgets/session_dialog_support.h"
#include "features/sessions/presentation/widgets/session_dialogs.h"
#include "features/sessions/presentation/widgets/sessions_board_support.h"
#include "features/sessions/presentation/widgets/settlement_correction_dialog.h"
#include "features/sessions/presentation/widgets/settlement_history_dialog.h"

#include <algorithm>
#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

inline constexpr AppIcon kControllerOff{0xe500};  // videogame_asset_off
inline constexpr AppIcon kPause{0xe034};
inline constexpr AppIcon kPlay{0xe037};
inline constexpr int kTileHeight = 164;
inline constexpr int kBoardMargin = 20;  // each side: the board's width is the body's less 40

// Ink for a tile's clock and cost, darker while the session is active than while it is paused.
const QColor kActiveClock{0x17, 0x17, 0x1A};
const QColor kPausedClock{0x5F, 0x5F, 0x66};

// A fixed price of the resource's default option takes precedence over its hourly rate. `dense`
// only drops the space before the hour suffix.
QString priceLine(const Resource& resource, const std::map<QString, int64_t>& fixedPrices, bool dense) {
  const auto fixed = fixedPrices.find(resource.id);
  if (fixed != fixedPrices.end()) return QStringLiteral("سعر ثابت · ") + moneyText(fixed->second);
  return moneyText(resource.hourlyRate) + (dense ? QStringLiteral("/ساعة") : QStringLiteral(" /ساعة"));
}

// Skips missing and empty parts, so no separator is left dangling when just one of them is
// present.
QString joinPresent(std::initializer_list<std::optional<QString>> parts, const QString& separator) {
  QStringList present;
  for (const auto& part : parts) {
    if (part && !part->isEmpty()) present << *part;
  }
  return present.join(separator);
}

// Runs an action when the widget itself (not one of its buttons) is clicked.
class TapFilter : public QObject {
 public:
  TapFilter(QObject* parent, std::function<void()> onTap) : QObject(parent), onTap_(std::move(onTap)) {}

 protected:
  // Buttons on the tile accept their own mouse events, so those do not reach this filter; a click
  // on a plain label passes up to the tile and does. The left release is consumed here, and other
  // events go on as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      onTap_();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onTap_;
};

// Decides two things on a tile: whether the second line names the activity and option instead of
// the resource type, and whether the rate gets a row of its own.
bool hasPricingLabel(const Session& session) {
  return (session.activityName && !session.activityName->isEmpty()) ||
         (session.pricingOptionName && !session.pricingOptionName->isEmpty());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SessionsScreen

SessionsScreen::SessionsScreen(std::shared_ptr<SessionsCubit> cubit, std::optional<User> user,
                               std::shared_ptr<const Clock> clock, SessionDialogSources dialogs, AppRouter* router,
                               QWidget* parent)
    : AppScreen(QStringLiteral("sessions-screen"), parent),
      cubit_(std::move(cubit)),
      user_(std::move(user)),
      clock_(std::move(clock)),
      dialogs_(std::move(dialogs)),
      router_(router) {
  QList<QWidget*> actions;
  // Without a signed-in user, or without the permission to reverse a settlement, the header has no
  // history button.
  if (user_ && PermissionChecker().hasPermission(user_->role, Permission::reverseSettlement, {.userId = user_->id})) {
    auto* history = new AppIconButton(AppIcons::history, QStringLiteral("سجل الجلسات المنتهية"));
    history->setObjectName(QStringLiteral("sessions-history"));
    connect(history, &QAbstractButton::clicked, this, [this] { openHistory(); });
    actions << history;
  }
  actions << refreshAction(QStringLiteral("sessions-refresh"), [this] { cubit_->refresh(); });
  // Created without an action: render() supplies one at each state, since it depends on which
  // resources are available then.
  startPill_ = new ActionPill(QStringLiteral("بدء جلسة"), {}, AppIcons::playCircle);
  startPill_->setObjectName(QStringLiteral("sessions-start"));
  actions << startPill_;

  QWidget* leading = nullptr;
  // Decided once, when the screen is built: the back button appears if there is a page to return
  // to at that moment.
  if (router_ && router_->canPop()) {
    auto* back = new AppIconButton(AppIcons::chevronRight, QStringLiteral("رجوع"));
    back->setObjectName(QStringLiteral("sessions-back"));
    connect(back, &QAbstractButton::clicked, this, [this] {
      if (router_) router_->pop();
    });
    leading = back;
  }
  // The counts change with every state, so the header shows a text of the screen's own.
  subtitle_ = new AppText(QString(), AppTextStyles::captionMuted());
  subtitle_->setObjectName(QStringLiteral("sessions-subtitle"));
  setHeader({.title = QStringLiteral("الجلسات"), .subtitleContent = subtitle_, .leading = leading, .actions = actions});

  // Holds the one view on show; renderContent() replaces the widget in it.
  contentLayout_ = new QVBoxLayout;
  contentLayout_->setContentsMargins(0, 0, 0, 0);
  column()->addLayout(contentLayout_, 1);

  follow(cubit_);

  // Runs for as long as the screen exists, whatever view it shows, unlike the board's ticker,
  // which stops when no session is active.
  snapshotTimer_ = new QTimer(this);
  snapshotTimer_->setObjectName(QStringLiteral("sessions-snapshot-timer"));
  snapshotTimer_->setInterval(kSnapshotIntervalMs);
  connect(snapshotTimer_, &QTimer::timeout, this, &SessionsScreen::snapshotTick);
  snapshotTimer_->start();

  start([this] { cubit_->loadSessionsData(); }, FirstLoad::afterSetUp);
}

// As a child object the timer is deleted by the QObject base, after this class's own members are
// gone. Stopping it here ends the ticks before that.
SessionsScreen::~SessionsScreen() { snapshotTimer_->stop(); }

void SessionsScreen::snapshotTick() {
  // The reload waits until the times have been saved, so it follows the writes instead of racing
  // them. If the save ends in an exception, Qt skips this continuation and the tick does not
  // reload. The guarded pointer covers a screen closed in the meantime.
  cubit_->snapshotAllSessionsTimes().then(continuationContext(this), [self = QPointer(this)] {
    if (self) self->cubit_->refresh();
  });
}

// Empty while loading or after an error, when counts would be misleading. Availability is judged
// against the active sessions as well as the resource's stored status.
QString SessionsScreen::subtitle() const {
  const SessionsState& state = cubit_->state();
  if (state.isLoading || state.error) return {};
  int active = 0;
  for (const Session& session : state.activeSessions) active += session.status == SessionStatus::Active ? 1 : 0;
  int available = 0;
  for (const Resource& resource : state.resources) {
    available += effectiveStatus(resource, state.activeSessions) == ResourceStatus::Available ? 1 : 0;
  }
  return formatNumber(active) + QStringLiteral(" نشطة · ") + formatNumber(available) + QStringLiteral(" متاحة");
}

void SessionsScreen::render() {
  const SessionsState& state = cubit_->state();
  subtitle_->setText(subtitle());
  std::vector<Resource> available;
  for (const Resource& resource : state.resources) {
    if (effectiveStatus(resource, state.activeSessions) == ResourceStatus::Available) available.push_back(resource);
  }
  // The action captures its own copy of the available resources, so the dialog offers those of the
  // latest render. With none available, an empty action replaces the earlier one, which would
  // still offer the old list.
  if (available.empty()) {
    startPill_->setOnPressed({});
  } else {
    startPill_->setOnPressed([this, available] { openStart(available); });
  }
  renderContent();
}

// A board already on show is given the new data and stays in place, so its scroll area survives a
// refresh. Any other case builds a new view, even when the kind is unchanged, as with one error
// after another.
void SessionsScreen::renderContent() {
  const SessionsState& state = cubit_->state();
  const Shown wanted = state.isLoading ? Shown::loading : state.error ? Shown::error : Shown::body;
  if (wanted == Shown::body && shown_ == Shown::body && body_) {
    body_->setData(state, filter_);
    return;
  }
  // The retry button of the error view can lead here from its own click, so the old view goes
  // through discardLater instead of being deleted on the spot. The pointers are cleared at once,
  // because body_ may point at that same view.
  discardLater(content_);
  content_ = nullptr;
  body_ = nullptr;
  shown_ = wanted;
  switch (wanted) {
    case Shown::loading:
      content_ = new LoadingIndicator(QStringLiteral("جاري تحميل البيانات..."), 28, this);
      content_->setObjectName(QStringLiteral("sessions-loading"));
      break;
    case Shown::error: {
      auto* holder = new QWidget(this);
      auto* layout = new QVBoxLayout(holder);
      layout->setContentsMargins(kBoardMargin, kBoardMargin, kBoardMargin, kBoardMargin);
      // Dereferencing is valid here because this case is chosen only when the state holds an
      // error.
      auto* error = new CompactErrorMessage(*state.error, [this] { cubit_->refresh(); }, holder);
      error->setObjectName(QStringLiteral("sessions-error"));
      layout->addWidget(error);
      layout->addStretch(1);
      content_ = holder;
      break;
    }
    case Shown::body:
    // `wanted` is never none; the label is there to complete the switch.
    case Shown::none:
      if (state.resources.empty()) {
        content_ = new EmptyState(kControllerOff,
                                  QStringLiteral("لا توجد موارد بعد. أضف الموارد من الإعدادات لتظهر لوحة التشغيل هنا."),
                                  {}, nullptr, this);
        content_->setObjectName(QStringLiteral("sessions-empty-setup"));
        shown_ = Shown::error;  // rebuilt at the next state, like an error view
      } else {
        body_ = new SessionsLoadedBody(this, clock_, this);
        body_->setData(state, filter_);
        content_ = body_;
      }
      break;
  }
  contentLayout_->addWidget(content_);
}

// The filter is kept on the screen, not just in the board, so it outlives a board replaced by the
// loading or error view. While no board exists the choice is stored and applied when one is built.
void SessionsScreen::selectFilter(const QString& key) {
  filter_ = key;
  if (body_) body_->setData(cubit_->state(), filter_);
}

void SessionsScreen::handleResourceTap(const Resource& resource) {
  // Remembered even when the tap opens nothing: the start dialog opened later from the header uses
  // it as its initial choice.
  lastTapped_ = resource.id;
  // Both conditions count: the resource's own status must be available and no listed session may
  // occupy it. A tap on a busy or out-of-service tile therefore opens no dialog.
  if (!sessionOnResource(cubit_->state().activeSessions, resource.id) && resource.status == ResourceStatus::Available) {
    openStart({resource});
  }
}

void SessionsScreen::openStart(std::vector<Resource> resources) {
  std::optional<QString> initial = lastTapped_;
  // A single resource is its own initial choice, whatever was tapped last. With several, the last
  // tapped one is proposed, or none if nothing has been tapped yet.
  if (resources.size() == 1) initial = resources.front().id;
  showStartSessionDialog(this, cubit_, dialogs_, std::move(resources), user_, initial, emptyCustomerSearch);
}

void SessionsScreen::openEnd(const Session& session) {
  // The callback may run after the board has been rebuilt or the screen closed, so it carries a
  // copy of the session id and a guarded pointer to the screen. A dialog that ends without success
  // shows nothing here.
  showEndSessionDialog(this, cubit_, dialogs_, session, user_, clock_,
                       [self = QPointer(this), id = session.id](bool ended) {
                         if (!self || !ended) return;
                         showSuccessMessage(self, QStringLiteral("تم إنهاء الجلسة بنجاح"));
                         // Printing is followed separately from the end itself: its failure text
                         // says that the session has ended but the receipt could not be printed,
                         // so nobody tries to end it again.
                         watchReceiptPrint(self, self->dialogs_.receipts, QStringLiteral("session"), id,
                                           QStringLiteral("تم إنهاء الجلسة، لكن تعذرت طباعة الإيصال"));
                       });
}

void SessionsScreen::openVoid(const Session& session) {
  showVoidSessionDialog(this, cubit_, session, user_, [self = QPointer(this)](bool voided) {
    if (self && voided) showSuccessMessage(self, QStringLiteral("تم إلغاء الجلسة مع الاحتفاظ بسجل المراجعة"));
  });
}

void SessionsScreen::openHistory() {
  // The user's id is dereferenced below, so without a user nothing opens. The history state holder
  // is requested at each opening, while the one for corrections is passed on as a factory.
  if (!user_) return;
  showSettlementHistoryDialog(this, dialogs_.newSettlementHistory(), user_->id,
                              correctionDialogCorrector(dialogs_.newSettlementCorrection, dialogs_.receipts));
}

void SessionsScreen::pause(const QString& sessionId) { runToggle(sessionId, true); }

void SessionsScreen::resume(const QString& sessionId) { runToggle(sessionId, false); }

// Pause and resume differ only in the cubit call and the texts. The command answers just true or
// false, so on failure the reason is read from the cubit's state; if there is none, the prefix
// stands alone.
void SessionsScreen::runToggle(const QString& sessionId, bool pausing) {
  QFuture<bool> command = pausing ? cubit_->pauseSession(sessionId) : cubit_->resumeSession(sessionId);
  command.then(continuationContext(this), [self = QPointer(this), pausing](bool ok) {
    if (!self) return;
    if (ok) {
      showSuccessMessage(self, pausing ? QStringLiteral("تم إيقاف الجلسة مؤقتاً") : QStringLiteral("تم استئناف الجلسة"));
      return;
    }
    const QString prefix = pausing ? QStringLiteral("فشل إيقاف الجلسة: ") : QStringLiteral("فشل استئناف الجلسة: ");
    showFailureMessage(self, prefix + self->cubit_->state().error.value_or(QString()));
  });
}

// ---------------------------------------------------------------------------------------------
// SessionsLoadedBody

SessionsLoadedBody::SessionsLoadedBody(SessionsScreen* screen, std::shared_ptr<const Clock> clock, QWidget* parent)
    : QWidget(parent), screen_(screen), clock_(std::move(clock)) {
  setObjectName(QStringLiteral("sessions-loaded-body"));
  // Created stopped; setData() starts it once an active session is present.
  ticker_ = new QTimer(this);
  ticker_->setObjectName(QStringLiteral("sessions-redraw-ticker"));
  ticker_->setInterval(SessionsScreen::kRedrawIntervalMs);
  connect(ticker_, &QTimer::timeout, this, &SessionsLoadedBody::redraw);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("sessions-scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // With the page resized to the viewport and no horizontal bar, the board must fit the width it
  // gets, which is why resizeEvent() picks the layout anew.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget(scroll);
  layout_ = new QVBoxLayout(page);
  layout_->setContentsMargins(kBoardMargin, 16, kBoardMargin, 20);
  layout_->setSpacing(16);
  scroll->setWidget(page);
  outer->addWidget(scroll);
}

// Uses the injected clock when there is one, so clocks and costs follow it, and the system time
// otherwise.
DateTime SessionsLoadedBody::now() const {
  return clock_ ? DateTime::fromQDateTime(clock_->now()) : DateTime::now();
}

bool SessionsLoadedBody::isTicking() const { return ticker_->isActive(); }

int SessionsLoadedBody::boardWidth() const { return width() - 2 * kBoardMargin; }

void SessionsLoadedBody::setData(const SessionsState& state, const QString& filter) {
  // A copy, because later ticks, resizes and filter changes work from it without asking the cubit.
  state_ = state;
  filter_ = filter;
  const bool anyActive = std::any_of(state_.activeSessions.begin(), state_.activeSessions.end(),
                                     [](const Session& s) { return s.status == SessionStatus::Active; });
  // Started only when stopped, since starting a running QTimer begins its interval anew and
  // frequent states would delay the next tick. Paused sessions alone do not keep it running.
  if (anyActive && !ticker_->isActive()) ticker_->start();
  if (!anyActive) ticker_->stop();
  rebuild();
}

void SessionsLoadedBody::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int width = boardWidth();
  // Rebuilds only when the layout would change: a different column count, or the wide header
  // switching on or off. With margins of 20 on each side, widening the body from 1239 to 1240
  // takes the board from 1199 to 1200 and makes it wide; most other steps keep the widgets.
  if (sessionsGridColumns(width) != columns_ || (width >= 1200) != wide_) rebuild();
}

// Runs at each tick and changes texts only, so no widget is created or replaced and menus, focus
// and scrolling are left alone. The revenue adds up all listed sessions, paused ones included,
// exactly as rebuild() does.
void SessionsLoadedBody::redraw() {
  const DateTime at = now();
  int64_t revenue = 0;
  for (const Session& session : state_.activeSessions) revenue += liveSessionCostPiastres(session, at);
  if (revenue_) revenue_->setText(moneyText(revenue));
  // Cells store a session id, not a pointer, because the session list is replaced at each new
  // state. The session is looked up again here, and a cell whose session is no longer listed keeps
  // its text.
  for (const LiveCell& cell : cells_) {
    const Session* session = nullptr;
    for (const Session& s : state_.activeSessions) {
      if (s.id == cell.sessionId) session = &s;
    }
    if (!session) continue;
    // Each cell brings its own formatter, so a tile's clock and a dense row's subtitle are
    // refreshed by the same loop.
    if (cell.clock) cell.clock->setText(cell.clockText(*session, at));
    if (cell.cost) cell.cost->setText(moneyText(liveSessionCostPiastres(*session, at)));
  }
}

// Builds the whole board from state_ and filter_: summary, title with filter chips, then the
// resources as tiles, dense rows or an empty note.
void SessionsLoadedBody::rebuild() {
  // A filter chip's click leads here while the chip is still handling it, hence the deferred
  // discard. cells_ and revenue_ point into the discarded widgets and must be emptied with them,
  // or the next tick would write to texts no longer on the board.
  discardLater(inner_);
  cells_.clear();
  revenue_ = nullptr;
  const int width = boardWidth();
  // Zero columns means that the board is too narrow for tiles and shows dense rows instead.
  columns_ = sessionsGridColumns(width);
  wide_ = width >= 1200;
  inner_ = new QWidget(layout_->parentWidget());
  auto* column = new QVBoxLayout(inner_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  const DateTime at = now();

  // Summary.
  int available = 0;
  int active = 0;
  int paused = 0;
  int64_t revenue = 0;
  for (const Resource& resource : state_.resources) {
    available += effectiveStatus(resource, state_.activeSessions) == ResourceStatus::Available ? 1 : 0;
  }
  for (const Session& session : state_.activeSessions) {
    active += session.status == SessionStatus::Active ? 1 : 0;
    paused += session.status == SessionStatus::Paused ? 1 : 0;
    revenue += liveSessionCostPiastres(session, at);
  }
  auto* summary = new StatStrip({{QStringLiteral("الأجهزة"), formatNumber(static_cast<double>(state_.resources.size()))},
                                 {QStringLiteral("المتاح"), formatNumber(available)},
                                 {QStringLiteral("النشط"), formatNumber(active)},
                                 {QStringLiteral("المتوقف"), formatNumber(paused)},
                                 {QStringLiteral("إيراد الآن"), moneyText(revenue)}},
                                std::nullopt, inner_);
  summary->setObjectName(QStringLiteral("sessions-summary"));
  // The strip creates its own texts, so the one for the revenue is found by its content in the
  // last cell. Revenue must therefore stay the last entry above. If nothing matches, revenue_
  // stays null and redraw() skips it.
  if (!summary->cells().isEmpty()) {
    const QList<AppText*> texts = summary->cells().last()->findChildren<AppText*>();
    for (AppText* text : texts) {
      if (text->text() == moneyText(revenue)) revenue_ = text;
    }
  }
  if (revenue_) revenue_->setObjectName(QStringLiteral("sessions-revenue-now"));
  column->addWidget(summary);

  // Title and filter bar.
  auto* boardHeader = new QWidget(inner_);
  // A row when wide, a column otherwise. The casts give both branches the common base type that
  // the conditional needs, so the code below can treat them alike.
  QBoxLayout* headerLayout = wide_ ? static_cast<QBoxLayout*>(new QHBoxLayout(boardHeader))
                                   : static_cast<QBoxLayout*>(new QVBoxLayout(boardHeader));
  headerLayout->setContentsMargins(0, 0, 0, 0);
  headerLayout->setSpacing(8);
  auto* title = new AppText(QStringLiteral("الأجهزة الآن"), AppTextStyles::sectionTitle(), boardHeader);
  title->setHeading(true);
  headerLayout->addWidget(title);
  if (wide_) headerLayout->addStretch(1);
  auto* filterScroll = new QScrollArea(boardHeader);
  filterScroll->setObjectName(QStringLiteral("sessions-filter-bar"));
  filterScroll->setFrameShape(QFrame::NoFrame);
  filterScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  filterScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  filterScroll->setWidgetResizable(true);
  filterScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  auto* chips = new QWidget(filterScroll);
  chips->setAutoFillBackground(false);
  auto* chipRow = new QHBoxLayout(chips);
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(6);
  // The chips are counted over all resources and sessions, not over the filtered ones, so each
  // count stays true whichever chip is selected.
  for (const SessionsFilterData& filter : sessionsFilters(state_.resources, state_.activeSessions)) {
    auto* chip = new AppChoiceChip(filter.label + QStringLiteral("  ") + formatNumber(filter.count), chips);
    chip->setObjectName(QStringLiteral("sessions-filter-") + filter.key);
    chip->setSelected(filter.key == filter_);
    chip->setAccessibleDescription(filter.key == filter_ ? QStringLiteral("selected") : QString());
    // The key is copied, as the loop variable is gone by the time of a click. The choice goes to
    // the screen, which stores it and calls setData(), so the chips are rebuilt with the new
    // selection.
    connect(chip, &QAbstractButton::clicked, this, [this, key = filter.key] { screen_->selectFilter(key); });
    chipRow->addWidget(chip);
  }
  chipRow->addStretch(1);
  filterScroll->setWidget(chips);
  filterScroll->setFixedHeight(chips->sizeHint().height() + 4);
  headerLayout->addWidget(filterScroll, wide_ ? 0 : 1);
  // In the wide header the stretch beside the title claims the free space; the minimum width keeps
  // all chips in view. In the narrow header the bar scrolls sideways instead.
  if (wide_) filterScroll->setMinimumWidth(chips->sizeHint().width() + 4);
  column->addWidget(boardHeader);

  // The resources.
  std::vector<const Resource*> shown;
  // Collects pointers into state_.resources, valid for the length of this method because state_
  // does not change in it. Handlers that live longer capture copies of the resource.
  for (const Resource& resource : state_.resources) {
    if (passesSessionsFilter(filter_, effectiveStatus(resource, state_.activeSessions))) shown.push_back(&resource);
  }
  if (shown.empty()) {
    auto* empty = new EmptyState(kControllerOff, QStringLiteral("لا توجد أجهزة في هذا العرض. غيّر الفلتر أو أضف أجهزة."),
                                 {}, nullptr, inner_);
    empty->setObjectName(QStringLiteral("sessions-filter-empty"));
    column->addWidget(empty);
  } else if (columns_ > 0) {
    auto* grid = new QWidget(inner_);
    grid->setObjectName(QStringLiteral("sessions-grid"));
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(12);
    gridLayout->setVerticalSpacing(12);
    for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
      const Resource& resource = *shown[static_cast<size_t>(i)];
      // Fills row by row: with 3 columns, index 7 lands in row 2, column 1, both counted from 0.
      // The branch condition guarantees columns_ is above zero for the division.
      gridLayout->addWidget(buildTile(resource, sessionOnResource(state_.activeSessions, resource.id), grid),
                            i / columns_, i % columns_);
    }
    // Equal stretch keeps the columns equally wide even when there are fewer tiles than columns.
    for (int c = 0; c < columns_; ++c) gridLayout->setColumnStretch(c, 1);
    column->addWidget(grid);
  } else {
    auto* list = new DenseListPanel({}, nullptr, DenseListPanel::Sizing::shrinkWrap, inner_);
    list->setObjectName(QStringLiteral("sessions-list"));
    QList<QWidget*> rows;
    for (const Resource* resource : shown) {
      rows << buildDenseRow(*resource, sessionOnResource(state_.activeSessions, resource->id), list);
    }
    list->setRows(rows);
    column->addWidget(list);
  }
  // Takes up spare height so the board stays at the top of the page.
  column->addStretch(1);
  layout_->addWidget(inner_);
}

// The menu is a child of its button, so both go when the board is rebuilt.
QWidget* SessionsLoadedBody::buildOverflow(const Session& session, const QString& resourceId, QWidget* parent) {
  auto* more = new AppIconButton(AppIcons::moreVert, QStringLiteral("خيارات أخرى"), parent, 18);
  more->setFixedSize(28, 28);
  more->setObjectName(QStringLiteral("session-options-") + resourceId);
  auto* menu = new QMenu(more);
  menu->setObjectName(QStringLiteral("session-options-menu-") + resourceId);
  menu->setLayoutDirection(Qt::RightToLeft);
  menu->setStyleSheet(QStringLiteral("QMenu::item { color: %1; }").arg(AppColors::danger.name()));
  QAction* voidAction = menu->addAction(QStringLiteral("إلغاء الجلسة"));
  voidAction->setObjectName(QStringLiteral("session-void-") + resourceId);
  // The session is captured by value, since the reference points into state_, which a refresh may
  // replace while the menu is open.
  connect(voidAction, &QAction::triggered, this, [this, session] { screen_->openVoid(session); });
  // popup() returns at once, so ticks and refreshes go on while the menu is open. The point is the
  // button's lower left corner in screen coordinates.
  connect(more, &QAbstractButton::clicked, menu, [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
  return more;
}

// Lays out header, body and footer for one resource. `session` is null when no session occupies
// it; the body then shows a price or the status, and the footer has a start button only if the
// resource is available.
QWidget* SessionsLoadedBody::buildTile(const Resource& resource, const Session* session, QWidget* parent) {
  const ResourceStatus status = effectiveStatus(resource, state_.activeSessions);
  const ShownStatusLook look = shownStatusLook(status);
  const bool muted = status == ResourceStatus::Maintenance || status == ResourceStatus::Disabled;
  const bool active = session && session->status == SessionStatus::Active;
  // A darker border while the session is active; muted grey when out of service.
  auto* tile = new PanelBox(active ? AppColors::textSecondary : AppColors::hairline,
                            muted ? AppColors::surfaceMuted : AppColors::surface, parent, active ? 1.5 : 1);
  tile->setObjectName(QStringLiteral("session-tile-") + resource.id);
  tile->setFixedHeight(kTileHeight);
  tile->setMinimumWidth(250);
  tile->setCursor(Qt::PointingHandCursor);
  auto* column = new QVBoxLayout(tile);
  // A running tile holds six rows; with these gaps they fit the tile's height, so no row (the
  // name first of all) is squeezed below its line and drawn with its lower strokes cut off.
  column->setContentsMargins(12, 7, 12, 7);
  column->setSpacing(2);

  // Header.
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(new ResourceTypeGlyph(resourceTypeFromStored(resource.type), muted, resource.imagePath, tile),
                  0, Qt::AlignTop);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  auto* name = new AppText(resource.name,
                           muted ? AppTextStyles::bodyStrong().withColor(AppColors::textMuted) : AppTextStyles::bodyStrong(),
                           tile);
  name->setObjectName(QStringLiteral("session-tile-name"));
  name->setScaleDownToFit(true);  // a long name shrinks rather than being cut beside the badge
  // With an ignored width hint a long name takes the space that is left instead of widening its
  // tile; the detail line and the customer name below do the same.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  names->addWidget(name);
  QString second;
  if (session && hasPricingLabel(*session)) {
    second = joinPresent({session->activityName, session->pricingOptionName}, QStringLiteral(" · "));
  } else {
    second = resourceTypeLabel(resource.type);
    if (resource.zone && !resource.zone->isEmpty()) second += QStringLiteral(" • ") + *resource.zone;
  }
  auto* secondLine = new AppText(second, AppTextStyles::captionMuted(), tile);
  secondLine->setObjectName(QStringLiteral("session-tile-detail"));
  // The line may have less room than its text needs, so the tooltip carries it in full.
  secondLine->setToolTip(second);
  secondLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  names->addWidget(secondLine);
  head->addLayout(names, 1);
  auto* badge = new StatusBadge(look.badge, look.tone, false, tile);
  badge->setObjectName(QStringLiteral("session-status-") + resource.id);
  head->addWidget(badge, 0, Qt::AlignTop);
  if (session) head->addWidget(buildOverflow(*session, resource.id, tile), 0, Qt::AlignTop);
  column->addLayout(head);

  // Body.
  const DateTime at = now();
  if (session) {
    auto* who = new QHBoxLayout;
    who->setSpacing(6);
    auto* customer = new AppText(session->customerName, AppTextStyles::body(), tile);
    customer->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    who->addWidget(customer, 1);
    if (session->reservationId) {
      who->addWidget(new StatusBadge(QStringLiteral("من حجز"), StatusTone::accent, false, tile));
    }
    column->addLayout(who);
    if (hasPricingLabel(*session)) {
      // Shows the rate locked into the session, not the resource's current hourly rate, so a later
      // price change does not alter what a running session displays.
      const QString rate = session->isFixedPrice()
                               ? QStringLiteral("سعر ثابت · ") + moneyText(session->fixedPrice.value_or(0))
                               : moneyText(session->lockedHourlyRate) + QStringLiteral("/ساعة");
      column->addWidget(new AppText(rate, AppTextStyles::captionMuted(), tile));
    }
    const QColor ink = active ? kActiveClock : kPausedClock;
    auto* live = new QHBoxLayout;
    // Tabular figures share one width, so the digits do not shift sideways as the clock ticks.
    auto* clock = new LtrText(sessionClockText(session->elapsedTime(at)),
                              AppTextStyles::figureLarge().withColor(ink).withTabularFigures(), tile);
    clock->setObjectName(QStringLiteral("session-clock-") + resource.id);
    auto* cost = new LtrText(moneyText(liveSessionCostPiastres(*session, at)),
                             AppTextStyles::bodyStrong().withColor(ink).withTabularFigures(), tile);
    cost->setObjectName(QStringLiteral("session-cost-") + resource.id);
    live->addWidget(clock);
    live->addStretch(1);
    live->addWidget(cost, 0, Qt::AlignBottom);
    column->addLayout(live);
    // Registers the two texts for redraw(). The formatter matches the one used for the first text
    // above, so a tick changes the time and not its form.
    cells_.push_back({session->id, clock, cost, [](const Session& s, const DateTime& t) {
                        return sessionClockText(s.elapsedTime(t));
                      }});
  } else {
    const QString text = status == ResourceStatus::Available ? priceLine(resource, state_.fixedDefaultPrices, false)
                                                             : look.longLabel;
    auto* line = new AppText(text, AppTextStyles::body().withColor(AppColors::textSecondary), tile);
    line->setObjectName(QStringLiteral("session-tile-price-") + resource.id);
    column->addWidget(line);
  }
  column->addStretch(1);

  // Footer.
  auto* foot = new QHBoxLayout;
  foot->setSpacing(8);
  if (session) {
    // The handler outlives this call, while `session` points into state_, which the next state
    // replaces; the dialog therefore gets a copy as it stood when the tile was built.
    const Session copy = *session;
    auto* end = new AppButton(QStringLiteral("إنهاء"), ButtonKind::filled, tile);
    end->setObjectName(QStringLiteral("session-end-") + resource.id);
    end->setOnPressed([this, copy] { screen_->openEnd(copy); });
    const bool paused = session->status == SessionStatus::Paused;
    auto* toggle = new AppButton(paused ? QStringLiteral("استئناف") : QStringLiteral("إيقاف مؤقت"), ButtonKind::outlined, tile);
    toggle->setObjectName(QStringLiteral("session-toggle-") + resource.id);
    // Whether the button pauses or resumes is fixed when the tile is built. That holds because
    // each new state rebuilds the tiles, so label and command always belong together.
    toggle->setOnPressed([this, id = session->id, paused] {
      if (paused) screen_->resume(id);
      else screen_->pause(id);
    });
    foot->addWidget(end, 1);
    foot->addWidget(toggle, 1);
  } else if (status == ResourceStatus::Available) {
    auto* start = new AppButton(QStringLiteral("بدء"), ButtonKind::filled, tile);
    start->setObjectName(QStringLiteral("session-start-") + resource.id);
    start->setOnPressed([this, resource] { screen_->openStart({resource}); });
    foot->addWidget(start, 1);
  } else {
    foot->addSpacing(36);
    foot->addStretch(1);
  }
  column->addLayout(foot);

  // Taller only when the rows cannot fit at all (a larger text scale): cut lines read as other
  // words in Arabic.
  tile->setFixedHeight(std::max(kTileHeight, column->minimumSize().height()));

  // A tap anywhere outside the buttons.
  auto* tap = new TapFilter(tile, [this, resource] { screen_->handleResourceTap(resource); });
  // The filter is a child of the tile and ends with it. On a tile with a session, a tap only
  // records the resource as last tapped.
  tile->installEventFilter(tap);
  return tile;
}

// The narrow counterpart of buildTile(): the same actions and object names, with customer, time
// and any fixed price gathered in the subtitle.
QWidget* SessionsLoadedBody::buildDenseRow(const Resource& resource, const Session* session, QWidget* parent) {
  const ResourceStatus status = effectiveStatus(resource, state_.activeSessions);
  const ShownStatusLook look = shownStatusLook(status);
  const DateTime at = now();
  QString subtitle;
  AppText* cost = nullptr;
  QWidget* actions = new QWidget;
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(6);
  // Used for the first text and again at each tick. It captures nothing, so it can be kept in
  // cells_ after this method returns.
  auto denseSubtitle = [](const Session& s, const DateTime& t) {
    QString text = s.customerName + QStringLiteral(" • ") + sessionHoursMinutesText(s.elapsedTime(t));
    if (s.isFixedPrice()) text += QStringLiteral(" • سعر ثابت ") + moneyText(s.fixedPrice.value_or(0));
    return text;
  };
  if (session) {
    subtitle = denseSubtitle(*session, at);
    const bool paused = session->status == SessionStatus::Paused;
    auto* toggle = new AppIconButton(paused ? kPlay : kPause, paused ? QStringLiteral("استئناف") : QStringLiteral("إيقاف مؤقت"),
                                     actions);
    toggle->setObjectName(QStringLiteral("session-toggle-") + resource.id);
    connect(toggle, &QAbstractButton::clicked, this, [this, id = session->id, paused] {
      if (paused) screen_->resume(id);
      else screen_->pause(id);
    });
    actionRow->addWidget(toggle);
    const Session copy = *session;
    auto* end = new ActionPill(QStringLiteral("إنهاء"), [this, copy] { screen_->openEnd(copy); }, {}, ActionPillVariant::primary,
                               actions);
    end->setObjectName(QStringLiteral("session-end-") + resource.id);
    actionRow->addWidget(end);
    actionRow->addWidget(buildOverflow(*session, resource.id, actions));
    cost = new LtrText(moneyText(liveSessionCostPiastres(*session, at)), AppTextStyles::bodyStrong().withTabularFigures());
    cost->setObjectName(QStringLiteral("session-cost-") + resource.id);
  } else if (status == ResourceStatus::Available) {
    subtitle = priceLine(resource, state_.fixedDefaultPrices, true);
    auto* start = new ActionPill(QStringLiteral("بدء"), [this, resource] { screen_->openStart({resource}); },
                                 AppIcons::playCircle, ActionPillVariant::primary, actions);
    start->setObjectName(QStringLiteral("session-start-") + resource.id);
    actionRow->addWidget(start);
  } else {
    subtitle = look.longLabel;
  }
  auto* row = new DenseRow({.title = resource.name,
                            .subtitle = subtitle,
                            .statusColor = look.dot,
                            .trailing = cost,
                            .action = actions,
                            .titleWidth = 140,
                            .onTap = [this, resource] { screen_->handleResourceTap(resource); }},
                           parent);
  // The same name as the tile's, so a resource is found under one name in either layout.
  row->setObjectName(QStringLiteral("session-tile-") + resource.id);
  // Comes after the row is created, because the text to refresh is the row's own subtitle. Rows
  // without a session show nothing that changes with time and are not registered.
  if (session) cells_.push_back({session->id, row->subtitleText(), cost, denseSubtitle});
  return row;
}

}  // namespace orvanta
