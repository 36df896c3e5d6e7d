/*
 * Turns products and cart lines into the widgets of the point of sale: a grid of product cards,
 * summary rows, cart lines with steppers, and the panel that assembles a cart from them. Data
 * comes in through setProducts and setState, which compare it with what is shown and skip or
 * narrow the redraw. Input goes out as a signal or through the callbacks handed in; nothing here
 * edits the cart, so a tap shows its effect once a new state is set. The grid's cards are built by
 * index from its own copy of the products, which has to be updated before the model is told.
 */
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
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace orvanta {

namespace {

// A step is one 160-pixel tile plus the gap of 8 beside it. The grid view is given the difference
// and columnCount divides by the step, so the two must change together.
constexpr int kTileGap = 8;
constexpr int kTileStep = 168;

// Starts from the filled button's own metrics and replaces the height and font size, so its other
// measures stay as AppButton sets them.
class TallButton : public AppButton {
 public:
  TallButton(const QString& text, int height, QWidget* parent) : AppButton(text, ButtonKind::filled, parent) {
    Metrics m = metrics();
    m.height = height;
    m.fontSize = 15;
    setMetrics(m);
  }
};

// Rounds down so that a card does not promise a unit that is not wholly there: 2.7 reads as 2.
QString wholeQuantityText(double quantity) { return formatNumber(std::floor(quantity)); }

// A frame without a shape draws nothing itself, so the line is its background, filled with the
// hairline colour. It has no parent until a layout adopts it.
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

DenseListRow ProductCard::card(const Product& product) {
  DenseListRow card;
  card.id = product.id;
  card.key = QStringLiteral("product-card-");
  card.leading.push_back(ListPart::thumbnail(QStringLiteral("product-card-thumbnail-"), product.name, product.imageUrl, 32));
  card.title = product.name;
  card.titleKey = QStringLiteral("product-card-name-");
  card.titleMaxLines = 2;
  card.tappable = true;
  card.facts.push_back(ListPart::label(QStringLiteral("product-card-price-"), posMoneyText(product.price),
                                       AppTextStyles::bodyStrong().withColor(AppColors::accent)));
  // The branches repeat the thresholds of stockLabel so that tone and text agree. With a reorder
  // level of 5, a quantity of 6 is muted text, 5 is already a warning badge and 0 an error badge.
  const QString stock = stockLabel(product);
  if (product.quantity <= 0) {
    card.facts.push_back(ListPart::badge(QStringLiteral("product-card-stock-"), stock, StatusTone::error));
  } else if (product.quantity > product.reorderLevel) {
    card.facts.push_back(ListPart::label(QStringLiteral("product-card-stock-"), stock, AppTextStyles::captionMuted()));
  } else {
    card.facts.push_back(ListPart::badge(QStringLiteral("product-card-stock-"), stock, StatusTone::warning));
  }
  return card;
}

QString ProductCard::stockLabel(const Product& product) {
  // Tested before the reorder level, since a quantity of 0 with a level of 5 would otherwise read
  // as low rather than sold out.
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
  // Half a pixel in on each side, so a one-pixel line centred on the edge stays inside the widget:
  // a width of 300 is framed from 0.5 to 299.5.
  AppTheme::paintFrame(painter, QRectF(panel->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, colors);
}

// ---- ProductGrid

ProductGrid::ProductGrid(QWidget* parent)
    : QWidget(parent),
      model_(new DenseListModel(this)),
      view_(new CardGridView({kTileStep - kTileGap, 8, ProductCard::kHeight, kTileGap, 10}, this)),
      empty_(new EmptyState(AppIcons::inventory2, QStringLiteral("لا توجد منتجات متاحة"), {}, nullptr, this)) {
  setObjectName(QStringLiteral("pos-product-grid"));
  empty_->setObjectName(QStringLiteral("pos-products-empty"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The view and the empty message share the layout; setProducts shows one and hides the other,
  // and a hidden widget takes no room.
  layout->addWidget(view_, 1);
  layout->addWidget(empty_, 1, Qt::AlignCenter);
  model_->setUniformRowHeights(true);
  view_->setModel(model_);
  connect(view_, &CardGridView::cardActivated, this, [this](int index, const QString&) {
    if (index < 0 || static_cast<size_t>(index) >= products_.size()) return;
    // A copy: a tap may replace the products.
    const Product product = products_[static_cast<size_t>(index)];
    emit productTapped(product);
  });
  // Hidden until setProducts first runs, so the grid does not report an empty shop before it was
  // given products.
  empty_->hide();
}

// n tiles need 168n - 8 pixels because the last has no gap after it, hence the added gap. A width
// of 1000 gives 1008 / 168 = 6 columns and 999 gives 5; a width of 100 gives 0, raised to 1.
int ProductGrid::columnCount(int width) { return std::clamp((width + kTileGap) / kTileStep, 1, 8); }

int ProductGrid::columns() const { return view_->columns(); }

void ProductGrid::setProducts(const std::vector<Product>& products) {
  // Without shown_, a first call with no products would match the still empty products_ and return
  // early, leaving the empty message hidden.
  if (shown_ && products.size() == products_.size()) {
    // One pass: the same cards in the same order take the changed products only and redraw
    // their cards; any other card ends the pass and the cards are replaced.
    std::vector<int> changed;
    size_t i = 0;
    for (; i < products.size() && products[i].id == products_[i].id; ++i) {
      if (!(products[i] == products_[i])) changed.push_back(static_cast<int>(i));
    }
    // i reaches the end when the ids agree in order. Nothing has been written before this point,
    // so a mismatch falls through with products_ intact.
    if (i == products.size()) {
      // The copy is updated before rowsChanged because the model's source reads products_. If the
      // second of three products changed, the list is {1}.
      for (const int at : changed) products_[static_cast<size_t>(at)] = products[static_cast<size_t>(at)];
      model_->rowsChanged(changed);
      return;
    }
  }
  shown_ = true;
  // Stored first, as both the row count and the source below are taken from this copy.
  products_ = products;
  model_->setSource(static_cast<int>(products_.size()),
                    [this](int i) { return ProductCard::card(products_[static_cast<size_t>(i)]); });
  view_->setVisible(!products_.empty());
  empty_->setVisible(products_.empty());
}

// ---- SummaryLine

SummaryLine::SummaryLine(const QString& label, const QString& value, bool large) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 2, 0, 2);
  auto* name = new AppText(label, large ? AppTextStyles::sectionTitle() : AppTextStyles::body());
  name->setMaxLines(1);
  // The label takes the spare width, which pushes the value to the far end at its natural width.
  row->addWidget(name, 1);
  value_ = new AppText(value, large ? AppTextStyles::figureLarge() : AppTextStyles::bodyStrong());
  value_->setMaxLines(1);
  value_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  row->addWidget(value_);
}

// The sign comes from `negative`, so a deduction is passed as a positive number of piastres.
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
  // The panel's 28-pixel buttons get the 18-pixel icon, the sheet's 48-pixel ones the 22-pixel
  // icon.
  const int iconSize = buttonSize >= 40 ? 22 : 18;
  auto* dec = new AppIconButton(PosIcons::remove, QStringLiteral("إنقاص"), nullptr, iconSize);
  dec->setObjectName(keyPrefix + QStringLiteral("dec-") + line.productId);
  dec->setFixedSize(buttonSize, buttonSize);
  // A tap on a stepper button leaves the keyboard focus where it was.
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
  // The buttons send a whole new quantity worked out from the one this widget was built with, not
  // a difference: a line of 3 sends 2 or 4. The stepper does not update itself, so it has to be
  // rebuilt when the quantity changes. At 1, minus sends 0, and the receiver decides what that
  // means.
  QObject::connect(dec, &QAbstractButton::clicked, this, [actions, id, q] { actions.setQuantity(id, q - 1); });
  QObject::connect(inc, &QAbstractButton::clicked, this, [actions, id, q] { actions.setQuantity(id, q + 1); });
}

CartItem::CartItem(const SaleItem& line, const QString& keyPrefix, int buttonSize, CartLineActions actions,
                   QWidget* parent)
    : QWidget(parent) {
  // The prefix keeps the names apart when the same cart line exists in two layouts.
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
  // Captures a copy of the id, because `line` is a reference that need not outlive the
  // constructor.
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
  // Shows the total the line carries instead of multiplying price by quantity here.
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
  // Compares the cart lines alone, so a state that differs elsewhere leaves the widgets and the
  // scroll position untouched. shownCart_ starts without a value, which lets a first, empty cart
  // still be built.
  if (shownCart_ && *shownCart_ == state.cartItems) return;
  shownCart_ = state.cartItems;
  if (content_) {
    // The old content may hold the very button whose click led here, so it is deleted once control
    // is back in the event loop. Hiding it meanwhile keeps two carts from showing together.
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
      // Dividers go between lines: three lines get two.
      if (i > 0) list->addWidget(posDivider());
      list->addWidget(new CartItem(state.cartItems[i], QStringLiteral("cart-"), 28, actions_));
    }
    // Takes up the spare height, so a few lines stay at the top instead of spreading out.
    list->addStretch(1);
    scroll->setWidget(lines);
    scroll->viewport()->setAutoFillBackground(false);
    // The scroll area holds the lines alone; the totals and the checkout button below it stay in
    // view however long the cart is.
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
    // Built in the branch with lines only, so an empty cart has no checkout button to disable.
    column->addWidget(posWideButton(QStringLiteral("pos-checkout-button"), QStringLiteral("إتمام البيع"), 44, onCheckout_));
  }
  layout_->addWidget(content_);
}

}  // namespace orvanta
