/*
 * Turns a customer summary into display data and lays it out as one scrolling right to left page.
 * CustomerProfileViewData::from settles what depends on the edition, such as which visits count,
 * so the view itself works on plain values. The constructor then builds the sections from top to
 * bottom, placing the panels supplied by its caller between them, and makes a button for each
 * action that has a handler. After that a resize only moves those buttons between the header line
 * and a row of their own, which is the work of placeActions.
 */
#include "features/customers/presentation/widgets/customer_profile_view.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/bidi_text.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/numeric_text.h"
#include "core/widgets/page_header.h"
#include "core/widgets/stat_strip.h"
#include "features/customers/presentation/widgets/customer_display_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr AppIcon kMerge{0xe252};
constexpr AppIcon kPayments{0xef63};
constexpr AppIcon kCreditScore{0xeff1};
constexpr AppIcon kInventory{0xe179};
constexpr AppIcon kSchedule{0xe8b5};
constexpr AppIcon kReceipt{0xe8b0};
// Limits the sessions, purchases and financial activity lists. The debt history is not cut and
// shows all the rows it is given.
constexpr int kMaxListRows = 20;

// One action button's fixed traits. The label is UTF-8 text and is decoded as such, while the key
// is plain ASCII and becomes the object name.
struct ProfileActionButton {
  CustomerProfileAction action;
  const char* label;
  ActionPillVariant variant;
  AppIcon icon;
  const char* key;
};

// The order here is the order on screen: the constructor and placeActions both walk this table
// rather than the map of buttons. It is built on the first call and shared afterwards.
const std::vector<ProfileActionButton>& profileActionButtons() {
  static const std::vector<ProfileActionButton> buttons = {
      {CustomerProfileAction::merge, "دمج مع عميل آخر", ActionPillVariant::secondary, kMerge, "customer-merge-action"},
      {CustomerProfileAction::adjustLoyalty, "تعديل نقاط الولاء", ActionPillVariant::secondary, AppIcons::tune,
       "customer-adjust-loyalty-action"},
      {CustomerProfileAction::sellPackage, "بيع باقة", ActionPillVariant::primary, kInventory,
       "customer-sell-package-action"},
      {CustomerProfileAction::collectDebt, "تحصيل دين", ActionPillVariant::primary, kPayments,
       "customer-collect-debt-action"},
      {CustomerProfileAction::creditSettings, "إعدادات الآجل", ActionPillVariant::secondary, kCreditScore,
       "customer-credit-settings-action"},
      {CustomerProfileAction::edit, "تعديل", ActionPillVariant::primary, AppIcons::edit, "customer-edit-action"},
      {CustomerProfileAction::archive, "أرشفة", ActionPillVariant::secondary, AppIcons::archive,
       "customer-archive-action"},
  };
  return buttons;
}

// A bordered section with a bold title and label/value lines (labels 120 wide).
QWidget* section(const QString& title, const std::vector<std::pair<QString, QString>>& lines, const char* key) {
  auto* body = new QWidget;
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(6);
  int row = 0;
  for (const auto& [label, value] : lines) {
    auto* l = new AppText(label, AppTextStyles::label().withColor(AppColors::textMuted));
    // A fixed label width lines up the values of separate sections under one another.
    l->setFixedWidth(120);
    auto* v = new AppText(value, AppTextStyles::body());
    grid->addWidget(l, row, 0);
    grid->addWidget(v, row, 1);
    ++row;
  }
  // Spare width goes to the values, so long ones get the room.
  grid->setColumnStretch(1, 1);
  auto* card = new CompactCard(body, title);
  card->setObjectName(QString::fromLatin1(key));
  return card;
}

// One row of a profile's history: its title, its subtitle and, when there is one, its amount.
DenseListRow historyRow(const QString& key, int index, const QString& title, const QString& subtitle,
                        std::optional<int64_t> amount) {
  DenseListRow row;
  row.id = QString::number(index);
  row.key = key;
  row.title = title;
  // The keys are made by appending to the prefix, so it must end in a hyphen: "customer-debt-"
  // gives "customer-debt-title-".
  row.titleKey = key + QStringLiteral("title-");
  row.subtitle = subtitle;
  row.subtitleKey = key + QStringLiteral("subtitle-");
  // The test is for presence, not for value, so an amount of 0 is still shown.
  if (amount) row.trailing.push_back(moneyListPart(key + QStringLiteral("amount-"), Money::fromPiastres(*amount)));
  return row;
}

// Wraps the rows in a titled panel that has a text for the empty case. The inner list is named
// after the panel, for example "customer-profile-sessions-rows" within
// "customer-profile-sessions".
DenseListPanel* listPanel(const QString& title, const char* key, std::vector<DenseListRow> rows, AppIcon emptyIcon,
                          const QString& emptyText) {
  auto* panel = new DenseListPanel(title, nullptr, DenseListPanel::Sizing::shrinkWrap);
  panel->setObjectName(QString::fromLatin1(key));
  panel->setEmptyState(new EmptyState(emptyIcon, emptyText));
  auto* model = new DenseListModel(panel);
  model->setRows(std::move(rows));
  panel->setModel(model)->setObjectName(QString::fromLatin1(key) + QStringLiteral("-rows"));
  return panel;
}

// Collections and returns are recognised by their exact type text. Everything else is titled as a
// credit sale, so a further type needs its own line here to be told apart.
QString debtRowTitle(const QString& type) {
  if (type == QLatin1String("debt_collection")) return QStringLiteral("تحصيل");
  if (type == QLatin1String("return")) return QStringLiteral("إشعار دائن");
  return QStringLiteral("بيع آجل");
}

}  // namespace

// Copies the summary into display values. Missing financials leave the financial summary empty,
// and the view takes that as the sign to leave out the money section.
CustomerProfileViewData CustomerProfileViewData::from(const CustomerProfileSummary& summary,
                                                      std::vector<DebtHistoryViewData> debtHistory,
                                                      const EditionKinds& kinds) {
  CustomerProfileViewData d;
  d.name = summary.customer.name;
  d.phone = summary.customer.phone;
  d.notes = summary.customer.notes;
  d.customerSince = summary.customer.createdAt;
  // The count and the date of the last visit switch together, so both describe the same kind of
  // visit.
  d.completedVisits = kinds.sessions ? summary.completedVisits : summary.shopVisits;
  d.lastVisitAt = kinds.sessions ? summary.lastVisitAt : summary.lastShopVisitAt;
  d.showsSessions = kinds.sessions;
  for (const auto& s : summary.recentSessions) {
    // An edition without sessions copies none, even if the summary holds some.
    if (!d.showsSessions) break;
    // A session without an end time gets a duration of 0. Otherwise it is the difference in
    // microseconds: from 10:00 to 11:30 gives 5,400,000,000, which is 90 minutes.
    const auto duration = s.endTime ? std::chrono::microseconds(s.endTime->microsecondsSinceEpoch() -
                                                                s.startTime.microsecondsSinceEpoch())
                                    : std::chrono::microseconds(0);
    d.recentSessions.push_back({s.startTime, s.status, s.resourceId, QStringLiteral("—"), duration, s.totalCost});
  }
  for (const auto& p : summary.recentPurchases) {
    d.recentPurchases.push_back({p.createdAt,
                                 kinds.cafeteria ? QStringLiteral("نقطة البيع / الكافتيريا") : QStringLiteral("نقطة البيع"),
                                 p.paymentMethod, p.amount});
  }
  if (summary.financials) {
    const auto& f = *summary.financials;
    // The braces fill the fields by position, so the order here must follow the declaration.
    // Several neighbours are amounts, and a swap would show one under the name of another.
    d.financialSummary = CustomerFinancialSummaryViewData{f.serviceValue, f.moneyPaid,       f.currentDebt,
                                                          f.creditLimit,  f.availableCredit, f.creditEnabled};
    for (const auto& a : f.activity) d.financialActivity.push_back({a.createdAt, a.paymentMethod, a.type, a.amount});
  }
  // Kept even when there are no financials, but the view draws it only within the money section.
  d.debtHistory = std::move(debtHistory);
  d.legacyLoyaltyPoints = summary.customer.loyaltyPoints;
  d.legacyFreeMinutes = summary.customer.freeMinutesBalance;
  return d;
}

// data_ is filled before the body runs, and the sections read from it. The order of the blocks
// below is the order on the page.
CustomerProfileView::CustomerProfileView(CustomerProfileViewData data,
                                         std::map<CustomerProfileAction, std::function<void()>> actions,
                                         std::map<CustomerProfilePanel, QWidget*> panels, QWidget* parent)
    : QWidget(parent), data_(std::move(data)) {
  setObjectName(QStringLiteral("customer-profile-view"));
  setLayoutDirection(Qt::RightToLeft);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  // Lets the content follow the width of the scroll area, so the sections use the full width.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* content = new QWidget;
  scroll->setWidget(content);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);

  // 1. Header and actions.
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  PageHeaderOptions header;
  header.title = data_.name;
  header.icon = AppIcons::person;
  header_ = new PageHeader(header);
  top->addWidget(header_, 1);
  // Two places for the same buttons are prepared, this one beside the title and one below it;
  // placeActions shows one of them at most.
  headerActions_ = new QWidget;
  headerLayout_ = new FlowLayout(headerActions_, 8);
  top->addWidget(headerActions_, 0, Qt::AlignVCenter);
  column->addLayout(top);
  wrappedActions_ = new QWidget;
  wrappedActions_->setObjectName(QStringLiteral("customer-profile-wrapped-actions"));
  wrappedLayout_ = new FlowLayout(wrappedActions_, 8);
  column->addWidget(wrappedActions_);
  for (const auto& button : profileActionButtons()) {
    const auto handler = actions.find(button.action);
    // A missing entry and an empty function are treated alike: the action gets no button, and
    // actionButton returns null for it.
    if (handler == actions.end() || !handler->second) continue;
    // The button is made without a parent. placeActions, at the end of the constructor, gives it
    // one.
    auto* pill = new ActionPill(QString::fromUtf8(button.label), handler->second, button.icon, button.variant);
    pill->setObjectName(QString::fromLatin1(button.key));
    buttons_[button.action] = pill;
  }

  // 2. Contact.
  std::vector<std::pair<QString, QString>> contact = {
      {QStringLiteral("الهاتف"), data_.phone && !data_.phone->trimmed().isEmpty() ? *data_.phone : QStringLiteral("غير مضاف")},
      {QStringLiteral("منذ"), formatDate(data_.customerSince)},
      {QStringLiteral("الزيارات"), formatNumber(static_cast<double>(data_.completedVisits))},
      {QStringLiteral("آخر زيارة"), data_.lastVisitAt ? formatDate(*data_.lastVisitAt) : QStringLiteral("—")},
  };
  // Blank notes leave out the whole line, unlike a blank phone, which is replaced by a text saying
  // that none was added.
  if (data_.notes && !data_.notes->trimmed().isEmpty()) contact.emplace_back(QStringLiteral("ملاحظات"), *data_.notes);
  column->addWidget(section(QStringLiteral("بيانات التواصل"), contact, "customer-profile-contact"));

  // 3. Legacy counters, shown only.
  std::vector<std::pair<QString, QString>> legacy;
  // Only 0 hides the counter; a negative value would still be shown.
  if (data_.legacyLoyaltyPoints != 0) {
    legacy.emplace_back(QStringLiteral("تقدم الساعات السابق"), formatNumber(static_cast<double>(data_.legacyLoyaltyPoints)));
  }
  if (data_.legacyFreeMinutes != 0) {
    legacy.emplace_back(QStringLiteral("دقائق مجانية سابقة"), formatNumber(static_cast<double>(data_.legacyFreeMinutes)));
  }
  // With both counters at 0 the card is left out altogether.
  if (!legacy.empty()) column->addWidget(section(QStringLiteral("للعرض فقط"), legacy, "customer-profile-legacy"));

  // Places a supplied panel at the current point of the column. Adding it to the layout makes it a
  // child of the content widget, which then owns it. Missing and null entries are skipped.
  auto panel = [&](CustomerProfilePanel which) {
    const auto it = panels.find(which);
    if (it != panels.end() && it->second) column->addWidget(it->second);
  };

  // 4. Money.
  if (data_.financialSummary) {
    const auto& f = *data_.financialSummary;
    auto* moneyBox = new QWidget;
    moneyBox->setObjectName(QStringLiteral("customer-profile-financials"));
    auto* moneyLayout = new QVBoxLayout(moneyBox);
    moneyLayout->setContentsMargins(0, 0, 0, 0);
    moneyLayout->setSpacing(8);
    moneyLayout->addWidget(new AppText(QStringLiteral("الملخص المالي"), AppTextStyles::sectionTitle()));
    // Only a debt above 0 is given the danger colour. The default QColor is an invalid one and
    // stands for no special colour.
    moneyLayout->addWidget(
        new StatStrip({{QStringLiteral("المشتريات والخدمات"), formatPiastresWithCurrency(f.serviceValue)},
                       {QStringLiteral("المدفوع"), formatPiastresWithCurrency(f.moneyPaid)},
                       {QStringLiteral("الدين الحالي"), formatPiastresWithCurrency(f.currentDebt), {},
                        f.currentDebt > 0 ? AppColors::danger : QColor()},
                       {QStringLiteral("الرصيد المتاح"), formatPiastresWithCurrency(f.availableCredit)}}));
    moneyLayout->addWidget(section(QString(),
                                   {{QStringLiteral("حد الائتمان"), formatPiastresWithCurrency(f.creditLimit)},
                                    {QStringLiteral("الآجل"), f.creditEnabled ? QStringLiteral("مفعّل")
                                                                              : QStringLiteral("غير مفعّل")}},
                                   "customer-profile-credit"));
    column->addWidget(moneyBox);
    // The ageing panel belongs to the money section, so it is placed only when there is a
    // financial summary.
    panel(CustomerProfilePanel::debtAging);
    std::vector<DenseListRow> debtRows;
    for (const auto& h : data_.debtHistory) {
      // The size before the push is the row's index, so the ids run 0, 1, 2 without a separate
      // counter.
      DenseListRow row = historyRow(QStringLiteral("customer-debt-"), int(debtRows.size()), debtRowTitle(h.type),
                                    formatDate(h.createdAt), h.change);
      row.trailingInColumns = true;
      // Stands after the amount added by historyRow, so each line gives the change first and then
      // the balance that followed from it.
      row.trailing.push_back(ListPart::label(QStringLiteral("customer-debt-balance-"),
                                             QStringLiteral("الرصيد ") + formatPiastresWithCurrency(h.balanceAfter),
                                             AppTextStyles::captionMuted()));
      debtRows.push_back(std::move(row));
    }
    column->addWidget(listPanel(QStringLiteral("سجل الآجل"), "customer-profile-debt-history", debtRows, kReceipt,
                                QStringLiteral("لا توجد حركات آجل")));
  }

  // 5. The ledgers' panels.
  panel(CustomerProfilePanel::loyalty);
  panel(CustomerProfilePanel::membership);
  panel(CustomerProfilePanel::packages);

  // 6.-8. Recent lists.
  std::vector<DenseListRow> sessionRows;
  for (const auto& s : data_.recentSessions) {
    // Keeps the first 20 in the order given. Nothing is sorted here, so the order in data_ decides
    // which rows remain.
    if (sessionRows.size() == kMaxListRows) break;
    // Reads status, resource, label, duration. The isolate keeps the resource id in its own left
    // to right order, so the Arabic text around it can't rearrange its characters.
    const QString second = QStringList{customerSessionStatusLabel(s.status), leftToRightIsolate(s.resourceId), s.label}
                               .join(QStringLiteral(" · ")) +
                           QStringLiteral(" · ") + formatDuration(s.duration);
    sessionRows.push_back(historyRow(QStringLiteral("customer-session-"), int(sessionRows.size()), formatDate(s.startTime),
                                     second, s.totalCost));
  }
  // Two cases are kept apart: an edition without sessions has no such list, while a customer
  // without sessions gets the list with its empty text.
  if (data_.showsSessions) {
    column->addWidget(listPanel(QStringLiteral("الجلسات الأخيرة"), "customer-profile-sessions", sessionRows, kSchedule,
                                QStringLiteral("لا توجد جلسات حديثة")));
  }
  std::vector<DenseListRow> purchaseRows;
  for (const auto& p : data_.recentPurchases) {
    if (purchaseRows.size() == kMaxListRows) break;
    // The payment method is the title here; the source and the date form the line below it.
    purchaseRows.push_back(historyRow(QStringLiteral("customer-purchase-"), int(purchaseRows.size()),
                                      customerPaymentMethodLabel(p.paymentMethod),
                                      p.source + QStringLiteral(" · ") + formatDate(p.createdAt), p.amount));
  }
  column->addWidget(listPanel(QStringLiteral("المشتريات الأخيرة"), "customer-profile-purchases", purchaseRows,
                              kReceipt, QStringLiteral("لا توجد مشتريات حديثة")));
  // Unlike the purchases, this list is left out when empty, and so it needs no text for the empty
  // case.
  if (!data_.financialActivity.empty()) {
    std::vector<DenseListRow> activityRows;
    for (const auto& a : data_.financialActivity) {
      if (activityRows.size() == kMaxListRows) break;
      activityRows.push_back(historyRow(QStringLiteral("customer-activity-"), int(activityRows.size()),
                                        customerTransactionTypeLabel(a.type),
                                        customerPaymentMethodLabel(a.paymentMethod) + QStringLiteral(" · ") +
                                            formatDate(a.createdAt),
                                        a.amount));
    }
    column->addWidget(listPanel(QStringLiteral("النشاط المالي"), "customer-profile-activity", activityRows, kReceipt,
                                QString()));
  }
  // Takes up the remaining height, so that a short profile stays at the top instead of being
  // stretched.
  column->addStretch(1);
  // Must come last: it reads the header, both containers and the finished set of buttons.
  placeActions();
}

bool CustomerProfileView::actionsInHeader() const { return inHeader_; }

QWidget* CustomerProfileView::actionButton(CustomerProfileAction action) const {
  const auto it = buttons_.find(action);
  return it == buttons_.end() ? nullptr : it->second;
}

void CustomerProfileView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The choice between the two places depends on the width, so it is made anew after each resize.
  placeActions();
}

// Moves the buttons without creating or deleting any. It can run as often as needed, because those
// already in the right place are passed over.
void CustomerProfileView::placeActions() {
  // The actions share the header's line only while the customer's whole name still fits beside
  // them; a long name at 1024 would otherwise shrink to its first word and an ellipsis.
  int actionsWidth = 0;
  // The 8 is the gap of the flow layout: three buttons of 100 need 324.
  for (const auto& [action, pill] : buttons_) actionsWidth += pill->sizeHint().width() + 8;
  const AppText* title = header_->titleText();
  const int titleWidth = title ? title->fontMetrics().horizontalAdvance(title->text()) + 64 : 0;  // icon, gaps
  // Both conditions must hold. A name of 200 makes a title of 264; with 324 for the buttons and 32
  // to spare that asks for 620, and the width must also reach the breakpoint.
  inHeader_ = width() >= kHeaderActionsBreakpoint && titleWidth + actionsWidth + 32 <= width();
  QWidget* target = inHeader_ ? headerActions_ : wrappedActions_;
  FlowLayout* layout = inHeader_ ? headerLayout_ : wrappedLayout_;
  for (const auto& button : profileActionButtons()) {
    const auto it = buttons_.find(button.action);
    // Without the parent test each resize would add the same buttons to the layout again.
    if (it == buttons_.end() || it->second->parentWidget() == target) continue;
    it->second->setParent(target);
    layout->addWidget(it->second);
    // setParent hides a widget, so each moved button has to be shown again.
    it->second->show();
  }
  // A container without buttons is hidden as well, so it takes neither room nor spacing in the
  // layout.
  headerActions_->setVisible(inHeader_ && !buttons_.empty());
  wrappedActions_->setVisible(!inHeader_ && !buttons_.empty());
}

}  // namespace orvanta
