#include "features/sessions/presentation/widgets/settlement_history_dialog.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/bidi_text.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/feedback.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/status_badge.h"
#include "features/customers/presentation/widgets/customer_packages_panel.h"
#include "features/receipts/presentation/receipt_print_notice.h"
#include "features/sessions/presentation/cubit/settlement_history_cubit.h"
#include "features/sessions/presentation/widgets/session_dialog_support.h"
#include "features/sessions/presentation/widgets/settlement_correction_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

namespace {

inline constexpr AppIcon kSubItemArrow{0xe5d9};  // subdirectory_arrow_left

QString plainMoney(int64_t piastres) { return formatPiastresWithCurrency(piastres); }

QString localMinute(const DateTime& at) { return formatIsoMinute(at); }

QString methodLabel(const QString& method) {
  if (method == QLatin1String("mixed")) return QStringLiteral("مقسّم");
  if (method == QLatin1String("cash")) return QStringLiteral("نقداً");
  if (method == QLatin1String("card")) return QStringLiteral("بطاقة");
  if (method == QLatin1String("eWallet")) return QStringLiteral("محفظة إلكترونية");
  if (method == QLatin1String("on_account")) return QStringLiteral("آجل");
  return method;
}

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

QWidget* historyBody() {
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  return body;
}

}  // namespace

SettlementHistoryDialog::SettlementHistoryDialog(std::shared_ptr<SettlementHistoryCubit> cubit, QString actorId,
                                                 SettlementCorrector corrector, QWidget* parent)
    : AppDialog(QStringLiteral("تصحيح تسويات الجلسات"), historyBody(), AppDialogSize::lg, parent),
      cubit_(std::move(cubit)),
      actorId_(std::move(actorId)),
      corrector_(std::move(corrector)) {
  setObjectName(QStringLiteral("settlement-history-dialog"));
  connect(cubit_.get(), &CubitSignals::stateChanged, this, [this] { render(); });
  render();
}

SettlementHistoryDialog::~SettlementHistoryDialog() { cubit_->close(); }

void SettlementHistoryDialog::render() {
  discardLater(body_);
  list_ = nullptr;
  const SettlementHistoryState& state = cubit_->state();
  if (state.isLoading) {
    body_ = new LoadingIndicator({}, 28, content());
    body_->setObjectName(QStringLiteral("settlement-history-loading"));
  } else if (state.hasError) {
    body_ = new AppText(QStringLiteral("تعذر تسجيل التصحيح. حاول مرة أخرى"), AppTextStyles::body(), content());
    body_->setObjectName(QStringLiteral("settlement-history-error"));
  } else {
    list_ = new DenseListPanel({}, nullptr, DenseListPanel::Sizing::shrinkWrap, content());
    list_->setObjectName(QStringLiteral("settlement-history-list"));
    list_->setEmptyState(new EmptyState(AppIcons::inbox, QStringLiteral("لا توجد جلسات منتهية")));
    QList<QWidget*> rows;
    for (const Session& session : state.sessions) {
      QStringList subtitle;
      if (session.endTime) subtitle << localMinute(*session.endTime);
      subtitle << plainMoney(session.totalCost);
      const auto found = state.summaries.find(session.id);
      QWidget* trailing = nullptr;
      if (found != state.summaries.end()) {
        const SettlementCorrectionSummary& summary = found->second;
        trailing = new QWidget;
        auto* row = new QHBoxLayout(trailing);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        const auto [label, tone] = statusLook(summary.status());
        auto* badge = new StatusBadge(label, tone, false, trailing);
        badge->setObjectName(QStringLiteral("settlement-status-") + session.id);
        row->addWidget(badge);
        if (!summary.isFullyReversed() && corrector_) {
          auto* fix = new AppButton(QStringLiteral("تصحيح التسوية"), ButtonKind::text, trailing);
          fix->setObjectName(QStringLiteral("settlement-correct-") + session.id);
          fix->setOnPressed([this, id = session.id] { correct(id); });
          row->addWidget(fix);
        }
      }
      auto* sessionRow = new DenseRow({.title = session.customerName,
                                       .subtitle = subtitle.join(QStringLiteral(" · ")),
                                       .trailing = trailing,
                                       .titleWidth = 160},
                                      list_);
      sessionRow->setObjectName(QStringLiteral("settlement-session-") + session.id);
      rows << sessionRow;
      if (found == state.summaries.end()) continue;
      for (const SettlementCorrection& correction : found->second.corrections) {
        const QString kind = correction.kind == SettlementCorrectionKind::reversal ? QStringLiteral("عكس كامل")
                                                                                    : QStringLiteral("إشعار دائن");
        const QStringList details = {methodLabel(correction.paymentMethod), localMinute(correction.createdAt),
                                     correction.actorName.value_or(QStringLiteral("موظف غير معروف")), correction.reason};
        auto* correctionRow =
            new DenseRow({.title = kind + QStringLiteral(" · ") + plainMoney(correction.amount),
                          .subtitle = details.join(QStringLiteral(" · ")),
                          .leading = new AppIconView(kSubItemArrow, 18, AppColors::textMuted),
                          .titleWidth = 160,
                          .subtitleMaxLines = 2},
                         list_);
        correctionRow->setObjectName(QStringLiteral("settlement-correction-") + correction.id);
        rows << correctionRow;
      }
    }
    list_->setRows(rows);
    body_ = list_;
  }
  content()->layout()->addWidget(body_);
}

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
               self->cubit_->load().then(continuationContext(self.data()), [self, sessionId, reversal] {
                 if (self && reversal) showPackageReversalNotices(self, self->actorId_, sessionId);
               });
             });
}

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
          if (done) done(result);
          if (!result || !history) return;
          watchReceiptPrint(history, receipts, QStringLiteral("settlement_correction"), result->correction.id,
                            QStringLiteral("تم تسجيل التصحيح، لكن تعذرت طباعة الإيصال"));
        });
  };
}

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
