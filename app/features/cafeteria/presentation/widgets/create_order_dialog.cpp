/*
 * Collects a new cafeteria order, its customer or session and its product lines, and sends it for
 * creation. Products load in the background; the add step picks one and turns it into an order
 * line with its own total. The list of lines is the shared state: after it changes, the rows and
 * the summary are both rebuilt from it. Submitting checks the input, gives the attempt a request
 * id and locks the controls until the answer arrives. Success closes the dialog with true, while a
 * failure unlocks it with everything still filled in.
 */
#include "features/cafeteria/presentation/widgets/create_order_dialog.h"

#include "core/error/exceptions.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/continuation_context.h"
#include "core/utils/digit_normalizer.h"
#include "core/utils/id_generator.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "features/cafeteria/domain/services/cafeteria_order_rules.h"
#include "features/cafeteria/domain/usecases/cafeteria_usecases.h"
#include "features/cafeteria/presentation/cubit/cafeteria_cubit.h"
#include "features/cafeteria/presentation/widgets/cafeteria_order_parts.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "core/widgets/active_session_picker.h"

#include <QBoxLayout>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace orvanta {

namespace {

// A plain widget does not paint its palette's background unless auto-fill is on, so both steps are
// needed. The palette is copied and one role replaced, which leaves the text colours alone.
QWidget* tinted(QWidget* w, const QColor& color) {
  w->setAutoFillBackground(true);
  QPalette palette = w->palette();
  palette.setColor(QPalette::Window, color);
  w->setPalette(palette);
  return w;
}

constexpr int kChoiceThumbnail = 28;

// Serves both the entry and its tool tip, so a name cut in the list can still be read whole.
QString productChoiceText(const Product& p) { return p.name + QStringLiteral(" - ") + formatPiastresWithCurrency(p.price); }

// The add step's products as the drop-down's model: an empty first entry (nothing chosen yet), then
// one entry per product. Its view paints only the entries in view, however long the catalogue.
class ProductChoiceModel : public QAbstractListModel {
 public:
  // Keeps a reference, not a copy: the vector must outlive the model and stay unchanged while the
  // list is open. The add step refuses to open during loading, which is when the vector is filled.
  ProductChoiceModel(const std::vector<Product>& products, QObject* parent)
      : QAbstractListModel(parent), products_(products) {}

  // A flat list has no children under a valid index. Three products give four rows, the first
  // being the blank entry.
  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(products_.size()) + 1;
  }
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
    // The blank entry answers every role with nothing, so it has no text, id or picture.
    if (!index.isValid() || index.row() == 0) return {};
    // Row 1 is the product at 0. The add step's confirm handler applies the same shift, so the two
    // must change together.
    const Product& p = products_[static_cast<size_t>(index.row() - 1)];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return productChoiceText(p);
    if (role == Qt::UserRole) return p.id;
    // Carries the picture's address as text, not an icon; the delegate turns it into an image.
    if (role == Qt::DecorationRole) return p.imageUrl.value_or(QString());
    return {};
  }

 private:
  const std::vector<Product>& products_;
};

// An entry of the drop-down: the product's 28-unit thumbnail at its start, then "<name> - <price>"
// on one line, cut with an ellipsis.
class ProductChoiceDelegate : public QStyledItemDelegate {
 public:
  // The cache belongs to the delegate and the delegate to the view, so they are freed together. An
  // arriving picture repaints the whole viewport, which lets entries painted without it draw
  // again. qOverload picks the update() without arguments.
  explicit ProductChoiceDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), images_(new ListImageCache(this)) {
    connect(images_, &ListImageCache::arrived, view->viewport(), qOverload<>(&QWidget::update));
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The view uses one painter for its entries, so the font, pen and direction set here must be
    // undone at the end.
    painter->save();
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) painter->fillRect(option.rect, AppColors::surfaceHover);
    const bool rtl = option.direction == Qt::RightToLeft;
    const QString text = index.data(Qt::DisplayRole).toString();
    QRect textBox = option.rect.adjusted(10, 0, -10, 0);
    // The blank entry has no thumbnail and keeps the full text width.
    if (index.row() > 0) {
      const int top = option.rect.top() + (option.rect.height() - kChoiceThumbnail) / 2;
      // QRect::right() is the last pixel inside, hence the + 1. In a right-to-left entry 300 wide
      // starting at 0, the thumbnail begins at 299 - 10 - 28 + 1 = 262 and ends at 289, leaving 10
      // units at the edge.
      const QRect frame(rtl ? option.rect.right() - 10 - kChoiceThumbnail + 1 : option.rect.left() + 10, top, kChoiceThumbnail, kChoiceThumbnail);
      const QString source = index.data(Qt::DecorationRole).toString().trimmed();
      // The picture is requested in physical pixels so that it stays sharp: 28 units at a ratio of
      // 1.5 ask for 42.
      const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
      // A product without a picture passes a null image and never asks the cache.
      paintProductThumbnail(*painter, QRectF(frame),
                            source.isEmpty() ? QImage() : images_->image(source, int(std::lround(kChoiceThumbnail * ratio))));
      // Takes the thumbnail and a gap of 8 out of the text's room. In the 300 wide entry the text
      // box runs from 10 to 254.
      if (rtl) textBox.setRight(frame.left() - 8);
      else textBox.setLeft(frame.right() + 8);
    }
    const QFont font = AppTextStyles::body().font();
    painter->setFont(font);
    painter->setPen(AppColors::textPrimary);
    // Cut to the box left after the thumbnail, 245 units in that entry.
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, textBox.width());
    // AlignLeading follows the painter's direction, so this must be set before the text is drawn
    // for an Arabic entry to start at the right.
    painter->setLayoutDirection(option.direction);
    painter->drawText(textBox, int(Qt::AlignVCenter | Qt::AlignLeading), shown);
    painter->restore();
  }

  // 40 high for every index. The list is told its entries are uniform, so the height must not come
  // to depend on the product.
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kChoiceThumbnail + 12};
  }

 private:
  ListImageCache* images_;
};

}  // namespace

// Builds every control before the first render, because renderSummary and setLinkedToSession use
// them without null checks. The product request goes out last, when the dialog is complete.
CreateOrderDialog::CreateOrderDialog(CafeteriaCubit& cubit, std::optional<User> user,
                                     std::shared_ptr<GetProducts> getProducts,
                                     std::shared_ptr<CreateCafeteriaOrder> createOrder, int taxRateBps, QWidget* parent)
    : AppDialog(QStringLiteral("طلب كافتيريا جديد"), new QWidget, AppDialogSize::lg, parent),
      cubit_(&cubit),
      user_(std::move(user)),
      getProducts_(std::move(getProducts)),
      createOrder_(std::move(createOrder)),
      taxRateBps_(taxRateBps) {
  setObjectName(QStringLiteral("create-order-dialog"));
  QWidget* body = content();
  auto* row = new QBoxLayout(QBoxLayout::LeftToRight, body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  // Kept because arrangePanes later turns this layout from a row into a column.
  panes_ = row;

  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* linkRow = tinted(new QWidget, AppColors::surface);
  auto* linkLine = new QHBoxLayout(linkRow);
  linkLine->setContentsMargins(12, 8, 12, 8);
  auto* linkTitles = new QVBoxLayout;
  linkTitles->setSpacing(0);
  linkTitles->addWidget(rowText(QStringLiteral("ربط الطلب بجلسة نشطة"), AppTextStyles::bodyStrong()));
  linkTitles->addWidget(rowText(QStringLiteral("يُضاف إجمالي الطلب إلى حساب الجلسة"), AppTextStyles::captionMuted()));
  linkLine->addLayout(linkTitles, 1);
  switch_ = new QCheckBox;
  switch_->setObjectName(QStringLiteral("create-order-link-switch"));
  linkLine->addWidget(switch_);
  column->addWidget(linkRow);

  QPointer<CreateOrderDialog> self(this);
  // The dialog holds the chosen id and passes it back to the picker for display. Choosing a
  // session clears the error; clearing the choice does not raise it, since that check belongs to
  // submit.
  picker_ = new ActiveSessionPicker(cubit.state().activeSessions, cubit.state().resources, std::nullopt,
                                    [self](std::optional<QString> id) {
                                      if (!self) return;
                                      self->sessionId_ = id;
                                      self->picker_->setSelectedSessionId(id);
                                      if (id) self->sessionError_->hide();
                                    });
  column->addWidget(picker_);
  sessionError_ = rowText(QStringLiteral("الرجاء اختيار جلسة نشطة"), AppTextStyles::captionMuted().withColor(AppColors::danger));
  sessionError_->setObjectName(QStringLiteral("create-order-session-error"));
  column->addWidget(sessionError_);
  name_ = new AppTextField(QStringLiteral("create-order-name"), QStringLiteral("اسم العميل *"));
  column->addWidget(name_);
  // Matches the unchecked switch: the dialog opens for a named customer, with the picker and its
  // error hidden.
  picker_->hide();
  sessionError_->hide();
  // Turning the switch keeps both the typed name and the chosen session.
  connect(switch_, &QCheckBox::toggled, this, [this](bool on) { setLinkedToSession(on); });
  // Sessions can start or end while the dialog is open, so each new state refreshes the picker's
  // list. The chosen id is not touched here.
  connect(&cubit, &CubitSignals::stateChanged, this, [self] {
    if (self && self->cubit_) self->picker_->setSessions(self->cubit_->state().activeSessions, self->cubit_->state().resources);
  });

  auto* panel = tinted(new QWidget, AppColors::surface);
  panel->setObjectName(QStringLiteral("create-order-lines"));
  auto* panelColumn = new QVBoxLayout(panel);
  panelColumn->setContentsMargins(12, 10, 12, 10);
  auto* panelHeader = new QHBoxLayout;
  panelHeader->addWidget(rowText(QStringLiteral("المنتجات"), AppTextStyles::sectionTitle()));
  panelHeader->addStretch(1);
  add_ = new ActionPill(QStringLiteral("إضافة"), [this] { showAddProductDialog(); }, AppIcons::add);
  add_->setObjectName(QStringLiteral("create-order-add"));
  panelHeader->addWidget(add_);
  panelColumn->addLayout(panelHeader);
  linesBox_ = new QVBoxLayout;
  linesBox_->setSpacing(4);
  panelColumn->addLayout(linesBox_);
  column->addWidget(panel);
  column->addStretch(1);
  row->addWidget(form, 1);

  auto* summary = tinted(new QWidget, AppColors::surfaceMuted);
  summary->setObjectName(QStringLiteral("create-order-summary"));
  summary_ = summary;
  auto* summaryColumn = new QVBoxLayout(summary);
  summaryColumn->setContentsMargins(14, 12, 14, 12);
  summaryColumn->setSpacing(8);
  summaryColumn->addWidget(rowText(QStringLiteral("ملخص الطلب"), AppTextStyles::sectionTitle()));
  auto* countRow = new QHBoxLayout;
  countRow->addWidget(rowText(QStringLiteral("عدد القطع"), AppTextStyles::body()));
  countRow->addStretch(1);
  // Empty until renderSummary fills it, as is the total below.
  count_ = rowText({}, AppTextStyles::bodyStrong());
  count_->setObjectName(QStringLiteral("create-order-count"));
  countRow->addWidget(count_);
  summaryColumn->addLayout(countRow);
  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::hairline.name()));
  summaryColumn->addWidget(line);
  summaryColumn->addWidget(rowText(QStringLiteral("الإجمالي"), AppTextStyles::body()));
  total_ = rowText({}, AppTextStyles::figureLarge());
  total_->setObjectName(QStringLiteral("create-order-total"));
  // A long total is drawn smaller in the summary's 220 units rather than cut.
  total_->setScaleDownToFit(true);
  summaryColumn->addWidget(total_);
  // The total is the plain sum of the lines, so the note appears only when a tax rate will add to
  // it later.
  if (taxRateBps_ > 0) {
    auto* note = rowText(QStringLiteral("ضريبة الصالة تُضاف عند التحصيل، وليست ضمن هذا الإجمالي."),
                      AppTextStyles::captionMuted(), 3);
    note->setObjectName(QStringLiteral("create-order-tax-note"));
    summaryColumn->addWidget(note);
  }
  summaryColumn->addStretch(1);
  row->addWidget(summary, 0);
  // The width that decides the arrangement is the content's, not the dialog's, so the content is
  // the object watched.
  body->installEventFilter(this);
  // A starting arrangement; needs both `panes_` and `summary_` to be set. The first resize
  // corrects it when the content is narrow.
  arrangePanes(true);

  submit_ = new AppButton(QStringLiteral("إنشاء الطلب"), ButtonKind::filled);
  submit_->setObjectName(QStringLiteral("create-order-submit"));
  // While the order is sent the button keeps its width and shows a spinner in place of its text.
  submit_->setMinimumWidth(submit_->sizeHint().width());
  submitSpinner_ = new Spinner(16, 2, submit_);
  submitSpinner_->setObjectName(QStringLiteral("create-order-submit-spinner"));
  submitSpinner_->hide();
  submit_->setOnPressed([this] { submit(); });
  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel_->setObjectName(QStringLiteral("create-order-cancel"));
  cancel_->setOnPressed([this] { closeWith(false); });
  setActions({submit_, cancel_});
  // A close request is ignored while the order is being sent, so the dialog is still there to
  // report the answer.
  setOnClose([this] {
    if (!submitting_) closeWith(false);
  });

  // With no lines yet, these show the empty state and zero figures and leave the submit button
  // disabled.
  renderLines();
  renderSummary();
  loadProducts();
}

bool CreateOrderDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content() && event->type() == QEvent::Resize) {
    const bool sideBySide = content()->width() >= kSideBySideFrom;
    // Rearranges only when the width crosses the limit. Resizes within one arrangement do nothing,
    // so the layout work is not repeated at every step of a drag.
    if (sideBySide != summaryBesideForm()) arrangePanes(sideBySide);
  }
  // The event is passed on, not consumed, so the content still handles its own resize.
  return AppDialog::eventFilter(watched, event);
}

void CreateOrderDialog::arrangePanes(bool sideBySide) {
  panes_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  if (sideBySide) {
    // Sets minimum and maximum together, which is why the other branch has to release both before
    // the summary can fill the width.
    summary_->setFixedWidth(220);
    // Beside the form the summary keeps its own height at the top. The stacked form clears the
    // alignment, because an aligned widget would not be stretched by the layout.
    panes_->setAlignment(summary_, Qt::AlignTop);
  } else {
    summary_->setMinimumWidth(0);
    summary_->setMaximumWidth(QWIDGETSIZE_MAX);
    panes_->setAlignment(summary_, Qt::Alignment());
  }
}

bool CreateOrderDialog::summaryBesideForm() const { return panes_->direction() == QBoxLayout::LeftToRight; }

// May be called from code as well as by the switch. setChecked emits toggled, which enters this
// method once more with the same value; the switch then already agrees, so it goes no deeper.
void CreateOrderDialog::setLinkedToSession(bool linked) {
  if (switch_->isChecked() != linked) switch_->setChecked(linked);
  picker_->setVisible(linked);
  name_->setVisible(!linked);
  // The message belongs to an earlier submit, and in the other mode it would make no sense.
  sessionError_->hide();
}

void CreateOrderDialog::loadProducts() {
  // Set before the call, so the add step can tell "still loading" from "no products".
  productsLoading_ = true;
  QPointer<CreateOrderDialog> self(this);
  getProducts_->call({}).then(continuationContext(this), [self](QFuture<Result<std::vector<Product>>> done) {
    if (!self) return;
    // Cleared before the result is read: after a failure the add step then reports no products
    // rather than loading for ever.
    self->productsLoading_ = false;
    try {
      // result() rethrows an exception stored in the future, which is why it sits inside the try.
      Result<std::vector<Product>> r = done.result();
      if (r.isFailure()) {
        showFailureMessage(self, QStringLiteral("فشل تحميل المنتجات: ") + r.failure().message());
        return;
      }
      for (Product& p : r.value()) {
        // Deleted products are left out here, so the rows of the drop-down map straight onto this
        // vector.
        if (!p.isDeleted) self->products_.push_back(std::move(p));
      }
    } catch (...) {
      showFailureMessage(self, QStringLiteral("حدث خطأ: ") + errorText(std::current_exception()));
    }
  });
}

// Throws the rows away and builds them again from `lines_`, so indexes in names and buttons match
// the list after a removal.
void CreateOrderDialog::renderLines() {
  while (QLayoutItem* item = linesBox_->takeAt(0)) {
    // Deleting a layout item leaves its widget alive, so the widget is released separately. It
    // goes later, not now, because this may be running inside the click of a remove button in that
    // very row.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  if (lines_.empty()) {
    auto* empty = new EmptyState(AppIcons::localCafe, QStringLiteral("لم يتم إضافة منتجات بعد"));
    empty->setObjectName(QStringLiteral("create-order-no-lines"));
    linesBox_->addWidget(empty);
    return;
  }
  for (size_t i = 0; i < lines_.size(); ++i) {
    const OrderItem& line = lines_[i];
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("create-order-line-%1").arg(i));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    AppText* badge = rowText(QStringLiteral("×") + formatNumber(double(line.quantity)), AppTextStyles::bodyStrong());
    tinted(badge, AppColors::infoTint);
    badge->setAlignment(Qt::AlignCenter);
    // 40 wide, wider for a count of many digits.
    badge->setKeepsWordsWhole(true);
    badge->setFixedHeight(26);
    badge->setMinimumWidth(40);
    badge->setObjectName(QStringLiteral("create-order-line-quantity-%1").arg(i));
    h->addWidget(badge);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(rowText(line.productName, AppTextStyles::bodyStrong()));
    // The product's name gives way to the figures, which show whole.
    AppText* price = rowText(
        formatPiastresWithCurrency(line.unitPrice) + QStringLiteral(" × ") + formatNumber(double(line.quantity)),
        AppTextStyles::captionMuted(), 2);
    price->setKeepsWordsWhole(true);
    price->setObjectName(QStringLiteral("create-order-line-price-%1").arg(i));
    titles->addWidget(price);
    h->addLayout(titles, 1);
    AppText* lineTotal = rowText(formatPiastresWithCurrency(line.total), AppTextStyles::bodyStrong());
    lineTotal->setKeepsWordsWhole(true);
    lineTotal->setObjectName(QStringLiteral("create-order-line-total-%1").arg(i));
    h->addWidget(lineTotal);
    auto* remove = new AppIconButton(AppIcons::close, QStringLiteral("حذف"));
    remove->setObjectName(QStringLiteral("create-order-remove-%1").arg(i));
    // Copied into the handler. It stays right because addLine and removeLine rebuild the rows
    // after they change the list.
    const int index = int(i);
    connect(remove, &QAbstractButton::clicked, this, [this, index] { removeLine(index); });
    // The rows carry their own lock, which is why setSubmitting has to redraw them too.
    remove->setEnabled(!submitting_);
    h->addWidget(remove);
    linesBox_->addWidget(row);
  }
}

// Recomputes both figures from the lines and sets every control's enabled state from
// `submitting_`, except the remove buttons, which renderLines handles.
void CreateOrderDialog::renderSummary() {
  int64_t pieces = 0;
  int64_t total = 0;
  for (const OrderItem& line : lines_) {
    // Plain additions suffice: addLine turns away a line that would take either sum past 64 bits.
    pieces += line.quantity;
    total += line.total;
  }
  count_->setText(formatNumber(double(pieces)));
  total_->setText(formatPiastresWithCurrency(total));
  submit_->setEnabled(!submitting_ && !lines_.empty());
  submit_->setText(submitting_ ? QString() : QStringLiteral("إنشاء الطلب"));
  // The visible text is blank while sending, so the name is set explicitly to keep the button
  // readable for a screen reader.
  submit_->setAccessibleName(QStringLiteral("إنشاء الطلب"));
  submitSpinner_->setVisible(submitting_);
  if (submitting_) {
    // The larger of the current and the minimum size, so the spinner is centred even if the button
    // has not been laid out yet. In a box 120 wide, a spinner 16 wide goes to x = 52.
    const QSize box = submit_->size().expandedTo(submit_->minimumSize());
    submitSpinner_->move((box.width() - submitSpinner_->width()) / 2, (box.height() - submitSpinner_->height()) / 2);
  }
  cancel_->setEnabled(!submitting_);
  add_->setEnabled(!submitting_);
  name_->setEnabled(!submitting_);
  switch_->setEnabled(!submitting_);
  picker_->setPickerEnabled(!submitting_);
}

void CreateOrderDialog::setSubmitting(bool submitting) {
  submitting_ = submitting;
  renderLines();
  renderSummary();
}

bool CreateOrderDialog::addLine(const Product& product, int64_t quantity) {
  // The line, the order's total and its pieces as the creation checks them: past 64 bits the
  // line is refused here rather than shown as a wrapped figure.
  const std::optional<int64_t> lineTotal = checkedLineTotal(quantity, product.price);
  // With no line total the 0 is a placeholder: `overflow` is already true, so the additions below
  // are skipped and the value is never used.
  int64_t total = lineTotal.value_or(0);
  int64_t pieces = quantity;
  bool overflow = !lineTotal;
  for (const OrderItem& line : lines_) {
    // The builtin stores the sum and returns true when it did not fit. Once `overflow` is true, ||
    // skips the rest. A new line of 7500 beside one of 4000 makes a total of 11500.
    overflow = overflow || __builtin_add_overflow(total, line.total, &total) ||
               __builtin_add_overflow(pieces, line.quantity, &pieces);
  }
  if (overflow) {
    showFailureMessage(this, QStringLiteral("المبلغ الناتج أكبر من أن يُحسب، راجع الكمية والسعر"));
    return false;
  }
  // `lineTotal` is set here, since a missing one returned above. The name and price are copied
  // from the product as they are now, in the field order of OrderItem. Adding the same product
  // again makes a second line, not a larger quantity.
  lines_.push_back({product.id, product.name, quantity, product.price, *lineTotal, {}});
  renderLines();
  renderSummary();
  return true;
}

void CreateOrderDialog::removeLine(int index) {
  // An index outside the list is ignored; erase with one would be undefined.
  if (index < 0 || index >= int(lines_.size())) return;
  lines_.erase(lines_.begin() + index);
  renderLines();
  renderSummary();
}

// Returns null after a message when there is nothing to choose from, otherwise the open dialog.
// That dialog deletes itself on closing, so a caller must not keep the pointer past that.
AppDialog* CreateOrderDialog::showAddProductDialog() {
  if (productsLoading_) {
    showFailureMessage(this, QStringLiteral("جاري تحميل المنتجات..."));
    return nullptr;
  }
  if (products_.empty()) {
    showFailureMessage(this, QStringLiteral("لا توجد منتجات متاحة"));
    return nullptr;
  }
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(rowText(QStringLiteral("المنتج *"), AppTextStyles::label()));
  auto* choice = new QComboBox;
  choice->setObjectName(QStringLiteral("add-product-choice"));
  choice->setModel(new ProductChoiceModel(products_, choice));
  auto* entries = qobject_cast<QListView*>(choice->view());
  // The list measures one entry and reuses its size, which keeps a long catalogue quick to open.
  // This relies on the delegate's constant height.
  if (entries) entries->setUniformItemSizes(true);
  choice->setItemDelegate(new ProductChoiceDelegate(choice->view()));
  // A scrolling list of eight entries under the field, not a menu as tall as the screen.
  choice->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  choice->setMaxVisibleItems(8);
  // A long product name is cut inside the dialog's width; it never widens the dialog past its
  // edge with the price, the quantity and the arrow.
  choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  choice->setMinimumContentsLength(12);
  choice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  column->addWidget(choice);
  auto* quantity = new AppTextField(QStringLiteral("add-product-quantity"), QStringLiteral("الكمية *"));
  quantity->setText(QStringLiteral("1"));
  column->addWidget(quantity);
  auto* dialog = new AppDialog(QStringLiteral("إضافة منتج"), body, AppDialogSize::sm, this);
  dialog->setObjectName(QStringLiteral("add-product-dialog"));
  auto* confirm = new AppButton(QStringLiteral("إضافة"), ButtonKind::filled);
  confirm->setObjectName(QStringLiteral("add-product-confirm"));
  confirm->setEnabled(false);
  // Index 0 is the blank entry and -1 means none, so confirming needs a positive index.
  connect(choice, &QComboBox::currentIndexChanged, confirm, [confirm](int index) { confirm->setEnabled(index > 0); });
  auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel->setOnPressed([dialog] { dialog->dismiss(); });
  QPointer<CreateOrderDialog> self(this);
  // The raw pointers belong to the same dialog as the button and live as long as it does; the
  // outer dialog is the one tested.
  confirm->setOnPressed([self, dialog, choice, quantity] {
    if (!self || choice->currentIndex() <= 0) return;
    // The product is copied and the quantity read before closing, because the closed dialog and
    // its fields may be gone afterwards.
    const Product product = self->products_[size_t(choice->currentIndex() - 1)];
    // Text that does not read as a whole number counts as one piece.
    const int64_t count = tryParseIntInput(quantity->text()).value_or(1);
    dialog->closeWith(true);
    // Runs after the add step is closed, so a refusal for too large an amount appears over the
    // order dialog.
    self->addLine(product, count);
  });
  // Giving the button its action enables it: it waits for a product all the same.
  confirm->setEnabled(choice->currentIndex() > 0);
  dialog->setActions({confirm, cancel});
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->openModal(true);
  return dialog;
}

// Checks the session or name first, then the signed-in user, and returns at the first failure with
// nothing sent.
void CreateOrderDialog::submit() {
  const bool onTab = switch_->isChecked();
  const QString name = name_->text().trimmed();
  if (onTab && !sessionId_) {
    sessionError_->show();
    return;
  }
  if (!onTab && name.isEmpty()) {
    name_->setErrorText(QStringLiteral("الرجاء إدخال اسم العميل"));
    return;
  }
  name_->setErrorText({});
  // Switching modes keeps both the typed name and the chosen session, so the one not in use is
  // dropped here. The order then carries a session or a customer name, not both.
  const std::optional<QString> sessionId = onTab ? sessionId_ : std::nullopt;
  const std::optional<QString> customerName = onTab ? std::nullopt : std::optional<QString>(name);
  if (!user_) {
    showFailureMessage(this, QStringLiteral("يجب تسجيل الدخول أولاً"));
    return;
  }
  // Sums up what the order consists of: user, session, name, and each line's product, quantity and
  // unit price in order.
  QString signature = user_->id + QLatin1Char('|') + sessionId.value_or(QString()) + QLatin1Char('|') +
                      customerName.value_or(QString());
  for (const OrderItem& line : lines_) {
    signature += QStringLiteral("|%1:%2:%3").arg(line.productId).arg(line.quantity).arg(line.unitPrice);
  }
  // Sending an unchanged order again after a failure reuses the same request id. Adding a line,
  // changing the name or switching the session changes the signature and draws a new id.
  if (!requestId_ || signature != requestSignature_) {
    requestId_ = newUuidV4();
    requestSignature_ = signature;
  }
  CreateCafeteriaOrderParams p;
  // A copy: the dialog's own lines stay for another try after a failure.
  p.items = lines_;
  for (const OrderItem& line : lines_) p.total += line.total;
  p.employeeId = user_->id;
  p.sessionId = sessionId;
  p.customerName = customerName;
  p.requestId = requestId_;
  // Comes before the call, so a second press cannot send the order twice.
  setSubmitting(true);
  QPointer<CreateOrderDialog> self(this);
  createOrder_->call(p).then(continuationContext(this), [self](QFuture<Result<CafeteriaOrder>> done) {
    // An answer that comes after the dialog was destroyed or hidden is dropped without a message.
    if (!self || !self->isVisible()) return;
    QString failure;
    try {
      const Result<CafeteriaOrder> r = done.result();
      if (r.isOk()) {
        // Read before closing, as the dialog may not outlive closeWith; the success message is
        // shown on the parent for the same reason.
        QWidget* anchor = self->parentWidget();
        self->closeWith(true);
        if (anchor) showSuccessMessage(anchor, QStringLiteral("تم إنشاء الطلب بنجاح"));
        return;
      }
      failure = QStringLiteral("فشل إنشاء الطلب: ") + r.failure().message();
    } catch (...) {
      failure = QStringLiteral("حدث خطأ: ") + errorText(std::current_exception());
    }
    // Unlocks the controls with the lines, name and request id kept, so the user can correct the
    // order or send it again.
    self->setSubmitting(false);
    showFailureMessage(self, failure);
  });
}

}  // namespace orvanta
