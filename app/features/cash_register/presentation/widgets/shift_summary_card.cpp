/*
 * Builds the two views of a shift: the card of balances and the list of what moved the drawer. The
 * card is filled once in its constructor from the summary it is given, so other figures need a new
 * card; optional values get a row only when they are present. The list turns the summary's
 * movements into rows of a model, with each kind's key, label and icon taken from one lookup.
 * Neither view computes a balance: the amounts arrive in piastres and are only formatted here.
 */
#include "features/cash_register/presentation/widgets/shift_summary_card.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/widgets/app_text.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/numeric_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// A plain QWidget does not fill its own background, so the line shows only because autofill is on
// and the Window colour, which autofill uses, is set on its own palette.
QWidget* summaryHairline(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, AppColors::hairline);
  line->setPalette(palette);
  return line;
}

// Label at the start, value at the end.
void addRow(QVBoxLayout* layout, QWidget* parent, const QString& key, const QString& label, QWidget* value) {
  // The line goes above its row, so the first row is also parted from the large figure and the
  // last one has no line under it.
  layout->addWidget(summaryHairline(parent));
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 8, 0, 8);
  // Stretch 1 here against 0 for the value gives the label all spare width and pushes the value to
  // the row's end.
  h->addWidget(new AppText(label, AppTextStyles::body().withColor(AppColors::textSecondary), row), 1);
  // Values arrive without a parent; the row takes ownership here. The name set next replaces any
  // the value had, for example "shift-summary-opening" for the key "opening".
  value->setParent(row);
  value->setObjectName(QStringLiteral("shift-summary-") + key);
  h->addWidget(value, 0);
  layout->addWidget(row);
}

// Returns a label without a parent, so the caller must put it in a layout or hand it to addRow.
// The direction is fixed left to right so that the amount's sign and digits keep their order
// inside the right-to-left screen.
AppText* amountText(const QString& text, const QColor& color = AppColors::textPrimary) {
  auto* value = new AppText(text, AppTextStyles::bodyStrong().withTabularFigures().withColor(color));
  value->setTextDirection(AppText::Direction::leftToRight);
  value->setMaxLines(1);
  return value;
}

}  // namespace

ShiftSummaryCard::ShiftSummaryCard(const ShiftSummary& summary, std::optional<int64_t> currentBalance, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("shift-summary-card"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->setSpacing(0);
  layout->addWidget(new AppText(QStringLiteral("الرصيد المتوقع"), AppTextStyles::label(), this));
  auto* expected = new AppMoneyText(Money::fromPiastres(summary.expectedBalance),
                                    AppTextStyles::figureLarge().withSize(30), QStringLiteral("ج.م"), this);
  expected->setObjectName(QStringLiteral("shift-summary-expected"));
  layout->addSpacing(4);
  layout->addWidget(expected);
  layout->addWidget(new AppText(QStringLiteral("نقدي فقط"), AppTextStyles::captionMuted(), this));
  layout->addSpacing(12);

  addRow(layout, this, QStringLiteral("opening"), QStringLiteral("رصيد الافتتاح"),
         amountText(formatPiastresWithCurrency(summary.openingBalance)));
  // This tests presence, not value: a balance of 0 still gets its row.
  if (currentBalance) {
    addRow(layout, this, QStringLiteral("balance"), QStringLiteral("رصيد الصندوق"),
           amountText(formatPiastresWithCurrency(*currentBalance)));
  }
  if (summary.actualBalance) {
    addRow(layout, this, QStringLiteral("actual"), QStringLiteral("الرصيد الفعلي"),
           amountText(formatPiastresWithCurrency(*summary.actualBalance)));
  }
  if (summary.difference) {
    // Below zero is a shortage, above zero a surplus, and zero a match. Thus -500 reads "نقص" in
    // the danger colour, 500 reads "زيادة" and 0 reads "مطابق", both in the success colour.
    const int64_t d = *summary.difference;
    const QString tag = d < 0 ? QStringLiteral("نقص") : d > 0 ? QStringLiteral("زيادة") : QStringLiteral("مطابق");
    // The tag and the amount share one holder because addRow takes a single value widget; the
    // holder, not the amount, carries the "shift-summary-difference" name.
    auto* value = new QWidget;
    auto* h = new QHBoxLayout(value);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    const QColor color = d < 0 ? AppColors::danger : AppColors::success;
    h->addWidget(new AppText(tag, AppTextStyles::label().withColor(color), value));
    h->addWidget(amountText(formatPiastresWithCurrency(d), color));
    addRow(layout, this, QStringLiteral("difference"), QStringLiteral("الفرق"), value);
  }
  if (summary.closedAt) {
    addRow(layout, this, QStringLiteral("closed-at"), QStringLiteral("أُغلقت الوردية"),
           new AppDateText(*summary.closedAt, AppDateKind::dateTime));
  }
  // Takes the height left over, so the rows stay together at the top when the card is stretched.
  layout->addStretch(1);
}

void ShiftSummaryCard::paintEvent(QPaintEvent*) { paintPanel(this); }

namespace {

// The key is a stable Latin name used for the row's id, while the label is the text on screen;
// rewording the label leaves the keys alone.
struct ShiftMovementLabel {
  const char* key;
  QString label;
  AppIcon icon;
};

ShiftMovementLabel movementLabelOf(DrawerMovementKind kind) {
  // There is no default case, so a compiler that checks enum switches can point out a kind added
  // without a label. A value that matches no case falls through to "other" with an empty label.
  switch (kind) {
    case DrawerMovementKind::sales: return {"sales", QStringLiteral("مبيعات نقدية"), AppIcons::pointOfSale};
    case DrawerMovementKind::returns: return {"returns", QStringLiteral("مرتجعات"), AppIcons::assignmentReturn};
    case DrawerMovementKind::expenses: return {"expenses", QStringLiteral("مصروفات"), AppIcons::receiptLong};
    case DrawerMovementKind::debtCollections:
      return {"debt-collections", QStringLiteral("تحصيل ديون"), AppIcons::accountBalanceWallet};
    case DrawerMovementKind::packageSales:
      return {"package-sales", QStringLiteral("مبيعات الباقات"), AppIcons::shoppingBag};
    case DrawerMovementKind::packageRefunds:
      return {"package-refunds", QStringLiteral("استرداد الباقات"), AppIcons::history};
    case DrawerMovementKind::supplierPayments:
      return {"supplier-payments", QStringLiteral("مدفوعات الموردين"), AppIcons::localShipping};
  }
  return {"other", QString(), AppIcons::inbox};
}

}  // namespace

// Without a summary the list is built from no movements: the count reads zero and the model has no
// rows. The panel belongs to `parent`, or to the caller when that is null.
QWidget* buildShiftActivityList(const std::optional<ShiftSummary>& summary, QWidget* parent) {
  // The rows are the summary's movements, the same figures the expected cash is made of.
  const std::vector<DrawerMovement> movements = summary ? summary->movements : std::vector<DrawerMovement>{};
  int64_t total = 0;
  // The header counts operations, not rows: 3 sales, 2 returns and 0 expenses give 5 operations in
  // two rows.
  for (const DrawerMovement& m : movements) total += m.count;
  auto* count = new AppText(toArabicDigits(QString::number(total)) + QStringLiteral(" عملية"),
                            AppTextStyles::captionMuted());
  count->setObjectName(QStringLiteral("shift-activity-count"));
  auto* panel = new DenseListPanel(QStringLiteral("حركة الوردية"), count, DenseListPanel::Sizing::fill, parent);
  panel->setObjectName(QStringLiteral("shift-activity-list"));
  panel->setEmptyState(new EmptyState(AppIcons::inbox, QStringLiteral("لا توجد حركة مسجلة في هذه الوردية")));

  std::vector<DenseListRow> rows;
  for (const DrawerMovement& m : movements) {
    if (m.count <= 0) continue;
    const ShiftMovementLabel k = movementLabelOf(m.kind);
    const QColor color = m.in ? AppColors::success : AppColors::danger;
    DenseListRow row;
    // The id completes the key prefixes of the row: "shift-activity-" with the id "sales" makes
    // "shift-activity-sales". Ids must therefore differ between the rows of one list.
    row.id = QString::fromLatin1(k.key);
    row.key = QStringLiteral("shift-activity-");
    ListPart icon = ListPart::button(QStringLiteral("shift-activity-icon-"), k.icon, QString(), 18, 18);
    // The part is made as a button only to get an icon in the row; it has no action, so it is
    // marked inert.
    icon.inert = true;
    icon.color = color;
    row.leading.push_back(std::move(icon));
    row.title = k.label;
    row.titleKey = QStringLiteral("shift-activity-title-");
    row.subtitle = toArabicDigits(QString::number(m.count));
    row.subtitleKey = QStringLiteral("shift-activity-count-");
    // The movement's sign, a space and its amount, as every signed amount reads.
    row.trailing.push_back(ListPart::label(QStringLiteral("shift-activity-amount-"),
                                           formatSignedPiastresWithCurrency(m.in ? QLatin1Char('+') : QLatin1Char('-'), m.amount),
                                           AppTextStyles::bodyStrong().withTabularFigures().withColor(color)));
    rows.push_back(std::move(row));
  }
  // The panel is the model's parent, so the model lives as long as the view that reads it. The
  // rows are set before the model is attached, so the panel receives it already filled.
  auto* model = new DenseListModel(panel);
  model->setRows(std::move(rows));
  panel->setModel(model)->setObjectName(QStringLiteral("shift-activity-rows"));
  return panel;
}

}  // namespace orvanta
