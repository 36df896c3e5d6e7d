/*
 * Builds the debt-aging view of one customer and the list of overdue customers, and picks the
 * badge for an open charge. The aging panel holds a cubit and redraws its whole content on every
 * state change, while the overdue panel takes a snapshot in its constructor and afterwards only
 * rebuilds its rows when its width crosses a breakpoint. Both turn their data into DenseListRow
 * values that a DenseListModel feeds to a DenseListPanel. Day counts run from the due date to now,
 * so a positive count means late.
 */
#include "features/customers/presentation/widgets/credit_panels.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/numeric_text.h"
#include "core/widgets/stat_strip.h"
#include "features/customers/presentation/widgets/clear_layout.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace orvanta {

namespace {

constexpr AppIcon kCheckCircle{0xe86c};

// Formats row counts as well as days. The cast to double is exact for whole numbers up to 2^53.
QString days(int64_t n) { return formatNumber(static_cast<double>(n)); }

// Returns the pointer it was given, so a label can be named inside the addWidget call that gives
// it a parent.
AppText* keyed(AppText* text, const QString& key) {
  text->setObjectName(key);
  return text;
}

}  // namespace

// A charge due in 4 days gives d = -4 and the neutral badge; from 3 days ahead up to the due day
// itself, d is -3 to 0 and the badge warns that payment is near. From d = 1 the text carries the
// number of days late, as a warning within the 1-30 day bucket and as an error beyond it. A charge
// without a due date never counts as late.
ChargeBadge chargeBadge(const OpenCharge& charge, const DateTime& now) {
  if (!charge.dueAt) return {QStringLiteral("بلا موعد"), StatusTone::neutral};
  const int64_t d = calendarDaysBetween(*charge.dueAt, now);
  if (d < 1) {
    return d < -3 ? ChargeBadge{QStringLiteral("غير مستحق"), StatusTone::neutral}
                  : ChargeBadge{QStringLiteral("يستحق قريباً"), StatusTone::warning};
  }
  return {QStringLiteral("متأخر ") + days(d) + QStringLiteral(" يوم"),
          agingBucketAt(charge.dueAt, now) == AgingBucket::days1to30 ? StatusTone::warning : StatusTone::error};
}

// Fixes daysOverdue at the given `now`. The panel shows that stored number without recounting, so
// rows kept into the next day need a fresh call.
std::vector<OverdueRowViewData> OverdueFilter::rowsOf(const OverdueCustomersState& state, const DateTime& now) {
  std::vector<OverdueRowViewData> rows;
  rows.reserve(state.rows.size());
  for (const OverdueCustomer& c : state.rows) {
    rows.push_back({c.customerId, c.name, c.phone, c.overdueAmount, c.oldestOverdueDueAt,
                    calendarDaysBetween(c.oldestOverdueDueAt, now)});
  }
  return rows;
}

DebtAgingPanel::DebtAgingPanel(std::shared_ptr<DebtAgingCubit> cubit, bool canView, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), canView_(canView) {
  setObjectName(QStringLiteral("debt-aging-panel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  // The signal reports later changes only, so the direct render() call below draws the state the
  // cubit already holds. A null cubit is accepted and leaves the panel hidden.
  if (cubit_) connect(cubit_.get(), &CubitSignals::stateChanged, this, [this] { render(); });
  render();
}

void DebtAgingPanel::render() {
  // Clearing comes before the early returns, so a hidden or failed panel keeps nothing from the
  // previous state. Every pass adds the header, strip, list and stretch again and relies on an
  // empty layout.
  clearLayout(layout());
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  const DebtAgingState* s = cubit_ ? &cubit_->state() : nullptr;
  if (!canView_ || !s) return setVisible(false);
  // Checked before `loaded`, so an error shows even if no load has succeeded, and it replaces an
  // earlier breakdown instead of sitting beside it.
  if (s->failure) {
    layout->addWidget(keyed(new AppText(s->failure->message(), AppTextStyles::body().withColor(AppColors::danger)),
                            QStringLiteral("aging-failure")));
    return setVisible(true);
  }
  const DebtAging& aging = s->aging;
  if (!s->loaded || aging.totalDebt() <= 0) return setVisible(false);
  setVisible(true);
  // Read once, so all badges of this pass are measured against the same moment.
  const DateTime now = cubit_->now();

  auto* header = new QHBoxLayout;
  header->addWidget(new AppText(QStringLiteral("أعمار الديون"), AppTextStyles::sectionTitle()), 1);
  header->addWidget(keyed(new AppText(s->creditTermsDays ? QStringLiteral("مدة السداد: ") + days(*s->creditTermsDays) +
                                                               QStringLiteral(" يوماً")
                                                         : QStringLiteral("بدون مدة سداد"),
                                      AppTextStyles::captionMuted()),
                          QStringLiteral("aging-terms")));
  layout->addLayout(header);

  const int64_t overdue = aging.overdueAmount();
  layout->addWidget(keyed(new AppText(QStringLiteral("إجمالي المتأخر: ") + formatPiastresWithCurrency(overdue),
                                      overdue >= 1 ? AppTextStyles::bodyStrong().withColor(AppColors::danger)
                                                   : AppTextStyles::bodyStrong()),
                          QStringLiteral("aging-total-overdue")));

  // A bucket takes its colour only from 1 piastre up; otherwise it gets the invalid QColor(),
  // which the not-due cell passes for any amount.
  auto cell = [&](const char* label, AgingBucket bucket, const QColor& color) {
    const int64_t amount = aging.amountIn(bucket);
    return StatStripItem{
        QString::fromUtf8(label), formatPiastresWithCurrency(amount), {}, amount >= 1 ? color : QColor()};
  };
  auto* strip = new StatStrip({cell("غير مستحق", AgingBucket::notDue, QColor()),
                               cell("١–٣٠ يوماً", AgingBucket::days1to30, AppColors::warning),
                               cell("٣١–٦٠ يوماً", AgingBucket::days31to60, AppColors::danger),
                               cell("٦١–٩٠ يوماً", AgingBucket::days61to90, AppColors::danger),
                               cell("أكثر من ٩٠", AgingBucket::over90, AppColors::danger)});
  strip->setObjectName(QStringLiteral("aging-strip"));
  layout->addWidget(strip);

  const auto& charges = aging.openCharges();
  std::vector<DenseListRow> rows;
  // Takes the first kMaxRows charges in the order given, without sorting. The note below calls
  // them the oldest, so openCharges() has to list the oldest first.
  for (size_t i = 0; i < charges.size() && i < static_cast<size_t>(kMaxRows); ++i) {
    const OpenCharge& c = charges[i];
    const ChargeBadge badge = chargeBadge(c, now);
    DenseListRow row;
    row.id = c.transactionId;
    row.key = QStringLiteral("aging-row-");
    row.title = formatDate(c.createdAt);
    row.titleKey = QStringLiteral("aging-date-");
    row.subtitle = QStringLiteral("الاستحقاق ") + (c.dueAt ? formatDate(*c.dueAt) : QStringLiteral("بلا موعد"));
    row.subtitleKey = QStringLiteral("aging-due-");
    row.titleWidth = 110;
    row.trailingInColumns = true;
    row.trailing.push_back(moneyListPart(QStringLiteral("aging-remaining-"), Money::fromPiastres(c.remaining)));
    row.trailing.push_back(ListPart::badge(QStringLiteral("aging-badge-"), badge.label, badge.tone));
    rows.push_back(std::move(row));
  }
  auto* list = new DenseListPanel(QStringLiteral("الحركات المفتوحة"), nullptr, DenseListPanel::Sizing::shrinkWrap);
  // Parented to the list, so each redraw that deletes the list takes its model along.
  auto* model = new DenseListModel(list);
  model->setRows(std::move(rows));
  list->setModel(model)->setObjectName(QStringLiteral("aging-rows"));
  layout->addWidget(list);
  // With 73 open charges the note reads 50 of 73; with exactly 50 nothing is cut and no note
  // appears.
  if (charges.size() > static_cast<size_t>(kMaxRows)) {
    layout->addWidget(keyed(new AppText(QStringLiteral("يظهر أقدم ") + days(kMaxRows) + QStringLiteral(" من ") +
                                            days(static_cast<int64_t>(charges.size())) + QStringLiteral(" حركة مفتوحة."),
                                        AppTextStyles::captionMuted()),
                            QStringLiteral("aging-cap-note")));
  }
  layout->addStretch(1);
}

OverdueCustomersPanel::OverdueCustomersPanel(OverdueFilter filter, std::function<void(const OverdueRowViewData&)> onOpen,
                                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("overdue-panel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Loading wins over an error, and an error over the rows. Both branches return with model_ still
  // null, which placeTrailing() has to allow for because resize events arrive all the same.
  if (filter.loading) {
    layout->addWidget(new LoadingIndicator);
    return;
  }
  if (filter.error) {
    auto* box = new QWidget;
    auto* b = new QVBoxLayout(box);
    b->addWidget(keyed(new AppText(*filter.error, AppTextStyles::body().withColor(AppColors::danger)),
                       QStringLiteral("overdue-error")),
                 0, Qt::AlignHCenter);
    auto* retry = new AppButton(QStringLiteral("إعادة المحاولة"), ButtonKind::text);
    retry->setObjectName(QStringLiteral("overdue-retry"));
    retry->setOnPressed(filter.onRetry);
    b->addWidget(retry, 0, Qt::AlignHCenter);
    layout->addWidget(box, 1, Qt::AlignCenter);
    return;
  }
  auto* count = keyed(new AppText(days(static_cast<int64_t>(filter.rows.size())), AppTextStyles::captionMuted()),
                      QStringLiteral("overdue-count"));
  auto* panel = new DenseListPanel(QStringLiteral("العملاء المتأخرون"), count);
  panel->setObjectName(QStringLiteral("overdue-list"));
  panel->setEmptyState(new EmptyState(kCheckCircle, QStringLiteral("كل الديون ضمن موعدها أو بلا موعد سداد."),
                                      QStringLiteral("لا يوجد عملاء متأخرون")));
  // rows_ and onOpen_ must be set before placeTrailing(), since rowOf() reads both when the model
  // asks for a row.
  rows_ = filter.rows;
  onOpen_ = std::move(onOpen);
  model_ = new DenseListModel(this);
  panel->setModel(model_)->setObjectName(QStringLiteral("overdue-rows"));
  layout->addWidget(panel);
  // The panel may not have its final width yet, so this first choice of layout can be wrong;
  // resizeEvent() corrects it.
  placeTrailing();
}

DenseListRow OverdueCustomersPanel::rowOf(const OverdueRowViewData& r) const {
  // A phone of blanks only counts as missing, so the subtitle does not begin with a stray
  // separator.
  const QString phone = r.phone ? r.phone->trimmed() : QString();
  const QString due = QStringLiteral("استحقاق ") + formatDate(r.oldestOverdueDueAt);
  DenseListRow row;
  row.id = r.customerId;
  row.key = QStringLiteral("overdue-row-");
  ListPart person = ListPart::button(QStringLiteral("overdue-person-"), AppIcons::person, QString(), 20, 20);
  person.inert = true;
  person.color = AppColors::textSecondary;
  row.leading.push_back(std::move(person));
  row.title = r.name;
  row.titleKey = QStringLiteral("overdue-name-");
  row.subtitle = phone.isEmpty() ? due : phone + QStringLiteral(" · ") + due;
  row.subtitleKey = QStringLiteral("overdue-due-");
  row.titleWidth = 160;
  // Side by side where the panel is wide, the amount over the badge where it is narrow.
  ListPart amount = moneyListPart(QStringLiteral("overdue-amount-"), Money::fromPiastres(r.overdueAmount));
  // Splits where the aging buckets do: 30 days late is still a warning, 31 is an error.
  ListPart badge = ListPart::badge(QStringLiteral("overdue-badge-"), QStringLiteral("متأخر ") + days(r.daysOverdue) + QStringLiteral(" يوم"),
                                   r.daysOverdue < 31 ? StatusTone::warning : StatusTone::error);
  row.trailingInColumns = !narrow_;
  row.trailingGap = narrow_ ? 8 : 6;
  row.trailing.push_back(std::move(amount));
  row.trailing.push_back(std::move(badge));
  if (onOpen_) {
    row.tappable = true;
    // Captures copies of the callback and the row, so a tap does not reach back into rows_.
    row.onTap = [onOpen = onOpen_, r] { onOpen(r); };
  }
  return row;
}

void OverdueCustomersPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Rebuilds only when the breakpoint is crossed: going from 560 to 559 pixels does, going from
  // 900 to 700 does not.
  if (isNarrow() != narrow_) placeTrailing();
}

void OverdueCustomersPanel::placeTrailing() {
  // Updated before the source is set, because rowOf() picks columns and gap from narrow_. The
  // source indexes rows_ through `this`, so a change to rows_ would need another setSource() with
  // the new size.
  narrow_ = isNarrow();
  if (!model_) return;
  model_->setSource(static_cast<int>(rows_.size()), [this](int i) { return rowOf(rows_[static_cast<size_t>(i)]); });
}

}  // namespace orvanta
