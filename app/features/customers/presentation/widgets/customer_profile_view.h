#pragma once

#include "features/customers/domain/entities/customer_profile_summary.h"
#include "core/edition/edition_kinds.h"
#include "core/theme/app_icons.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace orvanta {

class FlowLayout;
class PageHeader;

struct RecentSessionViewData {
  DateTime startTime;
  QString status;
  QString resourceId;
  QString label = QStringLiteral("—");
  std::chrono::microseconds duration{0};
  std::optional<int64_t> totalCost;
  friend bool operator==(const RecentSessionViewData&, const RecentSessionViewData&) = default;
};

struct RecentPurchaseViewData {
  DateTime createdAt;
  QString source = QStringLiteral("نقطة البيع / الكافتيريا");
  QString paymentMethod;
  std::optional<int64_t> amount;
  friend bool operator==(const RecentPurchaseViewData&, const RecentPurchaseViewData&) = default;
};

struct CustomerFinancialSummaryViewData {
  int64_t serviceValue = 0;
  int64_t moneyPaid = 0;
  int64_t currentDebt = 0;
  int64_t creditLimit = 0;
  int64_t availableCredit = 0;
  bool creditEnabled = false;
  friend bool operator==(const CustomerFinancialSummaryViewData&, const CustomerFinancialSummaryViewData&) = default;
};

// One row of the credit history, as the credit feature hands it over.
struct DebtHistoryViewData {
  DateTime createdAt;
  QString type;
  int64_t change = 0;
  int64_t balanceAfter = 0;
  friend bool operator==(const DebtHistoryViewData&, const DebtHistoryViewData&) = default;
};

struct CustomerFinancialActivityViewData {
  DateTime createdAt;
  QString paymentMethod;
  QString type;
  int64_t amount = 0;
  friend bool operator==(const CustomerFinancialActivityViewData&, const CustomerFinancialActivityViewData&) = default;
};

struct CustomerProfileViewData {
  QString name;
  std::optional<QString> phone;
  std::optional<QString> notes;
  DateTime customerSince;
  int64_t completedVisits = 0;
  std::optional<DateTime> lastVisitAt;
  bool showsSessions = true;  // false: no recent sessions section
  std::vector<RecentSessionViewData> recentSessions;
  std::vector<RecentPurchaseViewData> recentPurchases;
  std::optional<CustomerFinancialSummaryViewData> financialSummary;
  std::vector<DebtHistoryViewData> debtHistory;
  std::vector<CustomerFinancialActivityViewData> financialActivity;
  int64_t legacyLoyaltyPoints = 0;
  int64_t legacyFreeMinutes = 0;

  // In the words of the edition's kinds: a shop counts its visits by purchases and payments and
  // has no sessions.
  [[nodiscard]] static CustomerProfileViewData from(const CustomerProfileSummary& summary,
                                                    std::vector<DebtHistoryViewData> debtHistory = {},
                                                    const EditionKinds& kinds = {});
  friend bool operator==(const CustomerProfileViewData&, const CustomerProfileViewData&) = default;
};

// The header actions of the profile, in the order they stand.
enum class CustomerProfileAction { merge, adjustLoyalty, sellPackage, collectDebt, creditSettings, edit, archive };

// The panels other features hand to the profile, in the order they stand: the debt aging panel
// inside the money section, then the loyalty, membership and packages panels.
enum class CustomerProfilePanel { debtAging, loyalty, membership, packages };

// The body of the profile dialog: draws the view data, the actions it is given (an absent
// action is hidden) and the panels it is given (an absent panel leaves no gap). Reads and
// changes nothing itself.
class CustomerProfileView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeaderActionsBreakpoint = 760;

  CustomerProfileView(CustomerProfileViewData data, std::map<CustomerProfileAction, std::function<void()>> actions,
                      std::map<CustomerProfilePanel, QWidget*> panels = {}, QWidget* parent = nullptr);

  [[nodiscard]] const CustomerProfileViewData& data() const { return data_; }
  // True when the actions sit in the header row (wide enough), false when they wrap below it.
  [[nodiscard]] bool actionsInHeader() const;
  [[nodiscard]] QWidget* actionButton(CustomerProfileAction action) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeActions();

  CustomerProfileViewData data_;
  std::map<CustomerProfileAction, QWidget*> buttons_;
  PageHeader* header_ = nullptr;
  QWidget* headerActions_ = nullptr;
  QWidget* wrappedActions_ = nullptr;
  FlowLayout* headerLayout_ = nullptr;
  FlowLayout* wrappedLayout_ = nullptr;
  bool inHeader_ = true;
};

}  // namespace orvanta
