/*
 * Shows a customer's packages with their actions and history, and offers two helpers for printing
 * a purchase receipt and for telling the effect of a reversal. Each state change of the cubit
 * rebuilds the whole panel through render, while a resize refills just the package rows, and only
 * when the width crosses the limit for side by side actions. Row buttons pass the package or its
 * id to the callbacks given at construction. The two helpers work asynchronously and check that
 * their context widget still exists before showing a result.
 */
#include "features/customers/presentation/widgets/customer_packages_panel.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/status_badge.h"
#include "features/customers/data/repositories/package_receipt_repository.h"
#include "features/customers/domain/entities/package_formats.h"
#include "features/customers/domain/repositories/package_repository.h"
#include "features/customers/presentation/cubit/package_cubits.h"
#include "features/customers/presentation/widgets/clear_layout.h"
#include "features/customers/presentation/widgets/customer_widget_sources.h"

#include <QBoxLayout>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>

namespace orvanta {

namespace {

std::pair<QString, StatusTone> badgeOf(CustomerPackageStatus status) {
  switch (status) {
    case CustomerPackageStatus::active: return {QStringLiteral("نشطة"), StatusTone::success};
    case CustomerPackageStatus::usedUp: return {QStringLiteral("مستهلكة"), StatusTone::neutral};
    case CustomerPackageStatus::expired: return {QStringLiteral("منتهية"), StatusTone::warning};
    case CustomerPackageStatus::refunded: return {QStringLiteral("مستردة"), StatusTone::neutral};
  }
  // Reached by a value that none of the cases handles; an empty neutral badge is returned rather
  // than leaving the function without a result.
  return {QString(), StatusTone::neutral};
}

// The parts are collected first and joined afterwards, so a missing pricing option leaves no stray
// separator. A package without an expiry date says so in words.
QString packageSubtitleOf(const CustomerPackage& p) {
  QStringList parts;
  if (!p.pricingOptionNameSnapshot.isEmpty()) parts << p.pricingOptionNameSnapshot;
  parts << QStringLiteral("المتبقي ") + formatPackageMinutes(p.remainingMinutes) + QStringLiteral(" من ") +
               formatPackageMinutes(p.totalMinutes);
  parts << (p.expiresAt ? QStringLiteral("حتى ") + formatDate(p.expiresAt->toLocal()) : QStringLiteral("بلا انتهاء"));
  return parts.join(QStringLiteral(" · "));
}

// Minutes are signed. For -90 the amount 90 is formatted and the word for negative follows it, so
// the text doesn't depend on how a minus sign falls in right to left text. With 0 minutes only the
// time of the entry is shown.
QString entrySubtitle(const PackageHistoryEntry& e) {
  QString text = formatDateTime(e.createdAt.toLocal());
  if (e.minutes != 0) {
    text += QStringLiteral(" · ") + formatPackageMinutes(std::abs(e.minutes)) + QStringLiteral(" ساعة");
    if (e.minutes < 0) text += QStringLiteral(" (سالب)");
  }
  return text;
}

}  // namespace

CustomerPackagesPanel::CustomerPackagesPanel(std::shared_ptr<CustomerPackagesCubit> cubit, bool showFinancials,
                                             std::function<void()> onRetry,
                                             std::function<void(const CustomerPackage&)> onRefund,
                                             std::function<void(const QString&)> onReprint, QWidget* parent)
    : QWidget(parent),
      cubit_(std::move(cubit)),
      showFinancials_(showFinancials),
      onRetry_(std::move(onRetry)),
      onRefund_(std::move(onRefund)),
      onReprint_(std::move(onReprint)) {
  setObjectName(QStringLiteral("customer-packages-panel"));
  // render casts the panel's layout to QVBoxLayout, so this type must stay.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  // Naming the panel as the receiver ends the connection when the panel is destroyed, although the
  // shared cubit may live on.
  connect(cubit_.get(), &CubitSignals::stateChanged, this, [this] { render(); });
  render();
}

// Loading and failure are drawn above the list, not instead of it, so packages already in the
// state stay visible during a reload or after a failed one.
void CustomerPackagesPanel::render() {
  clearLayout(layout());
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  const CustomerPackagesState& s = cubit_->state();
  if (s.isLoading) {
    auto* bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("customer-packages-loading"));
    bar->setRange(0, 0);
    bar->setMaximumHeight(4);
    bar->setTextVisible(false);
    layout->addWidget(bar);
  }
  if (s.failure) {
    auto* row = new QHBoxLayout;
    auto* message = new AppText(s.failure->message(), AppTextStyles::body().withColor(AppColors::danger));
    message->setObjectName(QStringLiteral("customer-packages-failure"));
    row->addWidget(message, 1);
    auto* retry = new AppButton(QStringLiteral("إعادة المحاولة"), ButtonKind::text);
    retry->setObjectName(QStringLiteral("customer-packages-retry"));
    retry->setOnPressed(onRetry_);
    row->addWidget(retry);
    layout->addLayout(row);
  }
  auto* list = new DenseListPanel(QStringLiteral("الباقات"), nullptr, DenseListPanel::Sizing::shrinkWrap);
  list->setEmptyState(new EmptyState(AppIcons::inventory2, QStringLiteral("لا توجد باقات لهذا العميل")));
  // Each render makes a new model. packagesModel_ is a QPointer, so it turns null once the model
  // it points to is destroyed, and resizeEvent tests for that.
  packagesModel_ = new DenseListModel(list);
  list->setModel(packagesModel_)->setObjectName(QStringLiteral("customer-packages-rows"));
  // Writes into packagesModel_, so it must come after the model is set.
  showPackages();
  layout->addWidget(list);

  // The entries below carry money values, so without financials the panel ends with the package
  // list.
  if (!showFinancials_) return;
  // The pointers lead into the cubit's state and are used within this call only. Each is paired
  // with its package's name, because the merged list mixes the entries of several packages.
  std::vector<std::pair<const PackageHistoryEntry*, QString>> entries;
  for (const CustomerPackage& p : s.packages) {
    if (const auto found = s.history.find(p.id); found != s.history.end()) {
      for (const auto& e : found->second) entries.emplace_back(&e, p.nameSnapshot);
    }
  }
  if (entries.empty()) return;
  // Newest first across all packages. The stable sort keeps entries with equal times in the order
  // they were collected.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.first->createdAt.microsecondsSinceEpoch() > b.first->createdAt.microsecondsSinceEpoch();
  });
  // Cutting after the sort keeps the newest entries overall: of 25 entries from three packages the
  // latest 20 remain, however they are spread.
  if (entries.size() > kHistoryRows) entries.resize(kHistoryRows);
  auto* history = new DenseListPanel(QStringLiteral("سجل الباقات"), nullptr, DenseListPanel::Sizing::shrinkWrap);
  history->setObjectName(QStringLiteral("customer-packages-history"));
  std::vector<DenseListRow> historyRows;
  for (const auto& [entry, name] : entries) {
    DenseListRow row;
    // The position serves as the id: the first row gets 0, the next 1, unique within this list.
    row.id = QString::number(historyRows.size());
    row.key = QStringLiteral("package-history-");
    row.title = name + QStringLiteral(" · ") + packageHistoryKindLabel(*entry);
    row.titleKey = QStringLiteral("package-history-title-");
    row.subtitle = entrySubtitle(*entry);
    row.subtitleKey = QStringLiteral("package-history-subtitle-");
    row.titleWidth = 180;
    row.trailing.push_back(ListPart::label(QStringLiteral("package-history-value-"), formatPackageMoney(entry->value),
                                           AppTextStyles::bodyStrong()));
    historyRows.push_back(std::move(row));
  }
  auto* historyModel = new DenseListModel(history);
  historyModel->setRows(std::move(historyRows));
  history->setModel(historyModel)->setObjectName(QStringLiteral("customer-packages-history-rows"));
  layout->addWidget(history);
}

// 480 is wide enough, 479 is not. A width of 0 counts as wide, so a panel without any room yet
// starts with the side by side form.
bool CustomerPackagesPanel::actionsSideBySide() const { return width() >= kActionsSideBySide || width() == 0; }

// Fills the existing model from the cubit's current packages without touching the rest of the
// panel. The form used is kept in sideBySide_, which lets resizeEvent see when it no longer fits.
void CustomerPackagesPanel::showPackages() {
  sideBySide_ = actionsSideBySide();
  std::vector<DenseListRow> rows;
  QPointer<CustomerPackagesPanel> self(this);
  for (const CustomerPackage& p : cubit_->state().packages) {
    DenseListRow row;
    row.id = p.id;
    row.key = QStringLiteral("customer-package-");
    row.title = p.nameSnapshot;
    row.titleKey = QStringLiteral("customer-package-title-");
    row.subtitle = packageSubtitleOf(p);
    row.subtitleKey = QStringLiteral("customer-package-subtitle-");
    row.titleWidth = 140;
    row.subtitleMaxLines = 2;
    const auto [label, tone] = badgeOf(p.status);
    std::vector<ListPart> actions;
    actions.push_back(ListPart::badge(QStringLiteral("customer-package-status-"), label, tone));
    if (showFinancials_) {
      ListPart reprint = ListPart::button(QStringLiteral("package-reprint-"), AppIcons::print,
                                          QStringLiteral("إعادة طباعة الإيصال"));
      // Holds a copy of the id and a guarded pointer, so a late click neither reads an old package
      // nor reaches a destroyed panel.
      reprint.onActivate = [self, id = p.id] {
        if (self && self->onReprint_) self->onReprint_(id);
      };
      actions.push_back(std::move(reprint));
    }
    // The test for a refund callback is made here, once, which is why the click handler calls it
    // without asking again.
    if (onRefund_ && p.status == CustomerPackageStatus::active && p.remainingValue > 0) {
      ListPart refund = ListPart::textButton(QStringLiteral("package-refund-"), QStringLiteral("استرداد"));
      // The package is copied, since p refers into the cubit's state, which may have been replaced
      // by the time of the click.
      refund.onActivate = [self, p] {
        if (self) self->onRefund_(p);
      };
      actions.push_back(std::move(refund));
    }
    // Side by side in the actions' place, or one over another where the panel is narrow.
    if (sideBySide_) {
      row.actions = std::move(actions);
      row.actionSpacing = 4;
    } else {
      row.trailing = std::move(actions);
      row.trailingSpacing = 4;
    }
    rows.push_back(std::move(row));
  }
  packagesModel_->setRows(std::move(rows));
}

void CustomerPackagesPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Dragging the window causes many resizes; the rows are refilled only when the answer differs
  // from the form last used.
  if (packagesModel_ && actionsSideBySide() != sideBySide_) showPackages();
}

QFuture<void> printPackagePurchaseReceipt(QWidget* context, const PackageReceiptPrinting& printing, const QString& id,
                                          bool isSaleRequest) {
  // A finished future lets callers wait on the result in the same way whether or not there is
  // anything to print.
  if (!printing.receipts) return QtFuture::makeReadyFuture();
  auto receipts = printing.receipts();
  const QString actorId = printing.signedInUserId ? printing.signedInUserId() : QString();
  auto document = isSaleRequest ? receipts->forSale(actorId, id) : receipts->forPackage(actorId, id);
  QPointer<QWidget> shown(context);
  // The captured pointer keeps the receipts alive until printing begins. print takes the built
  // Result as it is, failed or not, and unwrap flattens the future it returns, so the last step
  // sees the outcome of printing.
  return document.then([receipts](const Result<ReceiptDocument>& built) { return receipts->print(built); })
      .unwrap()
      .then(continuationContext(context), [shown](const Result<void>& printed) {
        // Without the widget only the message is dropped; the printing step has already run.
        if (!shown) return;
        if (printed.isOk()) {
          showSuccessMessage(shown, QStringLiteral("تمت طباعة الإيصال"));
        } else {
          showFailureMessage(shown, printed.failure().message());
        }
      });
}

void showPackageReversalNotices(QWidget* context, const QString& actorId, const QString& sessionId) {
  // Without a source of packages there is nothing to ask, so the function ends before any request.
  const auto& packages = customerWidgetSources().packages;
  if (!packages) return;
  QPointer<QWidget> shown(context);
  (void)packages()->reversalNotices(actorId, sessionId)
      .then(continuationContext(context), [shown](const Result<std::vector<PackageReversalNotice>>& notices) {
        // The order matters: the value is read only after a failure has been ruled out. A vanished
        // widget, a failure and an empty list all end here silently.
        if (!shown || notices.isFailure() || notices.value().empty()) return;
        auto* body = new QWidget;
        auto* layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 0);
        for (const auto& notice : notices.value()) {
          auto* line = new AppText(notice.message);
          line->setMaxLines(3);
          layout->addWidget(line);
        }
        auto* dialog = new AppDialog(QStringLiteral("أثر العكس على الباقة"), body, AppDialogSize::sm, shown);
        dialog->setObjectName(QStringLiteral("package-reversal-notices"));
        auto* ok = new AppButton(QStringLiteral("حسناً"), ButtonKind::filled);
        ok->setOnPressed([dialog] { dialog->closeWith(true); });
        dialog->setActions({ok});
        // The answer is ignored, as the dialog only informs. deleteLater waits for the event loop,
        // so the dialog isn't destroyed within one of its own calls.
        dialog->openModal(true, [dialog](std::optional<QVariant>) { dialog->deleteLater(); });
      });
}

}  // namespace orvanta
