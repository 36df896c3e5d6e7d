/*
 * Shows one card per payment part with a refund field, the amount still unallocated and the
 * validation error. An edit is stored in inputs_ and reported through onChanged_; the owner
 * answers with setConfiguration, which syncs the kept texts and then refreshes the widgets. bind()
 * closes that loop with a RefundAllocationController, whose changed signal can arrive while the
 * edit is still being handled. The order of recording, reporting and syncing is what keeps the
 * text as the cashier typed it.
 */
#include "core/widgets/refund_allocation_section.h"

#include "core/theme/app_colors.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/money_entry.h"
#include "core/widgets/split_tender_controller.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

namespace {
class PartCard : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { paintPanel(this, 8); }
};
}  // namespace

RefundAllocationSection::RefundAllocationSection(Configuration configuration,
                                                 std::function<void(int64_t, int64_t)> onChanged,
                                                 std::function<void()> onReset, QWidget* parent)
    : QWidget(parent), configuration_(std::move(configuration)), onChanged_(std::move(onChanged)),
      onReset_(std::move(onReset)) {
  setObjectName(QStringLiteral("refund-allocation-section"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* heading = new QHBoxLayout();
  auto* title = new AppText(QStringLiteral("توزيع الاسترداد على أجزاء الدفع"), AppTextStyles::bodyStrong(), this);
  // The title's own width is ignored, so a long title gives way and the reset button keeps its
  // room.
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  heading->addWidget(title, 1);
  reset_ = new AppButton(QStringLiteral("إعادة التوزيع"), ButtonKind::text, this);
  reset_->setObjectName(QStringLiteral("refund-allocation-reset"));
  connect(reset_, &QAbstractButton::clicked, this, [this] {
    if (onReset_) onReset_();
  });
  heading->addWidget(reset_);
  column->addLayout(heading);
  partsLayout_ = new QVBoxLayout();
  partsLayout_->setSpacing(8);
  column->addLayout(partsLayout_);

  auto* leftRow = new QHBoxLayout();
  leftRow->setSpacing(8);
  leftRow->addWidget(new AppText(QStringLiteral("غير موزّع"), AppTextStyles::label(), this));
  left_ = new LtrText(QString(), AppTextStyles::bodyStrong(), this);
  left_->setObjectName(QStringLiteral("refund-allocation-left"));
  leftRow->addWidget(left_);
  leftRow->addStretch(1);
  column->addLayout(leftRow);
  error_ = new AppText(QString(), AppTextStyles::body().withColor(AppColors::danger), this);
  error_->setObjectName(QStringLiteral("refund-allocation-error"));
  error_->setMaxLines(2);
  column->addWidget(error_);
  rebuild();
}

// The edit and reset callbacks hold the controller as a plain pointer, so it must live as long as
// the section can take input. The connection itself ends when either object goes.
RefundAllocationSection* RefundAllocationSection::bind(RefundAllocationController* controller, QWidget* parent) {
  auto configurationOf = [controller] {
    return Configuration{controller->parts(), controller->allocation(), controller->total(), controller->error(), true};
  };
  auto* section = new RefundAllocationSection(
      configurationOf(), [controller](int64_t ordinal, int64_t amount) { controller->setAmount(ordinal, amount); },
      [controller] { controller->reset(); }, parent);
  connect(controller, &RefundAllocationController::changed, section, [section, configurationOf] {
    Configuration next = configurationOf();
    // The controller knows nothing of enabled, and configurationOf() always says true. Without
    // this line each change would switch on a section its owner had switched off.
    next.enabled = section->configuration().enabled;
    section->setConfiguration(std::move(next));
  });
  return section;
}

void RefundAllocationSection::setConfiguration(Configuration configuration) {
  configuration_ = std::move(configuration);
  // Must come before rebuild(), which copies the kept texts into the fields.
  inputs_.sync(configuration_.allocation);
  rebuild();
}

void RefundAllocationSection::rebuild() {
  // Part cards are rebuilt only when the list of parts changes, so a field being typed in
  // keeps its focus and cursor.
  bool sameParts = static_cast<size_t>(cards_.size()) == configuration_.parts.size();
  if (sameParts) {
    for (const RefundPartView& part : configuration_.parts) sameParts = sameParts && fields_.count(part.ordinal);
  }
  if (!sameParts) {
    // Hiding and unparenting take the card out of the layout at once. Deletion waits for the event
    // loop, because this can run inside a signal sent by a field on one of these cards.
    for (QWidget* card : cards_) {
      card->hide();
      card->setParent(nullptr);
      card->deleteLater();
    }
    cards_.clear();
    fields_.clear();
    for (const RefundPartView& part : configuration_.parts) {
      auto* card = new PartCard(this);
      auto* layout = new QVBoxLayout(card);
      layout->setContentsMargins(12, 10, 12, 10);
      layout->setSpacing(6);
      layout->addWidget(new AppText(SplitTenderController::methodLabel(part.method), AppTextStyles::bodyStrong(), card));
      auto* figures = new AppText(RefundAllocationFigures::partLine(part), AppTextStyles::captionMuted(), card);
      figures->setObjectName(QStringLiteral("refund-part-figures-%1").arg(part.ordinal));
      figures->setMaxLines(2);
      layout->addWidget(figures);
      auto* field = newMoneyField(QStringLiteral("refund-part-%1").arg(part.ordinal), QStringLiteral("مبلغ الاسترداد"), card);
      // Copied for the handler, since configuration_.parts is replaced by each new configuration.
      const int64_t ordinal = part.ordinal;
      connect(field, &AppTextField::textEdited, this, [this, ordinal](const QString& text) {
        // Recorded before it is reported: the owner may call setConfiguration during onChanged_.
        // If "3" were still kept while "5.0" was reported as 500, sync would rewrite the text and
        // the field would lose what was typed.
        const int64_t amount = inputs_.edit(ordinal, text);
        if (onChanged_) onChanged_(ordinal, amount);
      });
      layout->addWidget(field);
      partsLayout_->addWidget(card);
      cards_.append(card);
      fields_[ordinal] = field;
    }
  }
  // Cards were added in the order of the parts, so one index serves both lists.
  for (qsizetype i = 0; i < cards_.size(); ++i) {
    const RefundPartView& part = configuration_.parts[static_cast<size_t>(i)];
    if (auto* figures = cards_[i]->findChild<AppText*>(QStringLiteral("refund-part-figures-%1").arg(part.ordinal))) {
      figures->setText(RefundAllocationFigures::partLine(part));
    }
    AppTextField* field = fields_[part.ordinal];
    const QString& text = inputs_.textOf(part.ordinal, configuration_.allocation);
    // Written only when different, so the field being typed in is not disturbed by the refresh its
    // own edit caused.
    if (field->text() != text) field->setText(text);
    field->setEnabled(configuration_.enabled);
  }
  reset_->setEnabled(configuration_.enabled);
  // A total of 1000 with 300 and 500 allocated shows 200 left; an allocation above the total shows
  // a negative balance.
  const int64_t left = RefundAllocationFigures::unallocated(configuration_.allocation, configuration_.total);
  showBalance(left_, Money::fromPiastres(left));
  error_->setText(configuration_.error.value_or(QString()));
  // A hidden label takes no room in the column, so the section shrinks when the error goes.
  error_->setVisible(configuration_.error.has_value());
}

}  // namespace orvanta
