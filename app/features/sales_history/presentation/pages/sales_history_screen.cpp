/*
 * Shows the sales history: preset buttons, four filters and totals in a scrolling upper block, the
 * events in a list below, and dialogs for a custom period and for one event. User input goes to
 * the cubit, and each state it emits comes back through render, which redraws from that state.
 * Names are looked up separately once a page is there, and their answer sets off another render.
 * Answers that arrive late are checked against what was last asked, and continuations hold the
 * screen by QPointer because it may be gone by then.
 */
#include "features/sales_history/presentation/pages/sales_history_screen.h"

#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/continuation_context.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/day_calendar.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/retail_shell.h"
#include "core/widgets/stat_strip.h"
#include "core/widgets/status_badge.h"
#include "features/customers/presentation/widgets/clear_layout.h"
#include "features/sales_history/domain/entities/sale_return_status.h"
#include "features/sales_history/presentation/cubit/sales_history_cubit.h"
#include "features/sales_history/presentation/pages/sales_history_labels.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

// Below this width the filters form a grid, the totals are asked for two columns and the rows use
// their narrow form.
constexpr int kCompactWidth = 600;
constexpr int kFilterWidth = 185;
// At a screen height of 800 the upper block may take 520.
constexpr double kUpperShare = 0.65;

// The block above the list: as tall as its content up to its share of the screen's height, and
// it scrolls past that, so the list below always keeps the rest.
class UpperBlock : public QScrollArea {
 public:
  // The Maximum policy makes sizeHint the upper limit of the height, so spare room goes to the
  // list. The scroll area takes ownership of the content, and the filter on it lets eventFilter
  // notice layout changes inside.
  explicit UpperBlock(QWidget* content) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    setWidget(content);
    content->installEventFilter(this);
  }

  // The result is cut to whole pixels, so 701 gives 455. An unchanged cap returns early, which
  // spares a new layout pass on resizes that only change the width.
  void setShareOf(int height) {
    const int cap = std::max(0, int(height * kUpperShare));
    if (cap == maximumHeight()) return;
    setMaximumHeight(cap);
    updateGeometry();
  }

  // The content wraps, so its height depends on the width it really gets; that is why the
  // viewport's width is used. The cap is applied here as well, so the layout is not asked for more
  // than the block may have.
  [[nodiscard]] QSize sizeHint() const override {
    const QWidget* content = widget();
    const int width = viewport()->width();
    const int height = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    return {content->sizeHint().width(), std::min(height, maximumHeight())};
  }
  // Lets the layout squeeze the block down to 48 pixels, or to its own height if that is less; the
  // content then scrolls.
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, std::min(sizeHint().height(), 48)}; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The content asks for a new layout when something inside it changes, such as a totals line
    // being added. Passing that on makes the parent layout read sizeHint again; the event itself
    // still goes to the base class.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
  }
  void resizeEvent(QResizeEvent* event) override {
    const int before = event->oldSize().width();
    QScrollArea::resizeEvent(event);
    // Only a new width can change how the content wraps. A change of height alone often comes from
    // this block's own hint and needs no further request.
    if (before != event->size().width()) updateGeometry();
  }
};

// eventRow builds its badges from the same two texts and tones, so a change here belongs there
// too.
StatusBadge* returnBadge(SaleReturnStatus status) {
  auto* badge = status == SaleReturnStatus::partial ? new StatusBadge(QStringLiteral("مرتجع جزئي"), StatusTone::warning)
                                                    : new StatusBadge(QStringLiteral("مرتجع بالكامل"), StatusTone::neutral);
  badge->setObjectName(QStringLiteral("history-return-badge"));
  return badge;
}

// An event whose detail is not on the page gets no status, and so no badge.
std::optional<SaleReturnStatus> statusOf(const MoneyEventPage& page, const QString& id) {
  const std::optional<MoneyEventDetail> detail = page.detailById(id);
  return detail ? returnStatus(*detail) : std::nullopt;
}

AppText* line(const QString& text, const TextStyle& style = AppTextStyles::body()) {
  auto* t = new AppText(text, style);
  t->setMaxLines(4);
  return t;
}

// Fills `combo` with "الكل" and the entries; shows `current` when it is among them.
void fillFilter(QComboBox* combo, const std::vector<std::pair<QString, QString>>& entries,
                const std::optional<QString>& current) {
  // Clearing and refilling move the current index, and the screen answers an index change by
  // setting filters and reloading. Without the blocker every render would start another load.
  const QSignalBlocker block(combo);
  combo->clear();
  // The invalid QVariant is what the change handler reads as "no filter".
  combo->addItem(QStringLiteral("الكل"), QVariant());
  for (const auto& [key, label] : entries) combo->addItem(label, key);
  // findData gives -1 for a key that is not in the list, which falls back to the first entry.
  const int at = current ? combo->findData(*current) : -1;
  combo->setCurrentIndex(at < 0 ? 0 : at);
}

// A QHash has no fixed order, so without the sort the list could change its order between fills.
// Names are compared by QString's own order, not by the rules of a language.
std::vector<std::pair<QString, QString>> sortedEntries(const QHash<QString, QString>& map) {
  std::vector<std::pair<QString, QString>> out;
  for (auto it = map.begin(); it != map.end(); ++it) out.emplace_back(it.key(), it.value());
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return out;
}

// Date, method, employee and customer are there for every event, with their fallback texts where
// nothing is known. The session is added only when its label was found.
QString subtitleOf(const MoneyEvent& event, const SalesHistoryDisplayData& names) {
  QStringList parts{historyDate(event.occurredAt) + QLatin1Char(' ') + historyTime(event.occurredAt),
                    historyMethod(event.paymentMethod), names.employee(event.employeeId), names.customer(event.customerId)};
  if (event.sessionId) {
    const QString label = names.sessions.value(*event.sessionId);
    if (!label.isEmpty()) parts << label;
  }
  return parts.join(QStringLiteral(" · "));
}

// The body of the detail dialog for one event.
QWidget* detailContent(const MoneyEventDetail& detail, const SalesHistoryDisplayData& names, bool namesFailed,
                       const std::function<void(const QString&)>& openLinked) {
  const MoneyEvent& e = detail.event;
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("history-detail:") + e.id);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->addWidget(line(historyKind(e.kind), AppTextStyles::bodyStrong()));
  if (const std::optional<SaleReturnStatus> status = returnStatus(detail)) head->addWidget(returnBadge(*status));
  head->addStretch();
  layout->addLayout(head);
  auto* amount = new LtrText(historyMoney(e.amount), AppTextStyles::figureLarge());
  layout->addWidget(amount);
  layout->addWidget(line(QStringLiteral("طريقة الدفع: ") + historyMethod(e.paymentMethod)));
  // A "mixed" payment gets its line of parts even if only one tender came with it, and several
  // tenders get one whatever the method says.
  if (e.tenders.size() > 1 || e.paymentMethod == QLatin1String("mixed")) {
    AppText* tenders = line(QStringLiteral("الأجزاء: ") + historyTenders(e.tenders));
    tenders->setObjectName(QStringLiteral("history-tenders"));
    layout->addWidget(tenders);
  }
  layout->addWidget(line(QStringLiteral("العميل: ") + names.customer(e.customerId)));
  layout->addWidget(line(QStringLiteral("الموظف: ") + names.employee(e.employeeId)));
  layout->addWidget(line(QStringLiteral("التاريخ والوقت: ") + historyDate(e.occurredAt) + QLatin1Char(' ') + historyTime(e.occurredAt)));
  if (namesFailed) layout->addWidget(line(QStringLiteral("تعذر تحميل الأسماء وتفاصيل البنود"), AppTextStyles::captionMuted()));
  if (e.sessionId) {
    const QString label = names.sessions.value(*e.sessionId);
    // An unknown session falls back to its id here, while the row's subtitle leaves it out.
    layout->addWidget(line(QStringLiteral("الجلسة: ") + (label.isEmpty() ? *e.sessionId : label)));
  }
  // Item lines are keyed by transaction id and matched through the event's sourceId, not its own
  // id. An event without items gets an empty vector and no heading.
  const std::vector<QString> items = names.items.value(e.sourceId);
  if (!items.empty()) {
    layout->addWidget(line(QStringLiteral("البنود المشمولة"), AppTextStyles::sectionTitle()));
    for (const QString& item : items) layout->addWidget(line(item));
  }
  // Found through sourceId as well, here against settlement ids.
  if (names.memberDiscounts.contains(e.sourceId)) {
    AppText* discount = line(names.memberDiscounts.value(e.sourceId));
    discount->setObjectName(QStringLiteral("history-member-discount"));
    layout->addWidget(discount);
  }
  // Notes of nothing but spaces count as none; others are shown as they were entered, untrimmed.
  if (e.notes && !e.notes->trimmed().isEmpty()) {
    layout->addWidget(line(QStringLiteral("الملاحظات / السبب / الموافقة"), AppTextStyles::sectionTitle()));
    layout->addWidget(line(*e.notes));
  }
  // This line goes by the ids the event itself carries, the list below by the records that came
  // with the detail.
  layout->addWidget(line(e.relatedIds.empty() ? QStringLiteral("لا توجد مرتجعات أو تصحيحات مرتبطة")
                                              : QStringLiteral("توجد مرتجعات أو تصحيحات مرتبطة"),
                         AppTextStyles::captionMuted()));
  if (!detail.related.empty()) {
    layout->addWidget(line(QStringLiteral("السجلات المرتبطة"), AppTextStyles::sectionTitle()));
    for (const MoneyEvent& related : detail.related) {
      // On a return, the link to its sale carries the prefix. On the sale, the links to its
      // returns do not, since a sale's originalId does not name them.
      const QString prefix = e.originalId == related.id ? QStringLiteral("العملية الأصلية · ") : QString();
      auto* link = new AppButton(prefix + historyKind(related.kind) + QStringLiteral(" · ") + historyMoney(related.amount),
                                 ButtonKind::text);
      link->setObjectName(QStringLiteral("history-link:") + related.id);
      // The id is copied because the button outlives this loop, and the detail that `related`
      // belongs to is replaced once another event is opened.
      link->setOnPressed([openLinked, id = related.id] { openLinked(id); });
      layout->addWidget(link, 0, Qt::AlignLeading);
    }
  }
  return body;
}

}  // namespace

// The end is the last microsecond of the last day: the 3rd to the 5th runs from 00:00 on the 3rd
// to 23:59:59.999999 on the 5th. Taking midnight of the following day and stepping back keeps this
// right on days of 23 or 25 hours, where adding 24 hours would miss.
DateRange historyRangeOfDays(const QDate& first, const QDate& last) {
  const DateTime start = DateTime::fromQDateTime(QDateTime(first, QTime(0, 0))).toLocal();
  const DateTime afterLast = DateTime::fromQDateTime(QDateTime(last.addDays(1), QTime(0, 0))).toLocal();
  return {start, afterLast.addMicroseconds(-1)};
}

// Asks for two days and answers through `done`, with the range when it was applied and with
// nullopt when the dialog closed without one.
void pickHistoryRange(QWidget* over, const DateRange& current, std::function<void(std::optional<DateRange>)> done) {
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(line(QStringLiteral("اختر فترة سجل المبيعات"), AppTextStyles::captionMuted()));
  // Side by side where the dialog holds both, one under the other where it does not, so the
  // second calendar is never cut at the dialog's edge.
  auto* calendars = new QWidget;
  auto* calendarsLayout = new FlowLayout(calendars, 16, FlowLayout::RowAlignment::center);
  QCalendarWidget* pickers[2] = {nullptr, nullptr};
  // A range made by historyRangeOfDays ends just before midnight, so the date of its end is the
  // last day itself and not the one after.
  const QDate days[2] = {current.start.toQDateTime().toLocalTime().date(), current.end.toQDateTime().toLocalTime().date()};
  const char* keys[2] = {"history-range-start", "history-range-end"};
  const QString titles[2] = {QStringLiteral("من"), QStringLiteral("إلى")};
  for (int i = 0; i < 2; ++i) {
    auto* columnBox = new QWidget;
    auto* column = new QVBoxLayout(columnBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(line(titles[i], AppTextStyles::label()));
    auto* calendar = new DayCalendar(QString::fromLatin1(keys[i]));
    calendar->setDateRange(QDate(2000, 1, 1), QDate(2100, 1, 1));
    calendar->setSelectedDate(days[i]);
    column->addWidget(calendar);
    calendarsLayout->addWidget(columnBox);
    pickers[i] = calendar;
  }
  layout->addWidget(calendars);
  auto* dialog = new AppDialog(QStringLiteral("فترة مخصصة"), content, AppDialogSize::lg, over);
  dialog->setObjectName(QStringLiteral("history-range-picker"));
  auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined, dialog);
  cancel->setOnPressed([dialog] { dialog->dismiss(); });
  auto* apply = new AppButton(QStringLiteral("تطبيق"), ButtonKind::filled, dialog);
  apply->setObjectName(QStringLiteral("history-range-apply"));
  QCalendarWidget* first = pickers[0];
  QCalendarWidget* last = pickers[1];
  apply->setOnPressed([dialog, first, last] {
    const QDate a = first->selectedDate();
    const QDate b = last->selectedDate();
    // Days picked in the wrong order are swapped: a start on the 9th and an end on the 4th give
    // the 4th to the 9th.
    dialog->closeWith(QVariant::fromValue(QList<QDate>{std::min(a, b), std::max(a, b)}));
  });
  dialog->setActions({cancel, apply});
  dialog->openModal(false, [dialog, done = std::move(done)](std::optional<QVariant> picked) {
    // Deferred, so the dialog still exists while this callback runs.
    dialog->deleteLater();
    if (!picked || !picked->canConvert<QList<QDate>>()) return done(std::nullopt);
    const QList<QDate> range = picked->value<QList<QDate>>();
    // Reading two entries relies on the apply button, which closes the dialog with exactly two
    // days, the earlier first.
    done(historyRangeOfDays(range.at(0), range.at(1)));
  });
}

// Builds the widgets once. Texts, filter entries, totals and rows are left to render, so nothing
// here depends on a loaded page.
SalesHistoryScreen::SalesHistoryScreen(std::shared_ptr<SalesHistoryCubit> cubit, QString userId, SalesHistoryLookup lookup,
                                       QWidget* parent)
    : AppScreen(QStringLiteral("sales-history-screen"), parent),
      cubit_(std::move(cubit)),
      userId_(std::move(userId)),
      lookup_(std::move(lookup)) {
  QVBoxLayout* root = column();
  root->setContentsMargins(16, 12, 16, 12);
  root->setSpacing(10);

  auto* upper = new QWidget;
  auto* upperLayout = new QVBoxLayout(upper);
  upperLayout->setContentsMargins(0, 0, 0, 0);
  upperLayout->setSpacing(8);

  auto* presets = new FlowLayout(nullptr, 8);
  const std::pair<DatePreset, QString> buttons[] = {{DatePreset::today, QStringLiteral("اليوم")},
                                                    {DatePreset::thisWeek, QStringLiteral("هذا الأسبوع")},
                                                    {DatePreset::thisMonth, QStringLiteral("هذا الشهر")},
                                                    {DatePreset::custom, QStringLiteral("فترة مخصصة")}};
  // Matched to the buttons by position; render lists the presets in this order once more, so all
  // three lists have to change together.
  const char* keys[] = {"history-preset-today", "history-preset-week", "history-preset-month", "history-preset-custom"};
  int index = 0;
  for (const auto& [preset, label] : buttons) {
    auto* button = new AppButton(label, ButtonKind::outlined);
    button->setObjectName(QString::fromLatin1(keys[index++]));
    const DatePreset chosen = preset;
    button->setOnPressed([this, chosen] {
      // Choosing a custom period only opens the picker. The preset in the state changes when a
      // range is applied, so cancelling leaves the earlier button selected.
      if (chosen == DatePreset::custom) return pickCustomRange();
      (void)cubit_->setPreset(chosen);
    });
    presets->addWidget(button);
    presetButtons_ << button;
  }
  auto* presetRow = new QWidget;
  presetRow->setLayout(presets);
  upperLayout->addWidget(presetRow);

  period_ = new AppText(QString(), AppTextStyles::captionMuted());
  period_->setObjectName(QStringLiteral("history-period"));
  upperLayout->addWidget(period_);

  // The box is only collected here; placeFilters puts it into a layout of filterRow_ and finds the
  // combo again as its child.
  auto makeFilter = [&](const QString& label, const char* key) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new AppText(label, AppTextStyles::label()));
    auto* combo = new QComboBox;
    combo->setObjectName(QString::fromLatin1(key));
    column->addWidget(combo);
    filterBoxes_ << box;
    return combo;
  };
  kindFilter_ = makeFilter(QStringLiteral("نوع العملية"), "history-filter-kind");
  methodFilter_ = makeFilter(QStringLiteral("طريقة الدفع"), "history-filter-method");
  employeeFilter_ = makeFilter(QStringLiteral("الموظف"), "history-filter-employee");
  customerFilter_ = makeFilter(QStringLiteral("العميل"), "history-filter-customer");
  auto* clear = new AppButton(QStringLiteral("مسح الفلاتر"), ButtonKind::text);
  clear->setObjectName(QStringLiteral("history-clear-filters"));
  // Empty filters go to the cubit, and the render that follows sets the four lists back to their
  // first entry.
  clear->setOnPressed([this] { (void)cubit_->setFilters({}); });
  clearFilters_ = clear;
  filterRow_ = new QWidget;
  upperLayout->addWidget(filterRow_);

  auto onFilter = [this](QComboBox* combo, auto apply) {
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, apply](int) {
      // Starting from the filters in force keeps the other three choices; `apply` changes just the
      // one this list stands for.
      MoneyEventFilters next = cubit_->state().filters;
      const QVariant value = combo->currentData();
      apply(next, value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt);
      (void)cubit_->setFilters(next);
    });
  };
  // The filter holds a set of kinds but the list offers one at a time, so the earlier choice has
  // to go before the new one is added.
  onFilter(kindFilter_, [](MoneyEventFilters& f, const std::optional<QString>& v) {
    f.kinds.clear();
    if (v) f.kinds.insert(*v);
  });
  onFilter(methodFilter_, [](MoneyEventFilters& f, const std::optional<QString>& v) { f.method = v; });
  onFilter(employeeFilter_, [](MoneyEventFilters& f, const std::optional<QString>& v) { f.employeeId = v; });
  onFilter(customerFilter_, [](MoneyEventFilters& f, const std::optional<QString>& v) { f.customerId = v; });

  totals_ = new QWidget;
  totalsLayout_ = new QVBoxLayout(totals_);
  totalsLayout_->setContentsMargins(0, 0, 0, 0);
  upperLayout->addWidget(totals_);
  lookupFailure_ = new AppText(QStringLiteral("تعذر تحميل الأسماء وتفاصيل البنود"), AppTextStyles::captionMuted());
  lookupFailure_->setObjectName(QStringLiteral("history-lookup-failed"));
  upperLayout->addWidget(lookupFailure_);

  upper_ = new UpperBlock(upper);
  upper_->setObjectName(QStringLiteral("history-upper"));
  root->addWidget(upper_, 0);

  // Belongs to the screen and not to the panel, so it survives when renderList throws the panel
  // away and builds another.
  eventsModel_ = new DenseListModel(this);
  list_ = new QWidget;
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  root->addWidget(list_, 1);

  // Connected last, so that a render set off from here on finds every widget it fills.
  follow(cubit_);
  switchByWidth({kCompactWidth});
  start([this] { (void)cubit_->load(userId_); });
}

void SalesHistoryScreen::resizeEvent(QResizeEvent* event) {
  AppScreen::resizeEvent(event);
  // The cap follows the height of the whole screen, not the block's own. The cast holds because
  // the constructor puts nothing but an UpperBlock into upper_.
  static_cast<UpperBlock*>(upper_)->setShareOf(height());
}

// Compact: the four lists in two rows of two filling the width, the button below; otherwise one
// wrapping row of lists of one width.
void SalesHistoryScreen::placeFilters(bool compact) {
  // Called on every render, so the layout is left alone while the mode stays the same.
  if (filtersCompact_ == compact) return;
  filtersCompact_ = compact;
  // A widget accepts only one layout, so the old one has to go before the next is made. Deleting
  // it does not delete the boxes, which remain children of filterRow_.
  delete filterRow_->layout();
  if (compact) {
    auto* grid = new QGridLayout(filterRow_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    for (int i = 0; i < filterBoxes_.size(); ++i) {
      QComboBox* combo = filterBoxes_[i]->findChild<QComboBox*>();
      // Lifts the fixed width that the wide form sets, so the lists can fill their columns.
      combo->setMinimumWidth(0);
      combo->setMaximumWidth(QWIDGETSIZE_MAX);
      // Boxes 0 to 3 land at row and column 0,0, 0,1, 1,0 and 1,1, which leaves row 2 to the
      // button.
      grid->addWidget(filterBoxes_[i], i / 2, i % 2);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->addWidget(clearFilters_, 2, 0, 1, 2, Qt::AlignLeading);
  } else {
    auto* flow = new FlowLayout(filterRow_, 8);
    for (QWidget* box : filterBoxes_) {
      box->findChild<QComboBox*>()->setFixedWidth(kFilterWidth);
      flow->addWidget(box);
    }
    flow->addWidget(clearFilters_);
  }
}

// Either the screen or its window being under 600 is enough.
bool SalesHistoryScreen::compact() const { return width() < kCompactWidth || (window() && window()->width() < kCompactWidth); }

// Draws the whole screen from the cubit's state. It also runs when looked-up names arrive, so it
// must give the same result when repeated for an unchanged state.
void SalesHistoryScreen::render() {
  const SalesHistoryState& s = cubit_->state();
  const DatePreset presets[] = {DatePreset::today, DatePreset::thisWeek, DatePreset::thisMonth, DatePreset::custom};
  for (int i = 0; i < presetButtons_.size(); ++i) {
    presetButtons_[i]->setKind(presets[i] == s.preset ? ButtonKind::filled : ButtonKind::outlined);
    presetButtons_[i]->setProperty("selected", presets[i] == s.preset);
  }
  period_->setText(QStringLiteral("الفترة: ") + historyDate(s.range.start) + QStringLiteral(" — ") + historyDate(s.range.end));
  placeFilters(compact());
  renderFilters();

  // The totals are rebuilt each time; while a page loads or after a failure the area stays empty.
  clearLayout(totalsLayout_);
  if (s.page && !s.failure) {
    const MoneyEventTotals& t = s.page->totals();
    const auto money = [](int64_t v) { return historyMoney(v); };
    auto* strip = new StatStrip({{QStringLiteral("الإيراد المكتسب"), money(t.revenue)},
                                 {QStringLiteral("الأموال المقبوضة (صافي)"), money(t.moneyReceived)},
                                 {QStringLiteral("تغير نقدية الدرج"), money(t.drawerDelta)},
                                 {QStringLiteral("الديون المنشأة"), money(t.debtCreated)}},
                                compact() ? std::optional<int>(2) : std::nullopt);
    strip->setObjectName(QStringLiteral("history-totals"));
    totalsLayout_->addWidget(strip);
    for (const auto& [method, amount] : t.tenderByMethod.entries()) {
      // An empty key means no recorded method. It becomes nullopt so that historyMethod gives its
      // label and not an empty text.
      const std::optional<QString> m = method.isEmpty() ? std::nullopt : std::optional<QString>(method);
      totalsLayout_->addWidget(line(QStringLiteral("المقبوض · ") + historyMethod(m) + QStringLiteral(": ") + money(amount),
                                    AppTextStyles::captionMuted()));
    }
  }
  lookupFailure_->setVisible(lookupFailed_ && s.page.has_value());

  // Asks for names only when the events differ from those last asked about. The answer calls
  // render again, so without this comparison each answer would start the next lookup.
  if (s.page && (!lookedUp_ || *lookedUp_ != s.page->events())) lookUpPage();
  renderList();
}

// Refills the four lists from the state's filters. It is also called on its own when new choices
// arrive, without redrawing totals or rows.
void SalesHistoryScreen::renderFilters() {
  const MoneyEventFilters& f = cubit_->state().filters;
  const EditionKinds kinds = RetailShellScope::kindsOf(this);
  fillFilter(kindFilter_, historyKinds(kinds),
             f.kinds.isEmpty() ? std::nullopt : std::optional<QString>(*f.kinds.begin()));
  fillFilter(methodFilter_, historyMethods(kinds), f.method);
  // Without sources of their own (a test's screen), the filters list the page's names.
  fillFilter(employeeFilter_,
             filterSources_.employees ? withSelected(employeeChoices_, f.employeeId, display_.employees, display_.employee(f.employeeId))
                                      : sortedEntries(display_.employees),
             f.employeeId);
  if (!filterSources_.customers) {
    fillFilter(customerFilter_, sortedEntries(display_.customers), f.customerId);
    return;
  }
  // While a search is typed the field keeps its text; the list under it is the search's answer.
  const QString typed = customerFilter_->currentText();
  const bool typing = customerFilter_->lineEdit() && customerFilter_->lineEdit()->hasFocus();
  fillFilter(customerFilter_, withSelected(customerChoices_, f.customerId, display_.customers, display_.customer(f.customerId)), f.customerId);
  // "الكل" is the field's placeholder, so typing starts a search instead of adding to it.
  if (typing) {
    // Setting the text from code does not count as an edit by the user, so it does not restart the
    // search delay.
    customerFilter_->setEditText(typed);
  } else if (customerFilter_->currentIndex() <= 0) {
    customerFilter_->setEditText(QString());
  }
}

// The choices are taken by value, so the added entry goes into this one fill and not into the
// stored search answer.
SalesHistoryChoices SalesHistoryScreen::withSelected(SalesHistoryChoices choices, const std::optional<QString>& selected,
                                                     const QHash<QString, QString>& pageNames, const QString& missingName) {
  // The chosen one stays in the list whatever was searched since, by the page's name for it.
  if (selected && std::none_of(choices.begin(), choices.end(), [&](const auto& c) { return c.first == *selected; })) {
    // Put first, under the page's name if it has one and under the fallback text otherwise.
    // Without it fillFilter would not find the id and would show \"الكل\" while the filter is in
    // force.
    choices.insert(choices.begin(), {*selected, pageNames.value(*selected, missingName)});
  }
  return choices;
}

// Gives the employee and customer lists sources of their own. Employees are fetched once;
// customers are asked for again with each search.
void SalesHistoryScreen::setFilterSources(SalesHistoryFilterSources sources) {
  filterSources_ = std::move(sources);
  if (filterSources_.employees) {
    filterSources_.employees().then(continuationContext(this), [self = QPointer(this)](QFuture<SalesHistoryChoices> done) {
      if (!self) return;
      try {
        // result() rethrows what the source failed with, hence the catch.
        self->employeeChoices_ = done.result();
      } catch (...) {
        return;  // the page's names still fill the list
      }
      self->renderFilters();
    });
  }
  if (filterSources_.customers) {
    customerFilter_->setEditable(true);
    customerFilter_->setInsertPolicy(QComboBox::NoInsert);
    customerFilter_->lineEdit()->setPlaceholderText(QStringLiteral("الكل · ابحث بالاسم"));
    customerSearchDelay_ = new QTimer(this);
    customerSearchDelay_->setSingleShot(true);
    // Each keystroke starts the 200 ms again, so a word typed with 100 ms between keys leads to
    // one search, 200 ms after the last.
    customerSearchDelay_->setInterval(200);
    // The text is read when the delay ends, so the search uses what the field holds then.
    connect(customerSearchDelay_, &QTimer::timeout, this, [this] { searchCustomers(customerFilter_->lineEdit()->text()); });
    connect(customerFilter_->lineEdit(), &QLineEdit::textEdited, customerSearchDelay_, qOverload<>(&QTimer::start));
    // A blank search fills the list before anything is typed.
    searchCustomers(QString());
  }
}

// Call only with a customer source set. The typed text is remembered so that an answer can be
// matched to it: after \"a\" and then \"ab\", the answer for \"a\" is dropped even if it comes
// last.
void SalesHistoryScreen::searchCustomers(const QString& typed) {
  customerTyped_ = typed;
  filterSources_.customers(typed).then(continuationContext(this), [self = QPointer(this), typed](QFuture<SalesHistoryChoices> done) {
    if (!self || self->customerTyped_ != typed) return;  // a newer search is on its way
    try {
      self->customerChoices_ = done.result();
    } catch (...) {
      // A failed search keeps the choices of the one before.
      return;
    }
    self->renderFilters();
  });
}

// Shows one of four things: the loading line, the failure with a retry button, the events, or
// nothing before the first load.
void SalesHistoryScreen::renderList() {
  const SalesHistoryState& s = cubit_->state();
  const bool showsEvents = !s.isLoading && !s.failure && s.page;
  // The number of events is part of the title, so a page with a different count also gets a new
  // panel.
  const QString title = showsEvents ? QStringLiteral("العمليات · ") + formatNumber(double(s.page->events().size())) : QString();
  // The panel stays while its title does: a new page, the names arriving or a width step only
  // give its model new rows.
  if (!showsEvents || !eventsPanel_ || title != eventsTitle_) {
    clearLayout(listLayout_);
    // Cleared along with the layout that held the panel, so that the code below builds a new one.
    eventsPanel_ = nullptr;
  }
  if (s.isLoading) {
    listLayout_->addWidget(new LoadingIndicator(QStringLiteral("جارٍ تحميل سجل المبيعات…")));
    return;
  }
  if (s.failure) {
    listLayout_->addWidget(line(s.failure->message()));
    auto* retry = new AppButton(QStringLiteral("إعادة المحاولة"), ButtonKind::outlined);
    retry->setObjectName(QStringLiteral("history-retry"));
    // Loads for the same user again; the cubit keeps the period, preset and filters.
    retry->setOnPressed([this] { (void)cubit_->load(userId_); });
    listLayout_->addWidget(retry, 0, Qt::AlignLeading);
    listLayout_->addStretch();
    return;
  }
  if (!s.page) return;
  // The model asks for rows later through the function below, so the page is copied: the cubit may
  // have replaced its own by then. The copy has to be made before the model gets its new source.
  shownPage_ = *s.page;
  const bool narrow = width() < kCompactWidth;
  // `narrow` is fixed in the function, so a change of width takes effect when the next render sets
  // the source again.
  eventsModel_->setSource(static_cast<int>(shownPage_.events().size()), [this, narrow](int i) {
    return eventRow(shownPage_.events()[static_cast<size_t>(i)], narrow);
  });
  // A panel that was kept already shows this model, so new rows are all it needs.
  if (eventsPanel_) return;
  eventsTitle_ = title;
  auto* panel = new DenseListPanel(title);
  panel->setObjectName(QStringLiteral("history-events"));
  panel->setEmptyState(new EmptyState(AppIcon{0xe889}, QStringLiteral("لا توجد عمليات في الفترة والفلاتر المحددة")));
  panel->setModel(eventsModel_)->setObjectName(QStringLiteral("history-event-rows"));
  listLayout_->addWidget(panel);
  eventsPanel_ = panel;
}

// Describes one row; the model calls it by index. Names come from display_, so rows built before
// the lookup answers show the fallback texts.
DenseListRow SalesHistoryScreen::eventRow(const MoneyEvent& event, bool narrow) {
  DenseListRow row;
  row.id = event.id;
  row.key = QStringLiteral("history-row:");
  row.title = historyKind(event.kind);
  row.titleKey = QStringLiteral("history-kind:");
  row.subtitle = subtitleOf(event, display_);
  row.subtitleKey = QStringLiteral("history-subtitle:");
  // Narrow rows give the title less width and let the longer subtitle wrap over more lines.
  row.subtitleMaxLines = narrow ? 4 : 2;
  row.titleWidth = narrow ? 110 : 160;
  ListPart amount = ListPart::figure(QStringLiteral("history-amount:"), historyMoney(event.amount),
                                     AppTextStyles::bodyStrong().withTabularFigures());
  row.trailing.push_back(std::move(amount));
  // The page brings the details that statusOf needs, so a badge costs no request of its own.
  if (const std::optional<SaleReturnStatus> status = statusOf(shownPage_, event.id)) {
    row.trailing.push_back(status == SaleReturnStatus::partial
                               ? ListPart::badge(QStringLiteral("history-return-badge:"), QStringLiteral("مرتجع جزئي"),
                                                 StatusTone::warning)
                               : ListPart::badge(QStringLiteral("history-return-badge:"), QStringLiteral("مرتجع بالكامل"),
                                                 StatusTone::neutral));
  }
  row.trailingSpacing = 2;
  row.tappable = true;
  // The id is copied because `event` refers into shownPage_, which the next page overwrites.
  row.onTap = [this, id = event.id] { openDetail(id); };
  return row;
}

// Reads the names for the events on display. lookedUp_ is set before asking, and even when there
// is no lookup, so that render does not ask again for the same events.
void SalesHistoryScreen::lookUpPage() {
  lookedUp_ = cubit_->state().page->events();
  if (!lookup_) return;
  const std::vector<MoneyEvent> asked = *lookedUp_;
  lookup_(asked).then(continuationContext(this), [self = QPointer(this), asked](QFuture<SalesHistoryDisplayData> done) {
    // If another page was asked about in the meantime, this answer no longer fits and is dropped.
    if (!self || !self->lookedUp_ || *self->lookedUp_ != asked) return;
    try {
      self->display_ = done.result();
      self->lookupFailed_ = false;
    } catch (...) {
      // display_ keeps what it had and the events stay on show; render only adds the note about
      // the missing names.
      self->lookupFailed_ = true;
    }
    self->render();
  });
}

// Opens the dialog at once and lets its body follow the cubit's detail state. Pressing a linked
// record looks up that event, and the same dialog then shows it.
void SalesHistoryScreen::openDetail(const QString& eventId) {
  auto* holder = new QWidget;
  holder->setMinimumHeight(420);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setAlignment(Qt::AlignTop);
  auto* dialog = new AppDialog(QStringLiteral("تفاصيل العملية"), holder, AppDialogSize::md, this);
  dialog->setObjectName(QStringLiteral("history-detail-dialog"));
  dialog->setFixedWidth(620);
  auto* close = new AppButton(QStringLiteral("إغلاق"), ButtonKind::filled, dialog);
  close->setObjectName(QStringLiteral("history-detail-close"));
  close->setOnPressed([dialog] { dialog->dismiss(); });
  dialog->setActions({close});

  // The detail's own lookup, run once per event shown.
  struct Names {
    QString eventId;
    std::optional<SalesHistoryDisplayData> data;
    bool failed = false;
  };
  // Shared by the redraw function and the lookup's continuation, both of which run after this
  // method has returned.
  auto names = std::make_shared<Names>();
  QPointer<QWidget> body(holder);
  // Held through a shared pointer so that the function can hand itself to the lookup, whose answer
  // redraws the body.
  auto refresh = std::make_shared<std::function<void()>>();
  *refresh = [this, body, layout, names, refresh] {
    // The body is gone once the dialog is deleted, and `layout` with it, so nothing past this
    // check may run then.
    if (!body) return;
    clearLayout(layout);
    const SalesHistoryState& s = cubit_->state();
    if (s.isDetailLoading) return layout->addWidget(line(QStringLiteral("جارٍ تحميل تفاصيل العملية…")));
    if (s.detailFailure) return layout->addWidget(line(s.detailFailure->message()));
    if (!s.detail) return layout->addWidget(line(QStringLiteral("العملية غير متاحة")));
    // A redraw for the same event keeps the names it has. Only another event, such as a linked
    // record, drops them and starts a new lookup.
    if (names->eventId != s.detail->event.id) {
      names->eventId = s.detail->event.id;
      names->data.reset();
      names->failed = false;
      std::vector<MoneyEvent> events{s.detail->event};
      // The related records are asked about together with the event.
      events.insert(events.end(), s.detail->related.begin(), s.detail->related.end());
      if (lookup_) {
        const QString asked = names->eventId;
        lookup_(events).then(continuationContext(body), [names, refresh, asked](QFuture<SalesHistoryDisplayData> done) {
          // If a linked record was opened meanwhile, names->eventId has moved on and this answer
          // belongs to the earlier event.
          if (names->eventId != asked) return;
          try {
            names->data = done.result();
          } catch (...) {
            names->failed = true;
          }
          (*refresh)();
        });
      }
    }
    if (!names->data && !names->failed) layout->addWidget(line(QStringLiteral("جارٍ تحميل الأسماء والبنود…"), AppTextStyles::captionMuted()));
    // Until the detail's own names arrive, those already read for the page stand in.
    layout->addWidget(detailContent(*s.detail, names->data.value_or(display_), names->failed,
                                    [this](const QString& id) { (void)cubit_->lookupDetail(id); }));
  };
  // Connected before the lookup below, so its loading state reaches the body. With `holder` as the
  // context, the connection ends when the dialog's content is destroyed.
  const QMetaObject::Connection watch = connect(cubit_.get(), &CubitSignals::stateChanged, holder, [refresh] { (*refresh)(); });
  Q_UNUSED(watch);
  (void)cubit_->lookupDetail(eventId);
  (*refresh)();
  // The redraw function holds a shared pointer to itself and would never be freed. Replacing it
  // with an empty one breaks that circle, and a lookup answer that comes after closing then does
  // nothing.
  dialog->openModal(false, [dialog, refresh](std::optional<QVariant>) {
    *refresh = [] {};
    dialog->deleteLater();
  });
}

// The picker starts from the period in force. Closing it without a range leaves the cubit
// untouched, and the QPointer covers a screen that was closed while the picker was open.
void SalesHistoryScreen::pickCustomRange() {
  QPointer<SalesHistoryScreen> self(this);
  pickHistoryRange(window(), cubit_->state().range, [self](std::optional<DateRange> range) {
    if (self && range) (void)self->cubit_->setCustomRange(*range);
  });
}

}  // namespace orvanta
