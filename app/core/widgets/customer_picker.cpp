#include "core/widgets/customer_picker.h"

#include "core/theme/app_colors.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/feedback.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/status_badge.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

CustomerPicker::CustomerPicker(CustomerSearch search, std::function<void(std::optional<CustomerPickItem>)> onSelected,
                               std::function<void(CustomerFormData)> onCreate, std::optional<CustomerPickItem> selected,
                               const QString& label, const QString& initialQuery, Sizing sizing, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("customer-picker"));
  controller_ = new CustomerPickerController(std::move(search), std::move(onSelected), std::move(onCreate),
                                             std::move(selected), this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  query_ = new AppTextField(QStringLiteral("customer-picker-search"), label, this);
  query_->addLeading(new AppIconView(AppIcons::search, 18, AppColors::textSecondary));
  query_->setText(initialQuery);
  if (controller_->canCreate()) {
    auto* add = new AppIconButton(AppIcons::personAdd, QStringLiteral("إضافة عميل جديد"), nullptr, 18);
    add->setObjectName(QStringLiteral("customer-picker-add-toggle"));
    connect(add, &QAbstractButton::clicked, controller_, &CustomerPickerController::toggleAddForm);
    query_->addTrailing(add);
  }
  connect(query_, &AppTextField::textEdited, controller_, &CustomerPickerController::search);
  column->addWidget(query_);

  badge_ = new StatusBadge(QString(), StatusTone::accent, false, this);
  badge_->setObjectName(QStringLiteral("customer-picker-selected"));
  column->addWidget(badge_, 0, Qt::AlignLeading);

  if (controller_->canCreate()) {
    form_ = new QWidget(this);
    auto* formLayout = new QVBoxLayout(form_);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(6);
    name_ = new AppTextField(QStringLiteral("customer-picker-new-name"), QStringLiteral("الاسم *"), form_);
    phone_ = new AppTextField(QStringLiteral("customer-picker-new-phone"), QStringLiteral("رقم الهاتف"), form_);
    phone_->setKeyboard(AppTextField::Keyboard::phone);
    notes_ = new AppTextField(QStringLiteral("customer-picker-new-notes"), QStringLiteral("ملاحظات"), form_);
    connect(name_, &AppTextField::submitted, phone_, [this] { phone_->lineEdit()->setFocus(); });
    connect(phone_, &AppTextField::submitted, notes_, [this] { notes_->lineEdit()->setFocus(); });
    connect(notes_, &AppTextField::submitted, this, &CustomerPicker::submit);
    formLayout->addWidget(name_);
    formLayout->addWidget(phone_);
    formLayout->addWidget(notes_);
    auto* save = new AppButton(QStringLiteral("حفظ"), ButtonKind::filled, form_);
    save->setObjectName(QStringLiteral("customer-picker-new-save"));
    connect(save, &QAbstractButton::clicked, this, &CustomerPicker::submit);
    formLayout->addWidget(save, 0, Qt::AlignLeading);
    column->addWidget(form_);
  }

  results_ = new DenseListPanel(QStringLiteral("اختيار العميل"), nullptr, DenseListPanel::Sizing::fill, this);
  results_->setObjectName(QStringLiteral("customer-picker-results"));
  if (sizing == Sizing::fixed) results_->setFixedHeight(280);
  column->addWidget(results_, sizing == Sizing::fill ? 1 : 0);
  if (sizing == Sizing::fixed) column->addStretch(1);

  connect(controller_, &CustomerPickerController::changed, this, &CustomerPicker::render);
  render();
  controller_->start(initialQuery);
}

void CustomerPicker::setSelected(const std::optional<CustomerPickItem>& selected) { controller_->setSelected(selected); }

void CustomerPicker::setOffersWalkIn(bool offers) {
  if (offersWalkIn_ == offers) return;
  offersWalkIn_ = offers;
  render();
}

void CustomerPicker::submit() {
  if (controller_->submitNewCustomer(name_->text(), phone_->text(), notes_->text())) {
    name_->setText(QString());
    phone_->setText(QString());
    notes_->setText(QString());
  }
}

void CustomerPicker::render() {
  const auto selected = controller_->selectedItem();
  badge_->setLabel(selected ? QStringLiteral("محدد: ") + selected->name : QString());
  badge_->setVisible(selected.has_value());
  if (form_) {
    form_->setVisible(controller_->isAddFormOpen());
    name_->setErrorText(controller_->nameError().value_or(QString()));
  }

  auto selectedBadge = [] { return new StatusBadge(QStringLiteral("محدد"), StatusTone::accent); };
  QList<QWidget*> rows;
  const auto& selectedId = controller_->selectedId();
  if (offersWalkIn_) {
    auto* walkIn = new DenseRow({.title = QStringLiteral("زائر"),
                                 .subtitle = QStringLiteral("بدون بيانات عميل"),
                                 .trailing = selectedId ? nullptr : selectedBadge(),
                                 .onTap = [this] { controller_->select(std::nullopt); }});
    walkIn->setObjectName(QStringLiteral("customer-picker-anonymous"));
    rows.append(walkIn);
  }
  for (const CustomerPickItem& item : controller_->results()) {
    const bool isSelected = selectedId && *selectedId == item.id;
    auto* row = new DenseRow({.title = item.name,
                              .subtitle = item.phone.value_or(QString()),
                              .trailing = isSelected ? selectedBadge() : nullptr,
                              .onTap = [this, item] { controller_->select(item); }});
    row->setObjectName(item.id);
    rows.append(row);
  }
  if (controller_->isLoading()) {
    auto* spinner = new Spinner(16, 2);
    auto* row = new DenseRow({.title = QStringLiteral("جارٍ البحث..."), .leading = spinner});
    row->setObjectName(QStringLiteral("customer-picker-loading"));
    rows.append(row);
  } else if (controller_->hasFailed()) {
    // A refused right is said as such: a retry cannot mend it, and the connection is not to blame.
    const std::optional<QString>& refusal = controller_->refusal();
    AppButton* retry = nullptr;
    if (!refusal) {
      retry = new AppButton(QStringLiteral("إعادة المحاولة"), ButtonKind::text);
      retry->setObjectName(QStringLiteral("customer-picker-retry"));
      connect(retry, &QAbstractButton::clicked, controller_, [this] { controller_->search(query_->text()); });
    }
    auto* row = new DenseRow({.title = QStringLiteral("تعذر تحميل العملاء"),
                              .subtitle = refusal.value_or(QStringLiteral("تحقق من الاتصال وحاول مرة أخرى")),
                              .statusColor = AppColors::danger,
                              .action = retry});
    row->setObjectName(QStringLiteral("customer-picker-failure"));
    rows.append(row);
  } else if (controller_->results().isEmpty()) {
    auto* row = new DenseRow({.title = QStringLiteral("لا توجد نتائج مطابقة")});
    row->setObjectName(QStringLiteral("customer-picker-no-results"));
    rows.append(row);
  }
  if (controller_->canCreate()) {
    auto* add = new DenseRow({.title = QStringLiteral("إضافة عميل جديد"),
                              .leading = new AppIconView(AppIcons::personAdd, 18, AppColors::textSecondary),
                              .onTap = [this] { controller_->toggleAddForm(); }});
    add->setObjectName(QStringLiteral("customer-picker-add"));
    rows.append(add);
  }
  results_->setRows(rows);
}

}  // namespace orvanta
