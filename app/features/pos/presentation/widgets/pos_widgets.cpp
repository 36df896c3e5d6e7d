#include "features/pos/presentation/widgets/pos_widgets.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/feedback.h"
#include "core/widgets/local_or_network_image.h"
#include "core/widgets/status_badge.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace orvanta {

namespace {

constexpr int kTileGap = 8;
constexpr int kTileStep = 168;

class TallButton : public AppButton {
 public:
  TallButton(const QString& text, int height, QWidget* parent) : AppButton(text, ButtonKind::filled, parent) {
    Metrics m = metrics();
    m.height = height;
    m.fontSize = 15;
    setMetrics(m);
  }
};

QString wholeQuantityText(double quantity) { return formatNumber(std::floor(quantity)); }

QFrame* posDivider() {
  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, AppColors::hairline);
  line->setPalette(p);
  return line;
}

}  // namespace

QString posMoneyText(int64_t piastres) { return formatMoneyWithCurrency(Money::fromPiastres(piastres)); }

QAbstractButton* posWideButton(const QString& key, const QString& text, int height, std::function<void()> action,
                               QWidget* parent) {
  auto* button = new TallButton(text, height, parent);
  button->setObjectName(key);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  button->setOnPressed(std::move(action));
  return button;
}

// ---- ProductCard

ProductCard::ProductCard(const Product& product, QWidget* parent) : QAbstractButton(parent), product_(product) {
  setObjectName(QStringLiteral("product-card-") + product.id);
  setFixedHeight(kHeight);
  // The grid's columns share its width equally; a button's own policy would hold each tile at
  // the width of its name and push the far column out of view.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);  // the barcode field keeps the keyboard
  setAccessibleName(product.name);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(6);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  auto* thumb = new ProductThumbnail(product.name, product.imageUrl, 32);
  thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
  top->addWidget(thumb, 0, Qt::AlignTop);
  auto* name = new AppText(product.name, AppTextStyles::bodyStrong());
  name->setObjectName(QStringLiteral("product-card-name"));
  name->setMaxLines(2);
  name->setAttribute(Qt::WA_TransparentForMouseEvents);
  top->addWidget(name, 1, Qt::AlignTop);
  column->addLayout(top);
  column->addStretch(1);
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(6);
  auto* price = new AppText(posMoneyText(product.price), AppTextStyles::bodyStrong().withColor(AppColors::accent));
  price->setObjectName(QStringLiteral("product-card-price"));
  price->setMaxLines(1);
  price->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);  // the price is never cut
  price->setAttribute(Qt::WA_TransparentForMouseEvents);
  bottom->addWidget(price, 1);
  QWidget* stock = nullptr;
  if (product.quantity <= 0) {
    stock = new StatusBadge(stockLabel(product), StatusTone::error);
  } else if (product.quantity > product.reorderLevel) {
    auto* text = new AppText(stockLabel(product), AppTextStyles::captionMuted());
    text->setMaxLines(1);
    stock = text;
  } else {
    stock = new StatusBadge(stockLabel(product), StatusTone::warning);
  }
  stock->setObjectName(QStringLiteral("product-card-stock"));
  stock->setAttribute(Qt::WA_TransparentForMouseEvents);
  bottom->addWidget(stock, 0, Qt::AlignVCenter);
  column->addLayout(bottom);
}

QString ProductCard::stockLabel(const Product& product) {
  if (product.quantity <= 0) return QStringLiteral("نفد المخزون");
  if (product.quantity > product.reorderLevel) return QStringLiteral("المخزون ") + wholeQuantityText(product.quantity);
  return QStringLiteral("منخفض · ") + wholeQuantityText(product.quantity);
}

void paintPosPanel(QWidget* panel, qreal radius) {
  QPainter painter(panel);
  ControlColors colors;
  colors.background = AppColors::surface;
  colors.border = AppColors::hairline;
  colors.borderWidth = 1;
  AppTheme::paintFrame(painter, QRectF(panel->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, colors);
}

void ProductCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  ControlColors colors;
  colors.background = isDown() ? AppColors::surfaceHover : AppColors::surface;
  colors.border = hovered_ ? AppColors::outline : AppColors::hairline;
  colors.borderWidth = 1;
  AppTheme::paintFrame(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, colors);
}

void ProductCard::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void ProductCard::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// ---- ProductGrid

ProductGrid::ProductGrid(QWidget* parent) : QWidget(parent), scroll_(new QScrollArea(this)) {
  setObjectName(QStringLiteral("pos-product-grid"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->viewport()->setAutoFillBackground(false);
  layout->addWidget(scroll_);
}

int ProductGrid::columnCount(int width) { return std::clamp((width + kTileGap) / kTileStep, 1, 8); }

void ProductGrid::setProducts(const std::vector<Product>& products) {
  if (tiles_ && products == products_) return;
  products_ = products;
  rebuild();
}

void ProductGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (columnCount(scroll_->viewport()->width()) != columns_) rebuild();
}

void ProductGrid::rebuild() {
  columns_ = columnCount(scroll_->viewport()->width());
  auto* tiles = new QWidget;
  tiles->setAutoFillBackground(false);
  if (products_.empty()) {
    auto* column = new QVBoxLayout(tiles);
    auto* empty = new EmptyState(AppIcons::inventory2, QStringLiteral("لا توجد منتجات متاحة"));
    empty->setObjectName(QStringLiteral("pos-products-empty"));
    column->addWidget(empty, 1, Qt::AlignCenter);
  } else {
    auto* grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kTileGap);
    for (size_t i = 0; i < products_.size(); ++i) {
      auto* card = new ProductCard(products_[i]);
      connect(card, &QAbstractButton::clicked, this, [this, p = products_[i]] { emit productTapped(p); });
      grid->addWidget(card, int(i) / columns_, int(i) % columns_);
    }
    for (int c = 0; c < columns_; ++c) grid->setColumnStretch(c, 1);
    grid->setRowStretch(int(products_.size() + columns_ - 1) / columns_, 1);
  }
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
  scroll_->setWidget(tiles);
  tiles_ = tiles;
}

// ---- SummaryLine

SummaryLine::SummaryLine(const QString& label, const QString& value, bool large) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 2, 0, 2);
  auto* name = new AppText(label, large ? AppTextStyles::sectionTitle() : AppTextStyles::body());
  name->setMaxLines(1);
  row->addWidget(name, 1);
  value_ = new AppText(value, large ? AppTextStyles::figureLarge() : AppTextStyles::bodyStrong());
  value_->setMaxLines(1);
  value_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  row->addWidget(value_);
}

SummaryLine* SummaryLine::money(const QString& label, int64_t amount, bool negative, bool large) {
  // A deduction reads as its minus, a space and its magnitude, as every signed amount.
  const QString shown = negative ? formatSignedPiastresWithCurrency(QLatin1Char('-'), amount) : posMoneyText(amount);
  return new SummaryLine(label, shown, large);
}

SummaryLine* SummaryLine::text(const QString& label, const QString& text) {
  auto* line = new SummaryLine(label, text, false);
  line->value_->setTextDirection(AppText::Direction::leftToRight);
  return line;
}

// ---- QuantityStepper and CartItem

QuantityStepper::QuantityStepper(const SaleItem& line, const QString& keyPrefix, int buttonSize,
                                 CartLineActions actions, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  const int iconSize = buttonSize >= 40 ? 22 : 18;
  auto* dec = new AppIconButton(PosIcons::remove, QStringLiteral("إنقاص"), nullptr, iconSize);
  dec->setObjectName(keyPrefix + QStringLiteral("dec-") + line.productId);
  dec->setFixedSize(buttonSize, buttonSize);
  dec->setFocusPolicy(Qt::NoFocus);
  auto* qty = new AppText(formatNumber(double(line.quantity)), AppTextStyles::bodyStrong());
  qty->setObjectName(keyPrefix + QStringLiteral("qty-") + line.productId);
  qty->setAlignment(Qt::AlignCenter);
  qty->setMinimumWidth(28);
  auto* inc = new AppIconButton(AppIcons::add, QStringLiteral("زيادة"), nullptr, iconSize);
  inc->setObjectName(keyPrefix + QStringLiteral("inc-") + line.productId);
  inc->setFixedSize(buttonSize, buttonSize);
  inc->setFocusPolicy(Qt::NoFocus);
  // Right to left: plus at the start, minus at the end, the quantity between.
  row->addWidget(inc);
  row->addWidget(qty);
  row->addWidget(dec);
  const QString id = line.productId;
  const int64_t q = line.quantity;
  QObject::connect(dec, &QAbstractButton::clicked, this, [actions, id, q] { actions.setQuantity(id, q - 1); });
  QObject::connect(inc, &QAbstractButton::clicked, this, [actions, id, q] { actions.setQuantity(id, q + 1); });
}

CartItem::CartItem(const SaleItem& line, const QString& keyPrefix, int buttonSize, CartLineActions actions,
                   QWidget* parent)
    : QWidget(parent) {
  setObjectName(keyPrefix + QStringLiteral("item-") + line.productId);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 8);
  column->setSpacing(4);
  auto* top = new QHBoxLayout;
  auto* name = new AppText(line.productName, AppTextStyles::bodyStrong());
  name->setMaxLines(2);
  top->addWidget(name, 1);
  auto* remove = new AppIconButton(PosIcons::deleteOutline, QStringLiteral("إزالة من السلة"), nullptr,
                                   buttonSize >= 40 ? 22 : 18);
  remove->setObjectName(keyPrefix + QStringLiteral("remove-") + line.productId);
  remove->setIconColor(AppColors::danger);
  remove->setFocusPolicy(Qt::NoFocus);
  if (buttonSize >= 40) remove->setFixedSize(buttonSize, buttonSize);
  QObject::connect(remove, &QAbstractButton::clicked, this, [actions, id = line.productId] { actions.remove(id); });
  top->addWidget(remove, 0, Qt::AlignTop);
  column->addLayout(top);
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(8);
  bottom->addWidget(new QuantityStepper(line, keyPrefix, buttonSize, actions));
  auto* unit = new AppText(posMoneyText(line.unitPrice), AppTextStyles::captionMuted());
  unit->setObjectName(keyPrefix + QStringLiteral("unit-price-") + line.productId);
  unit->setMaxLines(1);
  bottom->addWidget(unit, 1);
  auto* total = new AppText(posMoneyText(line.total), AppTextStyles::bodyStrong());
  total->setObjectName(keyPrefix + QStringLiteral("line-total-") + line.productId);
  total->setMaxLines(1);
  total->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  bottom->addWidget(total);
  column->addLayout(bottom);
}

// ---- CartPanel

CartPanel::CartPanel(CartLineActions actions, std::function<void()> onClear, std::function<void()> onCheckout,
                     QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), onClear_(std::move(onClear)), onCheckout_(std::move(onCheckout)) {
  setObjectName(QStringLiteral("pos-cart-panel"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(16, 14, 16, 16);
  layout_->setSpacing(0);
}

void CartPanel::paintEvent(QPaintEvent*) { paintPosPanel(this, 12); }

void CartPanel::setState(const PosState& state) {
  if (shownCart_ && *shownCart_ == state.cartItems) return;
  shownCart_ = state.cartItems;
  if (content_) {
    content_->hide();
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  auto* title = new AppText(QStringLiteral("السلة"), AppTextStyles::sectionTitle());
  title->setMaxLines(1);
  header->addWidget(title);
  if (state.hasItems()) {
    auto* count = new StatusBadge(formatNumber(double(state.itemCount())), StatusTone::accent);
    count->setObjectName(QStringLiteral("pos-cart-count"));
    header->addWidget(count, 0, Qt::AlignVCenter);
  }
  header->addStretch(1);
  if (state.hasItems()) {
    auto* clear = new AppButton(QStringLiteral("مسح السلة"), ButtonKind::text);
    clear->setObjectName(QStringLiteral("pos-clear-cart-button"));
    clear->setDestructive(true);
    clear->setFocusPolicy(Qt::NoFocus);
    clear->setOnPressed(onClear_);
    header->addWidget(clear);
  }
  column->addLayout(header);

  if (!state.hasItems()) {
    auto* empty = new EmptyState(PosIcons::cart, QStringLiteral("السلة فارغة"));
    empty->setObjectName(QStringLiteral("pos-cart-empty"));
    column->addWidget(empty, 1, Qt::AlignCenter);
  } else {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* lines = new QWidget;
    lines->setAutoFillBackground(false);
    auto* list = new QVBoxLayout(lines);
    list->setContentsMargins(0, 0, 4, 0);
    list->setSpacing(0);
    for (size_t i = 0; i < state.cartItems.size(); ++i) {
      if (i > 0) list->addWidget(posDivider());
      list->addWidget(new CartItem(state.cartItems[i], QStringLiteral("cart-"), 28, actions_));
    }
    list->addStretch(1);
    scroll->setWidget(lines);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    column->addWidget(posDivider());
    auto* subtotal = SummaryLine::money(QStringLiteral("المجموع الفرعي"), state.subtotal());
    subtotal->setObjectName(QStringLiteral("pos-subtotal"));
    column->addWidget(subtotal);
    if (state.tax() > 0) {
      auto* tax = SummaryLine::money(QStringLiteral("الضريبة"), state.tax());
      tax->setObjectName(QStringLiteral("pos-tax"));
      column->addWidget(tax);
    }
    auto* total = SummaryLine::money(QStringLiteral("الإجمالي"), state.total(), false, true);
    total->setObjectName(QStringLiteral("pos-total"));
    column->addWidget(total);
    column->addWidget(posWideButton(QStringLiteral("pos-checkout-button"), QStringLiteral("إتمام البيع"), 44, onCheckout_));
  }
  layout_->addWidget(content_);
}

}  // namespace orvanta
