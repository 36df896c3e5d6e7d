/*
 * Lists ended sessions with the corrections recorded against their settlements, and starts a new
 * correction from a row's button. The cubit's state drives the view: a state change calls render,
 * which picks spinner, error or list, and showRows flattens sessions and corrections into one run
 * of rows. A button press goes through correct to the injected corrector. A recorded result
 * reloads the cubit, and keepInView_ carries the session's id across that reload so the new rows
 * can scroll back to it.
 */
#include "features/sessions/presentation/widgets/settlement_history_dialog.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/bidi_text.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "features/customers/presentation/widgets/customer_packages_panel.h"
#include "features/receipts/presentation/receipt_print_notice.h"
#include "features/sessions/presentation/cubit/settlement_history_cubit.h"
#include "features/sessions/presentation/widgets/session_dialog_support.h"
#include "features/sessions/presentation/widgets/settlement_correction_dialog.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace orvanta {

namespace {

inline constexpr AppIcon kSubItemArrow{0xe5d9};  // subdirectory_arrow_left

QString plainMoney(int64_t piastres) { return formatPiastresWithCurrency(piastres); }

QString localMinute(const DateTime& at) { return formatIsoMinute(at); }

// The match is exact and case-sensitive. A code with no entry here is shown as it is stored
// instead of leaving a gap in the subtitle.
QString methodLabel(const QString& method) {
  if (method == QLatin1String("mixed")) return QStringLiteral("مقسّم");
  if (method == QLatin1String("cash")) return QStringLiteral("نقداً");
  if (method == QLatin1String("card")) return QStringLiteral("بطاقة");
  if (method == QLatin1String("eWallet")) return QStringLiteral("محفظة إلكترونية");
  if (method == QLatin1String("on_account")) return QStringLiteral("آجل");
  return method;
}

// There is no default branch: full leaves the switch and takes the final return, which also
// answers for a value outside the listed cases. A status added to the enum would read as fully
// reversed until it gets its own case.
std::pair<QString, StatusTone> statusLook(SettlementCorrectionStatus status) {
  switch (status) {
    case SettlementCorrectionStatus::none:
      return {QStringLiteral("بدون تصحيح"), StatusTone::neutral};
    case SettlementCorrectionStatus::partial:
      return {QStringLiteral("مصححة جزئياً"), StatusTone::warning};
    case SettlementCorrectionStatus::full:
      break;
  }
  return {QStringLiteral("معكوسة بالكامل"), StatusTone::error};
}

// Starts empty but needs its layout from the beginning, because render adds body_ through
// content()->layout().
QWidget* historyBody() {
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  return body;
}

// One row of the list: a session, or one correction recorded against the session before it.
struct HistoryEntry {
  const Session* session = nullptr;
  // Null on a session row; the row builder tests this to choose between the two looks.
  const SettlementCorrection* correction = nullptr;
};

// The state the rows were built from, kept while the list shows them.
struct ShownHistory {
  SettlementHistoryState state;
  // Pointers into state above, so they are filled after the copy is made, and state must not be
  // replaced while they are in use.
  std::vector<HistoryEntry> entries;
};

// Fills title, end time and cost first, then badge and button. A null summary returns after the
// first step; an empty onCorrect keeps the badge but adds no button.
DenseListRow sessionRow(const Session& session, const SettlementCorrectionSummary* summary,
                        std::function<void()> onCorrect) {
  QStringList subtitle;
  if (session.endTime) subtitle << localMinute(*session.endTime);
  subtitle << plainMoney(session.totalCost);
  DenseListRow row;
  row.id = session.id;
  row.key = QStringLiteral("settlement-session-");
  row.title = session.customerName;
  row.titleKey = QStringLiteral("settlement-title-");
  row.subtitle = subtitle.join(QStringLiteral(" · "));
  row.subtitleKey = QStringLiteral("settlement-subtitle-");
  row.titleWidth = 160;
  if (!summary) return row;
  const auto [label, tone] = statusLook(summary->status());
  row.trailingInColumns = true;
  row.trailing.push_back(ListPart::badge(QStringLiteral("settlement-status-"), label, tone));
  if (onCorrect) {
    ListPart fix = ListPart::textButton(QStringLiteral("settlement-correct-"), QStringLiteral("تصحيح التسوية"));
    fix.onActivate = std::move(onCorrect);
    row.trailing.push_back(std::move(fix));
  }
  return row;
}

// A correction row offers no action: its arrow is a button part made inert, there to tie the row
// to the session above. A missing employee name gets a placeholder, so the parts of the subtitle
// keep their places.
DenseListRow correctionRow(const SettlementCorrection& correction) {
  const QString kind = correction.kind == SettlementCorrectionKind::reversal ? QStringLiteral("عكس كامل")
                                                                              : QStringLiteral("إشعار دائن");
  const QStringList details = {methodLabel(correction.paymentMethod), localMinute(correction.createdAt),
                               correction.actorName.value_or(QStringLiteral("موظف غير معروف")), correction.reason};
  DenseListRow row;
  row.id = correction.id;
  row.key = QStringLiteral("settlement-correction-");
  ListPart arrow = ListPart::button(QStringLiteral("settlement-correction-icon-"), kSubItemArrow, QString(), 18, 18);
  arrow.inert = true;
  arrow.color = AppColors::textMuted;
  row.leading.push_back(std::move(arrow));
  row.title = kind + QStringLiteral(" · ") + plainMoney(correction.amount);
  row.titleKey = QStringLiteral("settlement-correction-title-");
  row.subtitle = details.join(QStringLiteral(" · "));
  row.subtitleKey = QStringLiteral("settlement-correction-subtitle-");
  row.titleWidth = 160;
  row.subtitleMaxLines = 2;
  return row;
}

}  // namespace

SettlementHistoryDialog::SettlementHistoryDialog(std::shared_ptr<SettlementHistoryCubit> cubit, QString actorId,
                                                 SettlementCorrector corrector, QWidget* parent)
    : AppDialog(QStringLiteral("تصحيح تسويات الجلسات"), historyBody(), AppDialogSize::lg, parent),
      cubit_(std::move(cubit)),
      actorId_(std::move(actorId)),
      corrector_(std::move(corrector)) {
  setObjectName(QStringLiteral("settlement-history-dialog"));
  // showSettlementHistoryDialog starts the load before the dialog exists, so a state change may
  // already have passed unheard. The direct render call below draws whatever state has been
  // reached.
  connect(cubit_.get(), &CubitSignals::stateChanged, this, [this] { render(); });
  render();
}

SettlementHistoryDialog::~SettlementHistoryDialog() { cubit_->close(); }

// Keeps the list when there is one and the state is neither loading nor failed; otherwise it
// replaces the whole body. A reload that reports isLoading therefore ends with a new view and
// model, and the scroll position is lost with the old ones.
void SettlementHistoryDialog::render() {
  const SettlementHistoryState& state = cubit_->state();
  if (list_ && !state.isLoading && !state.hasError) {
    // A page asked for or added: the rows shown stay where they are.
    showRows();
    return;
  }
  discardLater(body_);
  // These point into the body just given up. They are cleared at once because render and
  // loadMoreNearTheEnd test list_ before they touch the view.
  list_ = nullptr;
  model_ = nullptr;
  more_ = nullptr;
  shownSessions_ = 0;
  if (state.isLoading) {
    body_ = new LoadingIndicator({}, 28, content());
    body_->setObjectName(QStringLiteral("settlement-history-loading"));
  } else if (state.hasError) {
    body_ = new AppText(QStringLiteral("تعذر تسجيل التصحيح. حاول مرة أخرى"), AppTextStyles::body(), content());
    body_->setObjectName(QStringLiteral("settlement-history-error"));
  } else {
    body_ = new QWidget(content());
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    list_ = new DenseListPanel({}, nullptr, DenseListPanel::Sizing::shrinkWrap, body_);
    list_->setObjectName(QStringLiteral("settlement-history-list"));
    list_->setEmptyState(new EmptyState(AppIcons::inbox, QStringLiteral("لا توجد جلسات منتهية")));
    model_ = new DenseListModel(list_);
    DenseListView* view = list_->setModel(model_);
    view->setObjectName(QStringLiteral("settlement-history-rows"));
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { loadMoreNearTheEnd(); });
    column->addWidget(list_);
    // Present while older sessions may follow.
    more_ = new QWidget(body_);
    more_->setObjectName(QStringLiteral("settlement-history-more"));
    auto* spinner = new QHBoxLayout(more_);
    spinner->setContentsMargins(0, 0, 0, 0);
    spinner->addStretch(1);
    spinner->addWidget(new Spinner(20, 2.0, more_));
    spinner->addStretch(1);
    column->addWidget(more_);
    showRows();
  }
  content()->layout()->addWidget(body_);
}

void SettlementHistoryDialog::showRows() {
  const SettlementHistoryState& state = cubit_->state();
  // Set before the early return, since hasMore can change while the number of sessions stays the
  // same, as when a last page brings nothing.
  more_->setVisible(state.hasMore);
  // Counts are compared, not contents: going from 20 to 40 sessions rebuilds the rows, 40 to 40
  // leaves them. An empty model passes on, so a list of 0 sessions still gets its source.
  if (model_->rowCount() > 0 && state.sessions.size() == shownSessions_) return;
  shownSessions_ = state.sessions.size();
  auto shown = std::make_shared<ShownHistory>();
  shown->state = state;
  int keep = -1;
  for (const Session& session : shown->state.sessions) {
    // The row index counts corrections too: after a first session with two corrections, the second
    // session sits at row 3.
    if (session.id == keepInView_) keep = static_cast<int>(shown->entries.size());
    shown->entries.push_back({&session, nullptr});
    const auto found = shown->state.summaries.find(session.id);
    if (found == shown->state.summaries.end()) continue;
    for (const SettlementCorrection& correction : found->second.corrections) shown->entries.push_back({&session, &correction});
  }
  DenseListView* view = list_->view();
  // Read before setSource, while the row rectangles still belong to the rows on screen. A current
  // row that was scrolled out of view is not selected again afterwards.
  const int current = view->currentRow();
  const bool currentInView = current >= 0 && view->viewport()->rect().intersects(view->rowRect(current));
  QPointer<SettlementHistoryDialog> self(this);
  const bool canCorrect = static_cast<bool>(corrector_);
  // The source outlives this call, so it holds what it needs: shown is shared and keeps the
  // entries' targets alive, the dialog is a guarded pointer, and the button copies the session id.
  model_->setSource(static_cast<int>(shown->entries.size()), [shown, self, canCorrect](int i) {
    const HistoryEntry& entry = shown->entries[static_cast<size_t>(i)];
    if (entry.correction) return correctionRow(*entry.correction);
    const auto found = shown->state.summaries.find(entry.session->id);
    const SettlementCorrectionSummary* summary = found == shown->state.summaries.end() ? nullptr : &found->second;
    std::function<void()> onCorrect;
    if (summary && !summary->isFullyReversed() && canCorrect) {
      onCorrect = [self, id = entry.session->id] {
        if (self) self->correct(id);
      };
    }
    return sessionRow(*entry.session, summary, std::move(onCorrect));
  });
  // The keyboard stays on its row when a page is added under it.
  if (currentInView) view->setCurrentRow(current);
  // The id is cleared only once its session is found. If the reloaded rows do not reach that far,
  // it waits, and the later page that brings the session scrolls to it.
  if (keep >= 0) {
    keepInView_.clear();
    // Once the new list is laid out at its size.
    QTimer::singleShot(0, view, [view, keep] {
      // The view is also the timer's context object, so this is dropped if the view is destroyed
      // first.
      view->scrollToRow(keep);
      view->setCurrentRow(keep);
    });
  }
}

// The trigger lies one page step before the end: with a maximum of 1000 and a page step of 400, it
// fires from 600 on, at each scroll change in that stretch. The new rows arrive through
// stateChanged, not through the returned value.
void SettlementHistoryDialog::loadMoreNearTheEnd() {
  if (!list_ || !list_->view()) return;
  const QScrollBar* bar = list_->view()->verticalScrollBar();
  // Within a screen of the end.
  if (bar->maximum() > 0 && bar->value() >= bar->maximum() - bar->pageStep()) (void)cubit_->loadMore();
}

// Looks the summary up in the current state by id. A session without a summary, or an empty
// corrector, makes the call do nothing.
void SettlementHistoryDialog::correct(const QString& sessionId) {
  const auto& summaries = cubit_->state().summaries;
  const auto found = summaries.find(sessionId);
  if (found == summaries.end() || !corrector_) return;
  QPointer<SettlementHistoryDialog> self(this);
  corrector_(this, actorId_, sessionId, found->second,
             [self, sessionId](std::optional<SettlementCorrectionResult> result) {
               if (!self || !result) return;
               showSuccessMessage(self, result->receiptFailed ? QStringLiteral("تم تسجيل التصحيح، لكن تعذرت طباعة الإيصال")
                                                             : QStringLiteral("تم تسجيل التصحيح"));
               const bool reversal = result->correction.kind == SettlementCorrectionKind::reversal;
               // Set before load, because showRows reads it when the reloaded rows are built.
               self->keepInView_ = sessionId;
               // The package notices belong to full reversals and wait for the reload to finish.
               // The dialog may be closed meanwhile, so the guard is tested again.
               self->cubit_->load().then(continuationContext(self.data()), [self, sessionId, reversal] {
                 if (self && reversal) showPackageReversalNotices(self, self->actorId_, sessionId);
               });
             });
}

// Binds both dependencies into one function, so the history dialog needs to know neither.
// newCorrection runs once per opening, which gives each correction dialog its own cubit.
SettlementCorrector correctionDialogCorrector(std::function<std::shared_ptr<SettlementCorrectionCubit>()> newCorrection,
                                              std::shared_ptr<ReceiptPrintDispatcher> receipts) {
  return [newCorrection = std::move(newCorrection), receipts = std::move(receipts)](
             QWidget* context, const QString& actorId, const QString& sessionId,
             const SettlementCorrectionSummary& summary,
             std::function<void(std::optional<SettlementCorrectionResult>)> done) {
    QPointer<QWidget> history(context);
    showSettlementCorrectionDialog(
        context, newCorrection(), actorId, sessionId, summary,
        [done = std::move(done), history, receipts](std::optional<SettlementCorrectionResult> result) {
          // The history hears of the result first and starts its reload. The print is watched only
          // for a recorded correction, and only if the history window still exists after done has
          // run.
          if (done) done(result);
          if (!result || !history) return;
          watchReceiptPrint(history, receipts, QStringLiteral("settlement_correction"), result->correction.id,
                            QStringLiteral("تم تسجيل التصحيح، لكن تعذرت طباعة الإيصال"));
        });
  };
}

// Starts the load before the cubit is moved into the dialog. The dialog deletes itself when
// closed, so the returned pointer must not be used after that.
SettlementHistoryDialog* showSettlementHistoryDialog(QWidget* context, std::shared_ptr<SettlementHistoryCubit> cubit,
                                                     const QString& actorId, SettlementCorrector corrector) {
  (void)cubit->load();
  auto* dialog = new SettlementHistoryDialog(std::move(cubit), actorId, std::move(corrector),
                                             context);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->openModal(true);
  return dialog;
}

}  // namespace orvanta
