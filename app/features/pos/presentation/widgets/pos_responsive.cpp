/*
 * Provides the cart for narrow windows: a bar with the count, the total and a checkout button, and
 * a bottom sheet with the editable lines. Both take their sizes from PosScreenUtilClamp, which
 * scales design sizes by the window and holds them within limits. The bar is handed its state
 * through setState(), while the sheet follows the cubit's stateChanged itself. Each throws its
 * content away and builds it anew, but only when the cart differs from the one shown or, for the
 * bar, the window size has changed. The sheet does not check out; it closes with a value that its
 * opener reads.
 */
#include "features/pos/presentation/widgets/pos_responsive.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/utils/arabic_format.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/feedback.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/status_badge.h"
#include "features/pos/presentation/cubit/pos_cubit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

// The window size at which sizes come out unscaled. Windows lower than kMinHeight are scaled as if
// they had that height.
constexpr qreal kDesignWidth = 390, kDesignHeight = 844, kMinHeight = 700;

// Takes the style by value, so the shared text style keeps its own size.
TextStyle sized(TextStyle style, qreal size) {
  style.size = size;
  return style;
}

// The tappable area of the compact bar.
class OpenCartArea : public QAbstractButton {
 public:
  explicit OpenCartArea(QWidget* parent = nullptr) : QAbstractButton(parent) { setCursor(Qt::PointingHandCursor); }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Paints nothing at rest, so the bar's panel shows through; the background appears under the
    // pointer or while pressed.
    if (!isDown() && !underMouse()) return;
    QPainter painter(this);
    ControlColors colors;
    colors.background = AppColors::surfaceHover;
    AppTheme::paintFrame(painter, rect(), 8, colors);
  }
};

}  // namespace

// ---- PosScreenUtilClamp

PosScreenUtilClamp PosScreenUtilClamp::of(const QWidget* widget) {
  // Without a widget the design size stands in, which makes both sw() and sh() exactly 1.
  const QWidget* window = widget ? widget->window() : nullptr;
  return PosScreenUtilClamp(window ? QSizeF(window->size()) : QSizeF(kDesignWidth, kDesignHeight));
}

qreal PosScreenUtilClamp::sw() const { return window_.width() / kDesignWidth; }
qreal PosScreenUtilClamp::sh() const { return std::max(window_.height(), kMinHeight) / kDesignHeight; }
// Scales by width, but stays between 85% and 125% of v. For 12: a width of 390 gives 12, 780 would
// give 24 and is held at 15, 300 would give 9.2 and is held at 10.2. v must not be negative, or
// the limits swap and std::clamp is undefined.
qreal PosScreenUtilClamp::cw(qreal v) const { return std::clamp(v * sw(), 0.85 * v, 1.25 * v); }
qreal PosScreenUtilClamp::ch(qreal v) const { return std::clamp(v * sh(), 0.85 * v, 1.25 * v); }
qreal PosScreenUtilClamp::cr(qreal v) const { return std::clamp(v * st(), 0.85 * v, 1.25 * v); }
qreal PosScreenUtilClamp::csp(qreal v) const {
  // The upper limit moves with st(), itself held between 0.9 and 1.15. The inner clamp keeps the
  // upper limit from falling below the lower one, which std::clamp requires. For v = 10 and a st()
  // of 1.5, the result lies between 9 and 11.5.
  return std::clamp(v * sw(), 0.9 * v, v * std::clamp(st(), 0.9, 1.15));
}

// ---- PosCompactCartBar

PosCompactCartBar::PosCompactCartBar(std::function<void()> onOpen, std::function<void()> onCheckout, QWidget* parent)
    : QWidget(parent), onOpen_(std::move(onOpen)), onCheckout_(std::move(onCheckout)) {
  setObjectName(QStringLiteral("pos-compact-cart-bar"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

void PosCompactCartBar::setState(const PosState& state) {
  // Just the cart and the window size are compared, so other state changes leave the bar alone.
  // The size matters because the scaled sizes are fixed at build time; a resize takes effect at
  // the next setState().
  if (state_ && state_->cartItems == state.cartItems && builtFor_ == window()->size()) return;
  state_ = state;
  rebuild();
}

void PosCompactCartBar::paintEvent(QPaintEvent*) { paintPosPanel(this, 12); }

// Reads *state_ without a test, so setState() must have stored a state first.
void PosCompactCartBar::rebuild() {
  builtFor_ = window()->size();
  const PosScreenUtilClamp s = PosScreenUtilClamp::of(this);
  const PosState& state = *state_;
  if (content_) {
    // deleteLater acts once control is back in the event loop, so the old row is hidden now to
    // keep it from showing beside the new one.
    content_->hide();
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  auto* row = new QHBoxLayout(content_);
  const int pad = int(s.cw(12));
  row->setContentsMargins(pad, int(s.ch(8)), pad, int(s.ch(8)));
  row->setSpacing(int(s.csp(10)));

  auto* open = new OpenCartArea;
  open->setObjectName(QStringLiteral("pos-compact-open-cart-button"));
  open->setAccessibleName(QStringLiteral("السلة"));
  // The scaled height may grow to 60, but when ch(48) shrinks to 40.8 the area still keeps 48 for
  // the finger.
  open->setMinimumHeight(std::max(48, int(s.ch(48))));
  // A press on the bar leaves the keyboard focus where it was.
  open->setFocusPolicy(Qt::NoFocus);
  QObject::connect(open, &QAbstractButton::clicked, this, [this] { onOpen_(); });
  auto* openRow = new QHBoxLayout(open);
  openRow->setContentsMargins(6, 2, 6, 2);
  openRow->setSpacing(int(s.csp(8)));
  auto* icon = new AppIconView(PosIcons::cart, int(s.cr(24)), AppColors::ink);
  // The icon, badge and texts lie on top of the button and would catch the press themselves.
  // Anything added here needs the same attribute.
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  openRow->addWidget(icon, 0, Qt::AlignVCenter);
  if (state.hasItems()) {
    auto* badge = new StatusBadge(formatNumber(double(state.itemCount())), StatusTone::accent);
    badge->setObjectName(QStringLiteral("pos-compact-count-badge"));
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    openRow->addWidget(badge, 0, Qt::AlignVCenter);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* title = new AppText(QStringLiteral("السلة (") + formatNumber(double(state.itemCount())) + QStringLiteral(")"),
                            sized(AppTextStyles::bodyStrong(), s.cr(14)));
  title->setMaxLines(1);
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(2);
  titleRow->addWidget(title);
  auto* arrow = new AppIconView(PosIcons::arrowUp, int(s.cr(18)), AppColors::textSecondary);
  arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
  titleRow->addWidget(arrow);
  titleRow->addStretch(1);
  texts->addLayout(titleRow);
  auto* total = new AppText(posMoneyText(state.total()), sized(AppTextStyles::bodyStrong(), s.cr(16)).withColor(AppColors::accent));
  total->setObjectName(QStringLiteral("pos-compact-bar-total"));
  total->setMaxLines(1);
  total->setAttribute(Qt::WA_TransparentForMouseEvents);
  texts->addWidget(total);
  openRow->addLayout(texts, 1);
  row->addWidget(open, 1);

  auto* checkout = posWideButton(QStringLiteral("pos-compact-checkout-button"), QStringLiteral("إتمام البيع"), 48,
                                 [this] { onCheckout_(); });
  // Keeps the checkout button at its preferred width; the stretch of 1 on the open area gives that
  // one the spare room.
  checkout->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  checkout->setFocusPolicy(Qt::NoFocus);
  checkout->setEnabled(state.hasItems());
  row->addWidget(checkout, 0, Qt::AlignVCenter);
  layout()->addWidget(content_);
}

// ---- PosCompactCartSheet

PosCompactCartSheet::PosCompactCartSheet(PosCubit& cubit, std::function<void()> onClear, QWidget* parent)
    : AppDialog(QStringLiteral("السلة"), new QWidget, AppDialogSize::md, parent),
      cubit_(&cubit),
      onClear_(std::move(onClear)) {
  setObjectName(QStringLiteral("pos-compact-cart-sheet"));
  setLayoutDirection(Qt::RightToLeft);
  setBottomSheet(true);
  auto* handle = new QWidget;
  handle->setFixedHeight(14);
  auto* handleRow = new QHBoxLayout(handle);
  handleRow->setContentsMargins(0, 6, 0, 4);
  auto* grip = new QFrame;
  grip->setFixedSize(40, 4);
  grip->setStyleSheet(QStringLiteral("background:#CBC7BE;border-radius:2px;"));
  handleRow->addWidget(grip, 0, Qt::AlignCenter);
  setTopAccessory(handle);
  body_ = content();
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  // The signal reports changes, so the first content is built by the direct call below. With the
  // sheet as context the connection ends when the sheet is destroyed.
  QObject::connect(&cubit, &CubitSignals::stateChanged, this, [this] { rebuild(); });
  rebuild();
}

void PosCompactCartSheet::rebuild() {
  if (!cubit_) return;
  const PosState& state = cubit_->state();
  // shownCart_ is empty at first, so the first call builds even for an empty cart. Later, changes
  // outside the cart do not disturb the open sheet.
  if (shownCart_ && *shownCart_ == state.cartItems) return;
  shownCart_ = state.cartItems;
  // The sizes are taken from the window of the page below, not from the sheet, which may be a
  // window of its own.
  const PosScreenUtilClamp s = PosScreenUtilClamp::of(parentWidget() ? parentWidget() : this);
  setSubtitle(state.hasItems() ? formatNumber(double(state.itemCount())) + QStringLiteral(" في السلة") : QString());
  if (lines_) {
    lines_->hide();
    // Deleted later and not at once, because the rebuild is often set off by a button inside these
    // very lines whose click is still being handled.
    lines_->deleteLater();
  }
  lines_ = new QWidget(body_);
  auto* column = new QVBoxLayout(lines_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(int(s.csp(4)));
  if (!state.hasItems()) {
    auto* empty = new EmptyState(PosIcons::cart, QStringLiteral("السلة فارغة"));
    empty->setObjectName(QStringLiteral("pos-compact-cart-empty"));
    column->addWidget(empty);
    setActions({});
  } else {
    auto* clear = new AppButton(QStringLiteral("مسح السلة"), ButtonKind::text);
    clear->setObjectName(QStringLiteral("pos-compact-clear-cart-button"));
    clear->setDestructive(true);
    // Clearing does not close the sheet here. Once the cart is empty, the cubit's signal leads to
    // the empty state above.
    clear->setOnPressed([this] { onClear_(); });
    auto* clearRow = new QHBoxLayout;
    auto* count = new StatusBadge(formatNumber(double(state.itemCount())), StatusTone::accent);
    clearRow->addWidget(count, 0, Qt::AlignVCenter);
    clearRow->addStretch(1);
    clearRow->addWidget(clear);
    column->addLayout(clearRow);
    // The rows change nothing themselves: the cubit does, and its signal brings the new cart back
    // through rebuild().
    CartLineActions actions{[this](const QString& id) {
                              if (cubit_) cubit_->removeFromCart(id);
                            },
                            [this](const QString& id, int64_t n) {
                              if (cubit_) cubit_->updateCartItemQuantity(id, n);
                            }};
    for (const SaleItem& line : state.cartItems) {
      column->addWidget(new CartItem(line, QStringLiteral("compact-cart-"), 48, actions));
    }
    auto* subtotal = SummaryLine::money(QStringLiteral("المجموع الفرعي"), state.subtotal());
    column->addWidget(subtotal);
    // A tax of zero gets no line, so the total follows the subtotal directly.
    if (state.tax() > 0) column->addWidget(SummaryLine::money(QStringLiteral("الضريبة"), state.tax()));
    auto* total = SummaryLine::money(QStringLiteral("الإجمالي"), state.total(), false, true);
    total->setObjectName(QStringLiteral("pos-compact-sheet-total"));
    column->addWidget(total);
    // The word passed to closeWith must match the one tested in showPosCompactCartSheet(), or the
    // press would count as a plain close.
    auto* checkout = posWideButton(QStringLiteral("pos-compact-sheet-checkout-button"), QStringLiteral("إتمام البيع"),
                                   48, [this] { closeWith(QStringLiteral("checkout")); });
    column->addWidget(checkout);
  }
  body_->layout()->addWidget(lines_);
  // Placed again after each rebuild, since a line more or less changes the sheet's height and it
  // has to sit at the window's bottom edge.
  if (parentWidget()) placeOver(parentWidget()->window());
}

PosCompactCartSheet* showPosCompactCartSheet(QWidget* context, PosCubit& cubit, std::function<void()> onClear,
                                             std::function<void(bool checkout)> done) {
  // The context becomes the sheet's parent and its window is read at once, so it must not be null.
  auto* sheet = new PosCompactCartSheet(cubit, std::move(onClear), context);
  // At most 82% of the window height: a window 844 high allows 692.
  sheet->setMaximumHeight(int(context->window()->height() * 0.82));
  // Closing without a value, or with another one, reports false; an empty done is skipped.
  sheet->openModal(true, [done = std::move(done)](std::optional<QVariant> value) {
    if (done) done(value && value->toString() == QStringLiteral("checkout"));
  });
  return sheet;
}

}  // namespace orvanta
