/*
 * Builds the sale screen and routes every product tap, scan and cart action through one shared
 * PosCubit, whose state render() then copies into the widgets. Width and height pick one of three
 * layouts, which rearrange the same widgets instead of rebuilding them. Scans from either text
 * field meet in submitBarcode, and most actions end by queuing focus for the barcode field.
 * Checkout leaves through a callback and comes back through checkoutFinished. Callbacks that can
 * outlast the screen hold a QPointer and check it before touching anything.
 */
#include "features/pos/presentation/pages/pos_screen.h"

#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/digits.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_page_frame.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/feedback.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/keyboard_shortcuts.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_header.h"
#include "features/pos/presentation/cubit/pos_cubit.h"
#include "features/pos/presentation/widgets/pos_responsive.h"
#include "features/pos/presentation/widgets/pos_widgets.h"
#include "features/pos/presentation/widgets/process_sale_dialog.h"
#include "features/receipts/presentation/receipt_print_notice.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace orvanta {

namespace {

// Widths available to the content (inside the padding) from which the layouts change.
constexpr int kMediumFrom = 600;
// These limits are compared with availableWidth(), which leaves out the padding on both sides.
constexpr int kWideFrom = 900;
constexpr int kWideCartFrom = 1200;
constexpr int kBarcodeWidth = 260;
// Compared with the width of the products zone alone, not with the screen's width.
constexpr int kSideBySideSearchFrom = 560;
constexpr int kNoticeMs = 1000;
constexpr int kCompactNoticeInset = 84;

AppTextField* scanField(const QString& key, const QString& hint, AppIcon icon) {
  auto* field = new AppTextField(key, QString());
  field->setLabelText(QString());
  field->lineEdit()->setPlaceholderText(hint);
  field->addLeading(new AppIconView(icon, 18, AppColors::textMuted));
  return field;
}

void setFieldHeight(AppTextField* field, int height) {
  // The box around the line edit carries the height.
  if (QWidget* box = field->lineEdit()->parentWidget()) box->setFixedHeight(height);
}

}  // namespace

// The order matters: header, fields, grid, cart panel and compact bar are all created before
// follow, switchByWidth and start, because render() and arrange() use them without null checks.
PosScreen::PosScreen(std::shared_ptr<PosCubit> cubit, Inputs inputs, QWidget* parent)
    : AppScreen(QStringLiteral("pos-screen"), parent), cubit_(std::move(cubit)), inputs_(std::move(inputs)) {
  fillWithCanvas();
  buildHeader();
  QVBoxLayout* column = this->column();

  loading_ = new LoadingIndicator(QStringLiteral("جاري تحميل المنتجات..."));
  loading_->setObjectName(QStringLiteral("pos-loading"));
  // The loading, error and content widgets share this column with equal stretch; render() leaves
  // just one of them visible.
  column->addWidget(loading_, 1);

  error_ = new QWidget;
  error_->setObjectName(QStringLiteral("pos-error"));
  auto* errorColumn = new QVBoxLayout(error_);
  errorColumn->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->addWidget(error_, 1);

  main_ = new QWidget;
  main_->setObjectName(QStringLiteral("pos-content"));
  mainLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, main_);
  productsZone_ = buildProductsZone();
  mainLayout_->addWidget(productsZone_, 1);
  // Both cart line actions change the cubit first and then queue the barcode focus, so the next
  // scan lands in its field after a click in the cart.
  CartLineActions actions{[this](const QString& id) {
                            cubit_->removeFromCart(id);
                            focusBarcodeSoon();
                          },
                          [this](const QString& id, int64_t n) {
                            cubit_->updateCartItemQuantity(id, n);
                            focusBarcodeSoon();
                          }};
  cartPanel_ = new CartPanel(actions, [this] { requestClearCart(); }, [this] { requestCheckout(); });
  mainLayout_->addWidget(cartPanel_);
  compactBar_ = new PosCompactCartBar([this] { openCompactCart(); }, [this] { requestCheckout(); });
  mainLayout_->addWidget(compactBar_);
  column->addWidget(main_, 1);

  follow(cubit_);
  // The limits are content widths while the switch is given screen widths, so the padding of 16 on
  // each side is added back: 600, 900 and 1200 become 632, 932 and 1232.
  switchByWidth({kMediumFrom + 2 * kPadding, kWideFrom + 2 * kPadding, kWideCartFrom + 2 * kPadding},
                [this] { arrange(); });
  // The futures of both loads are dropped on purpose; their results reach the screen through the
  // cubit's state and render().
  start(
      [this] {
        (void)cubit_->loadProducts();
        (void)cubit_->loadSessionOptions();
        focusBarcodeSoon();
      },
      FirstLoad::afterSetUp);
}

// Undoes the attach made in showEvent while the search field still exists; Qt deletes the child
// widgets only after this body has run.
PosScreen::~PosScreen() {
  if (SearchFocusHandle* handle = KeyboardShortcuts::searchFocusOf(this)) handle->detach(searchField());
}

// For example, 950 is wide at any height, 700 by 1300 is medium, 700 by 1080 falls back to wide,
// and 599 is compact at any height.
PosScreen::Layout PosScreen::layoutFor(int availableWidth, int height) {
  if (availableWidth >= kWideFrom) return Layout::wide;
  if (availableWidth >= kMediumFrom) return height >= kStackedFromHeight ? Layout::medium : Layout::wide;
  return Layout::compact;
}

// The 320 case is reached when a medium width is too short to stack and layoutFor answers wide.
int PosScreen::cartPanelWidthFor(int availableWidth) {
  if (availableWidth >= kWideCartFrom) return 400;
  return availableWidth >= kWideFrom ? 360 : 320;
}

QLineEdit* PosScreen::barcodeField() const { return barcode_->lineEdit(); }
QLineEdit* PosScreen::searchField() const { return search_->lineEdit(); }

void PosScreen::buildHeader() {
  PageHeaderOptions options;
  options.title = QStringLiteral("نقطة البيع");
  options.icon = AppIcons::pointOfSale;
  options.leading = inputs_.leading;
  options.subtitle = QStringLiteral(" ");  // the header keeps a subtitle line only when built with one
  auto* refresh = refreshAction(QStringLiteral("pos-refresh"), [this] {
    (void)cubit_->refresh();
    focusBarcodeSoon();
  });
  // Buttons on this screen refuse focus so that a click does not take it from the text field that
  // is receiving scanner input.
  refresh->setFocusPolicy(Qt::NoFocus);
  options.actions = {refresh};
  // Decided once, while the header is built: the returns button exists only for an admin, and a
  // later change of user does not add or remove it.
  if (inputs_.user && inputs_.user->role == UserRole::admin) {
    auto* returns = new ActionPill(
        QStringLiteral("المرتجعات"),
        [self = QPointer(this)] {
          if (!self || !self->inputs_.openReturns) return;
          // The future completes after the returns page has closed, by which time this screen may
          // be gone, so self is checked again in the continuation.
          self->inputs_.openReturns().then(continuationContext(self), [self] {
            if (self) self->focusBarcodeSoon();
          });
        },
        AppIcons::assignmentReturn, ActionPillVariant::secondary);
    returns->setObjectName(QStringLiteral("pos-returns-button"));
    returns->setFocusPolicy(Qt::NoFocus);
    options.actions.append(returns);
  }
  setHeader(options)->setObjectName(QStringLiteral("pos-header"));
}

QWidget* PosScreen::buildProductsZone() {
  auto* zone = new QWidget;
  zone->setObjectName(QStringLiteral("pos-products-zone"));
  auto* column = new QVBoxLayout(zone);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  search_ = scanField(QStringLiteral("pos-search-field"), QStringLiteral("ابحث عن منتج بالاسم أو الباركود..."),
                      AppIcons::search);
  auto* clearSearch = new AppIconButton(AppIcons::close, QStringLiteral("مسح"), nullptr, 16);
  clearSearch->setObjectName(QStringLiteral("pos-search-clear"));
  clearSearch->setFocusPolicy(Qt::NoFocus);
  clearSearch->hide();
  searchClear_ = clearSearch;
  search_->addTrailing(clearSearch);
  // Hides the button and asks for the empty search itself, so the reset does not depend on setText
  // raising textChanged.
  connect(clearSearch, &QAbstractButton::clicked, this, [this] {
    search_->setText(QString());
    searchClear_->hide();
    (void)cubit_->searchProductsByQuery(QString());
    focusBarcodeSoon();
  });
  // textChanged also fires when the line edit's text is set from code, which textEdited would not,
  // so the clear button follows the content in both cases.
  connect(search_->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
    searchClear_->setVisible(!text.isEmpty());
    (void)cubit_->searchProductsByQuery(text);
  });

  barcode_ = scanField(QStringLiteral("pos-barcode-field"), QStringLiteral("امسح الباركود لإضافته للسلة"),
                       PosIcons::scanner);
  auto* clearBarcode = new AppIconButton(AppIcons::close, QStringLiteral("مسح"), nullptr, 16);
  clearBarcode->setObjectName(QStringLiteral("pos-barcode-clear"));
  clearBarcode->setFocusPolicy(Qt::NoFocus);
  barcode_->addTrailing(clearBarcode);
  // Resets the search as well as the code, so the full product list comes back, and takes the
  // focus at once because the click itself came from this screen.
  connect(clearBarcode, &QAbstractButton::clicked, this, [this] {
    barcode_->setText(QString());
    search_->setText(QString());
    (void)cubit_->searchProductsByQuery(QString());
    barcodeField()->setFocus(Qt::OtherFocusReason);
  });
  // Both fields are watched, so a scan typed while the search field has the focus is still
  // submitted as a barcode. The filter goes in only after both fields exist, because eventFilter
  // asks for both line edits.
  barcodeField()->installEventFilter(this);
  searchField()->installEventFilter(this);

  searchRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
  searchRow_->setSpacing(8);
  searchRow_->addWidget(search_, 1);
  searchRow_->addWidget(barcode_);
  column->addLayout(searchRow_);
  // The zone's own width decides how the two fields are placed, and it can change without the
  // layout changing, so its resizes are watched separately.
  zone->installEventFilter(this);

  grid_ = new ProductGrid;
  connect(grid_, &ProductGrid::productTapped, this, [this](const Product& p) { tapProduct(p); });
  column->addWidget(grid_, 1);
  return zone;
}

// Handles two things: a resize of the products zone, and Enter in either field. Returning true for
// Enter, auto-repeat included, keeps the key from the line edit, so its returnPressed does not
// fire as well.
bool PosScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == productsZone_ && event->type() == QEvent::Resize) {
    arrangeSearchRow();
  } else if ((watched == barcodeField() || watched == searchField()) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // A held Enter is not a second scan.
      if (!key->isAutoRepeat()) {
        auto* field = static_cast<QLineEdit*>(watched);
        submitBarcode(field->text(), field);
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void PosScreen::arrangeSearchRow() {
  const bool compact = layout_ == Layout::compact;
  const int fieldHeight = compact ? 48 : 38;
  setFieldHeight(search_, fieldHeight);
  setFieldHeight(barcode_, fieldHeight);
  // At an available width of 900 the cart's 360 and the spacing of 16 leave the zone 524, so the
  // fields stack even in the wide layout; from 936 the zone reaches 560 and they sit side by side.
  if (productsZone_->width() >= kSideBySideSearchFrom) {
    searchRow_->setDirection(QBoxLayout::LeftToRight);
    barcode_->setFixedWidth(kBarcodeWidth);
  } else {
    searchRow_->setDirection(QBoxLayout::TopToBottom);
    // setFixedWidth set both the minimum and the maximum, so both must be released before the
    // field can fill the row.
    barcode_->setMinimumWidth(0);
    barcode_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
}

// Sets layout_ first, since arrangeSearchRow at the end reads it for the field height. Each case
// must undo what another one fixed, because the same widgets are reused.
void PosScreen::arrange() {
  const int available = availableWidth();
  layout_ = layoutFor(available, height());
  switch (layout_) {
    case Layout::wide:
      mainLayout_->setDirection(QBoxLayout::LeftToRight);
      mainLayout_->setContentsMargins(kPadding, 12, kPadding, kPadding);
      mainLayout_->setSpacing(16);
      mainLayout_->setStretchFactor(productsZone_, 1);
      mainLayout_->setStretchFactor(cartPanel_, 0);
      // This fixed width is also what resizeEvent reads back through minimumWidth() to notice an
      // outdated cart width.
      cartPanel_->setFixedWidth(cartPanelWidthFor(available));
      cartPanel_->setMinimumHeight(0);
      cartPanel_->show();
      compactBar_->hide();
      break;
    case Layout::medium:
      mainLayout_->setDirection(QBoxLayout::TopToBottom);
      mainLayout_->setContentsMargins(kPadding, 12, kPadding, kPadding);
      mainLayout_->setSpacing(12);
      // Stretch 3 to 2 splits the shared height, so 1000 pixels would give about 600 to the
      // products and 400 to the cart, as far as their minimum sizes allow.
      mainLayout_->setStretchFactor(productsZone_, 3);
      mainLayout_->setStretchFactor(cartPanel_, 2);
      // Lifts the fixed width left by the wide layout, so the stacked cart can span the whole row.
      cartPanel_->setMinimumWidth(0);
      cartPanel_->setMaximumWidth(QWIDGETSIZE_MAX);
      cartPanel_->show();
      compactBar_->hide();
      break;
    case Layout::compact: {
      const PosScreenUtilClamp s = PosScreenUtilClamp::of(this);
      mainLayout_->setDirection(QBoxLayout::TopToBottom);
      mainLayout_->setContentsMargins(int(s.cw(12)), 8, int(s.cw(12)), int(s.ch(10)));
      mainLayout_->setSpacing(int(s.ch(8)));
      mainLayout_->setStretchFactor(productsZone_, 1);
      cartPanel_->hide();
      compactBar_->show();
      // render() feeds the bar only in the compact layout, so it has to catch up with the current
      // state when it appears.
      compactBar_->setState(cubit_->state());
      break;
    }
  }
  arrangeSearchRow();
}

// If the base class saw a new width step, arrange() has already run and a second pass is skipped.
// Within one step the height can still change the layout: at a width of 700, shrinking from 1400
// to 1200 high turns medium into wide.
void PosScreen::resizeEvent(QResizeEvent* event) {
  const int step = widthStep();
  AppScreen::resizeEvent(event);  // arranges when the width reaches another step
  if (widthStep() != step) return;
  // The height decides between stacking and the cart beside the products at a medium width.
  const int available = availableWidth();
  const Layout wanted = layoutFor(available, height());
  // The second test catches a layout that stays wide while its cart still has the width of another
  // range.
  if (wanted != layout_ || (wanted == Layout::wide && cartPanel_->minimumWidth() != cartPanelWidthFor(available))) {
    arrange();
  } else if (layout_ == Layout::compact) {
    compactBar_->setState(cubit_->state());
  }
}

void PosScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (SearchFocusHandle* handle = KeyboardShortcuts::searchFocusOf(this)) handle->attach(searchField());
  // Back on top after a pushed page went.
  focusBarcodeSoon();
}

// Counts the products left by the current search, not the whole catalogue. It is empty while
// loading or after an error, and render() then hides the line.
QString PosScreen::headerSubtitle() const {
  const PosState& s = cubit_->state();
  if (s.isLoading || s.error) return {};
  return formatNumber(double(s.filteredProducts.size())) + QStringLiteral(" منتج · ") +
         formatNumber(double(s.itemCount())) + QStringLiteral(" في السلة");
}

// Loading wins over an error, and an error wins over the content. The grid and cart panel are
// updated even while hidden, so they are current when they show again.
void PosScreen::render() {
  const PosState& s = cubit_->state();
  const QString subtitle = headerSubtitle();
  header()->setSubtitle(subtitle);
  if (header()->subtitleText()) header()->subtitleText()->setVisible(!subtitle.isEmpty());
  loading_->setVisible(s.isLoading);
  error_->setVisible(!s.isLoading && s.error.has_value());
  main_->setVisible(!s.isLoading && !s.error);
  // The box is rebuilt only when the error text differs from the one shown, so other state changes
  // leave the retry button in place.
  if (s.error && s.error != shownError_) {
    for (QWidget* old : error_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) old->deleteLater();
    auto* box = new CompactErrorMessage(*s.error, [self = QPointer(this)] {
      if (!self) return;
      self->cubit_->clearError();
      (void)self->cubit_->refresh();
      self->focusBarcodeSoon();
    });
    box->setObjectName(QStringLiteral("pos-error-box"));
    if (box->retryButton()) {
      box->retryButton()->setObjectName(QStringLiteral("pos-error-retry"));
      box->retryButton()->setToolTip(QStringLiteral("إعادة المحاولة"));
    }
    static_cast<QVBoxLayout*>(error_->layout())->addWidget(box);
    static_cast<QVBoxLayout*>(error_->layout())->addStretch(1);
  }
  if (!s.error && shownError_) {
    // deleteLater instead of delete: the retry callback belongs to one of these widgets and calls
    // clearError, which can lead here while that callback is still running.
    for (QWidget* old : error_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) old->deleteLater();
    while (error_->layout()->count() > 0) delete error_->layout()->takeAt(0);
  }
  shownError_ = s.error;
  grid_->setProducts(s.filteredProducts);
  cartPanel_->setState(s);
  if (layout_ == Layout::compact) compactBar_->setState(s);
  if (s.message && !s.message->isEmpty()) {
    // Copied first, because s refers to the cubit's live state and clearMessages changes it.
    // Clearing keeps the next render from showing the same notice again, and it comes last because
    // it may cause another render.
    const QString text = *s.message;
    showNotice(text);
    cubit_->clearMessages();
  }
}

void PosScreen::showNotice(const QString& text) {
  MessageBar* bar = MessageBar::show(this, text);
  if (!bar) return;
  bar->setObjectName(QStringLiteral("pos-notice"));
  bar->setDuration(kNoticeMs);
  // This tests the whole window's width, not the width left for the content.
  if (window()->width() < 600) bar->setBottomInset(kCompactNoticeInset);
}

void PosScreen::tapProduct(const Product& product) {
  // Taken before the call because success is judged by the difference: 2 then 3 is announced, 3
  // then 3 is not.
  const int64_t before = cubit_->state().quantityInCart(product.id);
  cubit_->addToCart(product);
  focusBarcodeSoon();
  // Only a unit the cart really took is announced; a refusal shows the stock error instead.
  if (cubit_->state().quantityInCart(product.id) > before) {
    showNotice(QStringLiteral("تمت إضافة ") + product.name + QStringLiteral(" للسلة"));
  } else if (MessageBar* shown = MessageBar::current(this)) {
    shown->hide();
    shown->deleteLater();
  }
}

PosScanResult PosScreen::submitBarcode(const QString& text, QLineEdit* returnTo) {
  DigitNormalization ascii;
  ascii.separators = false;
  const QString code = normalizeDigits(text, ascii).trimmed();
  const PosScanResult result = cubit_->scanBarcode(code);
  // An added product empties both fields and lifts the search filter. An unknown code becomes a
  // search query, so the grid can show near matches while the typed text stays. The other two
  // results leave fields and filter alone.
  switch (result) {
    case PosScanResult::added:
      barcode_->setText(QString());
      search_->setText(QString());
      (void)cubit_->searchProductsByQuery(QString());
      break;
    case PosScanResult::notFound:
      (void)cubit_->searchProductsByQuery(code);
      break;
    case PosScanResult::outOfStock:
    case PosScanResult::duplicateIgnored:
      break;
  }
  QLineEdit* target = result == PosScanResult::added || !returnTo ? barcodeField() : returnTo;
  // The focus moves after the current key event is finished. The target is the timer's context
  // object, so the call is dropped if that line edit is destroyed first.
  QTimer::singleShot(0, target, [target, self = QPointer(this)] {
    if (self && self->isOnTop()) target->setFocus(Qt::OtherFocusReason);
  });
  return result;
}

bool PosScreen::isOnTop() const {
  if (!isVisible()) return false;
  if (QApplication::activeModalWidget() != nullptr) return false;
  // Visible AppDialogs in this window are looked for separately, so one counts even if Qt does not
  // report it as the active modal widget.
  for (const AppDialog* dialog : window()->findChildren<AppDialog*>()) {
    if (dialog->isVisible()) return false;
  }
  return true;
}

void PosScreen::focusBarcodeSoon() {
  // isOnTop is asked when the timer fires, not when the focus is requested, so a dialog opened in
  // between keeps its focus.
  QTimer::singleShot(0, this, [self = QPointer(this)] {
    if (self && self->isOnTop()) self->barcodeField()->setFocus(Qt::OtherFocusReason);
  });
}

void PosScreen::requestClearCart(QWidget* over) {
  QWidget* host = over ? over : this;
  auto* confirm = new AppConfirmDialog(QStringLiteral("مسح السلة"),
                                       QStringLiteral("هل أنت متأكد من مسح جميع العناصر من السلة؟"),
                                       QStringLiteral("مسح"), QStringLiteral("إلغاء"), true, host);
  confirm->setObjectName(QStringLiteral("pos-clear-cart-confirm"));
  // A dismissed dialog gives no answer and a refusal gives false; both leave the cart untouched.
  // The dialog is released before the check on self, so it goes even when the screen has gone.
  confirm->openModal(true, [self = QPointer(this), confirm](std::optional<QVariant> answer) {
    confirm->deleteLater();
    if (!self) return;
    if (answer && answer->toBool()) self->cubit_->clearCart();
    self->focusBarcodeSoon();
  });
}

void PosScreen::openCompactCart() {
  // One sheet at a time: the QPointer turns null when the sheet is destroyed, and only then can
  // another open.
  if (sheet_) return;
  sheet_ = showPosCompactCartSheet(
      this, *cubit_, [self = QPointer(this)] {
        // The question is placed over the sheet, not over the screen beneath it.
        if (self && self->sheet_) self->requestClearCart(self->sheet_);
      },
      [self = QPointer(this)](bool checkout) {
        if (!self) return;
        if (self->sheet_) self->sheet_->deleteLater();
        if (checkout) {
          self->requestCheckout();
        } else {
          self->focusBarcodeSoon();
        }
      });
}

void PosScreen::requestCheckout() {
  // An empty cart neither emits the signal nor opens the checkout, whichever button asked.
  if (!cubit_->state().hasItems()) return;
  emit checkoutRequested();
  if (inputs_.openCheckout) inputs_.openCheckout(*this);
}

QFuture<void> PosScreen::checkoutFinished(bool success) {
  QPointer<PosScreen> self(this);
  // The reload shows every product: the search typed before the sale goes with it.
  if (success) search_->setText(QString());
  // A cancelled checkout gets a finished future instead of a reload, so the same continuation
  // returns the focus in both cases.
  QFuture<void> reload = success ? cubit_->refresh() : QtFuture::makeReadyFuture();
  return reload.then(continuationContext(this), [self] {
    if (self) self->focusBarcodeSoon();
  });
}

void openPosCheckout(PosScreen& screen) {
  QPointer<PosScreen> self(&screen);
  // The dialog works on the screen's own cubit and so on the same cart. An empty result means it
  // closed without a completed sale: nothing is reloaded and no receipt is watched.
  showProcessSaleDialog(&screen, screen.sharedCubit(), screen.user(), [self](std::optional<CompletedCheckout> done) {
    if (!self) return;
    (void)self->checkoutFinished(done.has_value());
    if (done) {
      watchReceiptPrint(self, self->receipts(), QStringLiteral("sale"), done->sale.id,
                        QStringLiteral("تم إتمام البيع، لكن تعذرت طباعة الإيصال"));
    }
  });
}

QWidget* buildPosPage(AppRouter& router, std::shared_ptr<PosCubit> cubit, std::optional<User> user,
                      std::shared_ptr<ReceiptPrintDispatcher> receipts) {
  PosScreen::Inputs inputs;
  inputs.user = std::move(user);
  inputs.receipts = std::move(receipts);
  // The router is captured by reference, so it must outlive the page built here.
  inputs.openReturns = [&router] { return router.push(AppRoutes::returns); };
  inputs.openCheckout = openPosCheckout;
  auto* screen = new PosScreen(std::move(cubit), std::move(inputs));
  auto* page = AppPageFrame::aroundScreen(router, screen);
  page->setObjectName(QStringLiteral("page-pos"));
  return page;
}

}  // namespace orvanta
