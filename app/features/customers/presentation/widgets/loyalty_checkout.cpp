/*
 * Draws the part of a payment where loyalty points are spent on a bill, and reports the chosen
 * number through a callback. The outer widget listens to a cubit and, on each state change or new
 * bill, creates, updates or removes the inner entry field. The field keeps the choice in points_:
 * typing and new inputs both bring it back within maximum() and redraw the figures through
 * refresh(). Typing reports at once, while a drop forced by new inputs is reported from the event
 * loop. Money is counted in whole piastres throughout.
 */
#include "features/customers/presentation/widgets/loyalty_checkout.h"

#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/digit_normalizer.h"
#include "core/utils/money.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/stat_strip.h"
#include "features/customers/presentation/cubit/loyalty_cubit.h"
#include "features/customers/presentation/widgets/customer_widget_sources.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

QString pointsMoney(int64_t piastres) { return formatPiastresWithCurrency(piastres); }

QString pointsFigure(int64_t count) { return formatNumber(static_cast<double>(count)); }

}  // namespace

LoyaltyRedeemField::LoyaltyRedeemField(LoyaltyBalance balance, LoyaltySettings settings, int64_t bill,
                                       LoyaltyRedemptionChanged onChanged, bool enabled, QWidget* parent)
    : QWidget(parent),
      balance_(balance),
      settings_(settings),
      bill_(bill),
      onChanged_(std::move(onChanged)),
      enabled_(enabled) {
  setObjectName(QStringLiteral("loyalty-redeem-field"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(new AppText(QStringLiteral("استخدام نقاط الولاء"), AppTextStyles::sectionTitle()));
  shortage_ = new AppText({}, AppTextStyles::captionMuted());
  shortage_->setObjectName(QStringLiteral("loyalty-redeem-shortage"));
  field_ = new AppTextField(QStringLiteral("loyalty-redeem-points"), QStringLiteral("النقاط المستخدمة"));
  field_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
  field_->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
  field_->setText(QStringLiteral("0"));
  connect(field_, &AppTextField::textEdited, this, [this](const QString& text) { change(text); });
  layout->addWidget(shortage_);
  layout->addWidget(field_);
  // Draws without reporting: the callback hears nothing until the first edit or a change forced by
  // setInputs().
  refresh();
}

// The smaller of the points owned and the whole points that fit in the bill. With 500 points, a
// bill of 1999 piastres and a point worth 100, the division gives 19, so 19 is the limit and 99
// piastres stay out of reach. A point value below 1 answers 0, which also keeps the division from
// a zero divisor.
int64_t LoyaltyRedeemField::maximum() const {
  if (settings_.pointValuePiastres < 1) return 0;
  return std::min(std::max<int64_t>(balance_.points, 0), std::max<int64_t>(bill_, 0) / settings_.pointValuePiastres);
}

// An entry out of range is corrected and explained at the same time. With a maximum of 19, typing
// 25 sets the error text, keeps 19 points and writes 19 into the field; text that is no number
// counts as 0.
void LoyaltyRedeemField::change(const QString& text) {
  const std::optional<int64_t> read = tryParseIntInput(text);
  const int64_t max = maximum();
  if (!read || *read < 0) error_ = QStringLiteral("عدد النقاط المطلوب غير صالح");
  else if (*read > max) error_ = QStringLiteral("الحد المتاح لهذه الفاتورة ") + pointsFigure(max) + QStringLiteral(" نقطة");
  else error_.clear();
  points_ = std::clamp<int64_t>(read.value_or(0), 0, max);
  // The field must show the number that is reported, so the typed text is replaced by the clamped
  // one. The cursor then goes to the end, where typing continues.
  field_->setText(QString::number(points_));
  field_->lineEdit()->setCursorPosition(static_cast<int>(field_->text().size()));
  refresh();
  notify();
}

void LoyaltyRedeemField::notify() {
  if (onChanged_) onChanged_({points_, settings_.pointValuePiastres});
}

void LoyaltyRedeemField::refresh() {
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  const int64_t available = std::max<int64_t>(balance_.points, 0);
  // The strip is built anew for each redraw and takes the place of the old one in the layout.
  auto* strip = new StatStrip({{QStringLiteral("المتاح"), pointsFigure(available) + QStringLiteral(" نقطة")},
                               {QStringLiteral("قيمة الرصيد"), pointsMoney(available * settings_.pointValuePiastres)},
                               {QStringLiteral("قيمة النقطة"), pointsMoney(settings_.pointValuePiastres)}});
  strip->setObjectName(QStringLiteral("loyalty-redeem-strip"));
  if (strip_) {
    // replaceWidget() hands back the layout item of the old strip, which the caller owns; deleting
    // it leaves the widget itself alone, so that needs its own deleteLater().
    delete layout->replaceWidget(strip_, strip);
    strip_->deleteLater();
  } else {
    // Index 1 is just below the title and above the shortage line.
    layout->insertWidget(1, strip);
  }
  strip_ = strip;
  shortage_->setText(QStringLiteral("عجز ") + pointsFigure(-balance_.points) +
                     QStringLiteral(" نقطة · المتاح للاستبدال ") + pointsFigure(0));
  // The text above makes sense for a negative balance only: -15 reads as a shortage of 15. For
  // other balances the line stays hidden.
  shortage_->setVisible(balance_.points < 0);
  const int64_t max = maximum();
  const int64_t value = points_ * settings_.pointValuePiastres;
  QString help = QStringLiteral("حتى ") + pointsFigure(max) + QStringLiteral(" نقطة · الخصم ") + pointsMoney(value);
  if (splitter_ && value > 0) {
    // A taxed bill takes the value off its price and its tax in proportion: the bill's own
    // discount line shows the first part only.
    const LoyaltyValueSplit split = splitter_(value);
    if (split.tax != 0) {
      help += QStringLiteral(" (") + pointsMoney(split.discount) + QStringLiteral(" من السعر و") + pointsMoney(split.tax) +
              QStringLiteral(" من الضريبة)");
    }
  }
  field_->setHelperText(help);
  field_->setErrorText(error_);
  // With nothing to spend, as for an empty balance or a bill smaller than one point, the entry is
  // locked even when the caller enables it.
  field_->setEnabled(enabled_ && max > 0);
}

void LoyaltyRedeemField::setSplitter(LoyaltyValueSplitter splitter) {
  splitter_ = std::move(splitter);
  refresh();
}

void LoyaltyRedeemField::setInputs(LoyaltyBalance balance, LoyaltySettings settings, int64_t bill, bool enabled) {
  // Compared before settings_ is overwritten, while maximum() below must run after all the inputs
  // are stored.
  const bool valueChanged = settings.pointValuePiastres != settings_.pointValuePiastres;
  balance_ = balance;
  settings_ = settings;
  bill_ = bill;
  enabled_ = enabled;
  const bool tooMany = points_ > maximum();
  if (tooMany || valueChanged) {
    // With 19 points chosen at 100 piastres each, a bill that falls to 1200 leaves a maximum of
    // 12, so 12 is kept. A changed point value alone keeps the number but is still reported,
    // because the discount differs.
    points_ = std::min(points_, maximum());
    field_->setText(QString::number(points_));
    // Runs after control returns to the event loop, so the callback is not called from inside the
    // update. The visibility test drops the report of a field that LoyaltyCheckout::render() has
    // hidden and is about to delete.
    QTimer::singleShot(0, this, [self = QPointer(this)] {
      if (self && self->isVisible()) self->notify();
    });
  }
  refresh();
}

LoyaltyCheckout::LoyaltyCheckout(QString actorId, QString customerId, int64_t bill, LoyaltyRedemptionChanged onChanged,
                                 bool enabled, QWidget* parent)
    : QWidget(parent),
      actorId_(std::move(actorId)),
      customerId_(std::move(customerId)),
      bill_(bill),
      onChanged_(std::move(onChanged)),
      enabled_(enabled) {
  setObjectName(QStringLiteral("loyalty-checkout"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (const auto& newCubit = customerWidgetSources().newLoyaltyCubit) cubit_ = newCubit();
  // Without a cubit the widget stays hidden, and render() returns at once for every later setter.
  if (!cubit_) {
    hide();
    return;
  }
  // Connected before load(), so a state sent during the load is drawn too.
  connect(cubit_.get(), &CubitSignals::stateChanged, this, [this] { render(); });
  (void)cubit_->load(actorId_, customerId_);
  render();
}

LoyaltyCheckout::~LoyaltyCheckout() {
  if (cubit_) cubit_->close();
}

void LoyaltyCheckout::setBill(int64_t bill) {
  bill_ = bill;
  render();
}

void LoyaltyCheckout::setSplitter(LoyaltyValueSplitter splitter) {
  // Kept here as well, since the field may not exist yet or may be created again; render() passes
  // it on to a new one.
  splitter_ = std::move(splitter);
  if (field_) field_->setSplitter(splitter_);
}

void LoyaltyCheckout::setEnabled(bool enabled) {
  enabled_ = enabled;
  render();
}

void LoyaltyCheckout::render() {
  if (!cubit_) return;
  const LoyaltyState& s = cubit_->state();
  auto* layout = this->layout();
  // Rules, an enabled programme and a balance are all needed, and a failure hides the field even
  // when older figures are still in the state.
  const bool showField = !s.failure && s.settings && s.settings->enabled && s.balance;
  if (s.failure) {
    if (!failure_) {
      failure_ = new AppText({}, AppTextStyles::captionMuted());
      failure_->setObjectName(QStringLiteral("loyalty-checkout-failure"));
      failure_->setMaxLines(2);
      layout->addWidget(failure_);
    }
    failure_->setText(s.failure->message());
  } else if (failure_) {
    failure_->hide();
    failure_->deleteLater();
    failure_ = nullptr;
  }
  if (showField) {
    // An existing field is updated in place, so the points already chosen survive a new bill or
    // state.
    if (field_) field_->setInputs(*s.balance, *s.settings, bill_, enabled_);
    else {
      layout->addWidget(field_ = new LoyaltyRedeemField(*s.balance, *s.settings, bill_, onChanged_, enabled_));
      if (splitter_) field_->setSplitter(splitter_);
    }
  } else if (field_) {
    // Hidden at once because deleteLater() acts only later; clearing the pointer makes the next
    // render() build a new field, which starts at 0 points.
    field_->hide();
    field_->deleteLater();
    field_ = nullptr;
  }
  // Never shown as a window of its own: without a parent yet it shows once placed.
  if (!showField && !s.failure) hide();
  else if (parentWidget()) show();
}

}  // namespace orvanta
