#include "features/cafeteria/presentation/widgets/create_order_dialog.h"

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
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "features/cafeteria/domain/usecases/cafeteria_usecases.h"
#include "features/cafeteria/presentation/cubit/cafeteria_cubit.h"
#include "features/cafeteria/presentation/widgets/cafeteria_order_parts.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "core/widgets/active_session_picker.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

QWidget* tinted(QWidget* w, const QColor& color) {
  w->setAutoFillBackground(true);
  QPalette palette = w->palette();
  palette.setColor(QPalette::Window, color);
  w->setPalette(palette);
  return w;
}

}  // namespace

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
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);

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
  picker_->hide();
  sessionError_->hide();
  // Turning the switch keeps both the typed name and the chosen session.
  connect(switch_, &QCheckBox::toggled, this, [this](bool on) { setLinkedToSession(on); });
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
  summary->setFixedWidth(220);
  auto* summaryColumn = new QVBoxLayout(summary);
  summaryColumn->setContentsMargins(14, 12, 14, 12);
  summaryColumn->setSpacing(8);
  summaryColumn->addWidget(rowText(QStringLiteral("ملخص الطلب"), AppTextStyles::sectionTitle()));
  auto* countRow = new QHBoxLayout;
  countRow->addWidget(rowText(QStringLiteral("عدد القطع"), AppTextStyles::body()));
  countRow->addStretch(1);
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
  summaryColumn->addWidget(total_);
  if (taxRateBps_ > 0) {
    auto* note = rowText(QStringLiteral("ضريبة الصالة تُضاف عند التحصيل، وليست ضمن هذا الإجمالي."),
                      AppTextStyles::captionMuted(), 3);
    note->setObjectName(QStringLiteral("create-order-tax-note"));
    summaryColumn->addWidget(note);
  }
  summaryColumn->addStretch(1);
  row->addWidget(summary, 0, Qt::AlignTop);

  submit_ = new AppButton(QStringLiteral("إنشاء الطلب"), ButtonKind::filled);
  submit_->setObjectName(QStringLiteral("create-order-submit"));
  submit_->setOnPressed([this] { submit(); });
  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel_->setObjectName(QStringLiteral("create-order-cancel"));
  cancel_->setOnPressed([this] { closeWith(false); });
  setActions({submit_, cancel_});
  setOnClose([this] {
    if (!submitting_) closeWith(false);
  });

  renderLines();
  renderSummary();
  loadProducts();
}

void CreateOrderDialog::setLinkedToSession(bool linked) {
  if (switch_->isChecked() != linked) switch_->setChecked(linked);
  picker_->setVisible(linked);
  name_->setVisible(!linked);
  sessionError_->hide();
}

void CreateOrderDialog::loadProducts() {
  productsLoading_ = true;
  QPointer<CreateOrderDialog> self(this);
  getProducts_->call({}).then(continuationContext(this), [self](Result<std::vector<Product>> r) {
    if (!self) return;
    self->productsLoading_ = false;
    if (r.isFailure()) {
      showFailureMessage(self, QStringLiteral("فشل تحميل المنتجات: ") + r.failure().message());
      return;
    }
    for (Product& p : r.value()) {
      if (!p.isDeleted) self->products_.push_back(std::move(p));
    }
  });
}

void CreateOrderDialog::renderLines() {
  while (QLayoutItem* item = linesBox_->takeAt(0)) {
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
    auto* badge = tinted(rowText(QStringLiteral("×") + formatNumber(double(line.quantity)), AppTextStyles::bodyStrong()),
                         AppColors::infoTint);
    static_cast<AppText*>(badge)->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(40, 26);
    h->addWidget(badge);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(rowText(line.productName, AppTextStyles::bodyStrong()));
    titles->addWidget(rowText(
        formatPiastresWithCurrency(line.unitPrice) + QStringLiteral(" × ") + formatNumber(double(line.quantity)),
        AppTextStyles::captionMuted()));
    h->addLayout(titles, 1);
    h->addWidget(rowText(formatPiastresWithCurrency(line.total), AppTextStyles::bodyStrong()));
    auto* remove = new AppIconButton(AppIcons::close, QStringLiteral("حذف"));
    remove->setObjectName(QStringLiteral("create-order-remove-%1").arg(i));
    const int index = int(i);
    connect(remove, &QAbstractButton::clicked, this, [this, index] { removeLine(index); });
    remove->setEnabled(!submitting_);
    h->addWidget(remove);
    linesBox_->addWidget(row);
  }
}

void CreateOrderDialog::renderSummary() {
  int64_t pieces = 0;
  int64_t total = 0;
  for (const OrderItem& line : lines_) {
    pieces += line.quantity;
    total += line.total;
  }
  count_->setText(formatNumber(double(pieces)));
  total_->setText(formatPiastresWithCurrency(total));
  submit_->setEnabled(!submitting_ && !lines_.empty());
  submit_->setText(submitting_ ? QStringLiteral("جاري الإنشاء...") : QStringLiteral("إنشاء الطلب"));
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

void CreateOrderDialog::addLine(const Product& product, int64_t quantity) {
  lines_.push_back({product.id, product.name, quantity, product.price, product.price * quantity, {}});
  renderLines();
  renderSummary();
}

void CreateOrderDialog::removeLine(int index) {
  if (index < 0 || index >= int(lines_.size())) return;
  lines_.erase(lines_.begin() + index);
  renderLines();
  renderSummary();
}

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
  // A long product name is cut with an ellipsis inside the dialog's width; it never widens the
  // dialog past its edge with the price, the quantity and the arrow.
  choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  choice->setMinimumContentsLength(12);
  choice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  choice->view()->setTextElideMode(Qt::ElideMiddle);
  choice->addItem(QString());
  for (const Product& p : products_)
    choice->addItem(p.name + QStringLiteral(" - ") + formatPiastresWithCurrency(p.price), p.id);
  column->addWidget(choice);
  auto* quantity = new AppTextField(QStringLiteral("add-product-quantity"), QStringLiteral("الكمية *"));
  quantity->setText(QStringLiteral("1"));
  column->addWidget(quantity);
  auto* dialog = new AppDialog(QStringLiteral("إضافة منتج"), body, AppDialogSize::sm, this);
  dialog->setObjectName(QStringLiteral("add-product-dialog"));
  auto* confirm = new AppButton(QStringLiteral("إضافة"), ButtonKind::filled);
  confirm->setObjectName(QStringLiteral("add-product-confirm"));
  confirm->setEnabled(false);
  connect(choice, &QComboBox::currentIndexChanged, confirm, [confirm](int index) { confirm->setEnabled(index > 0); });
  auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel->setOnPressed([dialog] { dialog->dismiss(); });
  QPointer<CreateOrderDialog> self(this);
  confirm->setOnPressed([self, dialog, choice, quantity] {
    if (!self || choice->currentIndex() <= 0) return;
    const Product product = self->products_[size_t(choice->currentIndex() - 1)];
    // Text that does not read as a whole number counts as one piece.
    const int64_t count = tryParseIntInput(quantity->text()).value_or(1);
    dialog->closeWith(true);
    self->addLine(product, count);
  });
  dialog->setActions({confirm, cancel});
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->openModal(true);
  return dialog;
}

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
  const std::optional<QString> sessionId = onTab ? sessionId_ : std::nullopt;
  const std::optional<QString> customerName = onTab ? std::nullopt : std::optional<QString>(name);
  if (!user_) {
    showFailureMessage(this, QStringLiteral("يجب تسجيل الدخول أولاً"));
    return;
  }
  QString signature = user_->id + QLatin1Char('|') + sessionId.value_or(QString()) + QLatin1Char('|') +
                      customerName.value_or(QString());
  for (const OrderItem& line : lines_) {
    signature += QStringLiteral("|%1:%2:%3").arg(line.productId).arg(line.quantity).arg(line.unitPrice);
  }
  if (!requestId_ || signature != requestSignature_) {
    requestId_ = newUuidV4();
    requestSignature_ = signature;
  }
  CreateCafeteriaOrderParams p;
  p.items = lines_;
  for (const OrderItem& line : lines_) p.total += line.total;
  p.employeeId = user_->id;
  p.sessionId = sessionId;
  p.customerName = customerName;
  p.requestId = requestId_;
  setSubmitting(true);
  QPointer<CreateOrderDialog> self(this);
  createOrder_->call(p).then(continuationContext(this), [self](Result<CafeteriaOrder> r) {
    if (!self || !self->isVisible()) return;
    if (r.isOk()) {
      QWidget* anchor = self->parentWidget();
      self->closeWith(true);
      if (anchor) showSuccessMessage(anchor, QStringLiteral("تم إنشاء الطلب بنجاح"));
      return;
    }
    self->setSubmitting(false);
    showFailureMessage(self, QStringLiteral("فشل إنشاء الطلب: ") + r.failure().message());
  });
}

}  // namespace orvanta
