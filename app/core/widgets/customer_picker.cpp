#include "core/widgets/customer_picker.h"

#include "core/theme/app_colors.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/status_badge.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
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
  model_ = new DenseListModel(this);
  DenseListView* view = results_->setModel(model_);
  view->setObjectName(QStringLiteral("customer-picker-rows"));
  // The spinner stands over its row wherever the row goes.
  connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeSpinner(); });
  view->viewport()->installEventFilter(this);
  if (sizing == Sizing::fixed) results_->setFixedHeight(280);
  column->addWidget(results_, sizing == Sizing::fill ? 1 : 0);
  if (sizing == Sizing::fixed) column->addStretch(1);

  connect(controller_, &CustomerPickerController::changed, this, &CustomerPicker::render);
  render();
  controller_->start(initialQuery);
}

bool CustomerPicker::eventFilter(QObject* watched, QEvent* event) {
  if (results_->view() && watched == results_->view()->viewport() && event->type() == QEvent::Resize) placeSpinner();
  return QWidget::eventFilter(watched, event);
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

  std::vector<DenseListRow> rows;
  const auto selectedBadge = [] { return ListPart::badge(QStringLiteral("customer-picker-chosen-"), QStringLiteral("محدد"), StatusTone::accent); };
  // A row of its own (no id): its key is the whole key.
  const auto fixedRow = [](const QString& key, const QString& title) {
    DenseListRow row;
    row.key = key;
    row.title = title;
    row.titleKey = key + QStringLiteral("-title");
    return row;
  };
  const auto& selectedId = controller_->selectedId();
  if (offersWalkIn_) {
    DenseListRow walkIn = fixedRow(QStringLiteral("customer-picker-anonymous"), QStringLiteral("زائر"));
    walkIn.subtitle = QStringLiteral("بدون بيانات عميل");
    if (!selectedId) walkIn.trailing.push_back(selectedBadge());
    walkIn.tappable = true;
    walkIn.onTap = [controller = QPointer<CustomerPickerController>(controller_)] {
      if (controller) controller->select(std::nullopt);
    };
    rows.push_back(std::move(walkIn));
  }
  for (const CustomerPickItem& item : controller_->results()) {
    DenseListRow row;
    row.id = item.id;
    row.key = QStringLiteral("customer-picker-row-");
    row.title = item.name;
    row.titleKey = QStringLiteral("customer-picker-name-");
    row.subtitle = item.phone.value_or(QString());
    row.subtitleKey = QStringLiteral("customer-picker-phone-");
    if (selectedId && *selectedId == item.id) row.trailing.push_back(selectedBadge());
    row.tappable = true;
    row.onTap = [controller = QPointer<CustomerPickerController>(controller_), item] {
      if (controller) controller->select(item);
    };
    rows.push_back(std::move(row));
  }
  if (controller_->isLoading()) {
    DenseListRow row = fixedRow(QStringLiteral("customer-picker-loading"), QStringLiteral("جارٍ البحث..."));
    // The spinner's place: a turning widget stands over it while the row is in view.
    ListPart place = ListPart::button(QStringLiteral("customer-picker-loading-spinner"), {}, QString(), 16, 16);
    place.inert = true;
    row.leading.push_back(std::move(place));
    rows.push_back(std::move(row));
  } else if (controller_->hasFailed()) {
    // A refused right is said as such: a retry cannot mend it, and the connection is not to blame.
    const std::optional<QString>& refusal = controller_->refusal();
    DenseListRow row = fixedRow(QStringLiteral("customer-picker-failure"), QStringLiteral("تعذر تحميل العملاء"));
    row.subtitle = refusal.value_or(QStringLiteral("تحقق من الاتصال وحاول مرة أخرى"));
    row.statusColor = AppColors::danger;
    row.subtitleMaxLines = 2;  // the reason is read whole beside the retry
    if (!refusal) {
      ListPart retry = ListPart::textButton(QStringLiteral("customer-picker-retry"), QStringLiteral("إعادة المحاولة"));
      retry.onActivate = [self = QPointer<CustomerPicker>(this)] {
        if (self) self->controller_->search(self->query_->text());
      };
      row.actions.push_back(std::move(retry));
    }
    rows.push_back(std::move(row));
  } else if (controller_->results().isEmpty()) {
    rows.push_back(fixedRow(QStringLiteral("customer-picker-no-results"), QStringLiteral("لا توجد نتائج مطابقة")));
  }
  if (controller_->canCreate()) {
    DenseListRow add = fixedRow(QStringLiteral("customer-picker-add"), QStringLiteral("إضافة عميل جديد"));
    ListPart icon = ListPart::button(QStringLiteral("customer-picker-add-icon"), AppIcons::personAdd, QString(), 18, 18);
    icon.inert = true;
    icon.color = AppColors::textSecondary;
    add.leading.push_back(std::move(icon));
    add.tappable = true;
    add.onTap = [controller = QPointer<CustomerPickerController>(controller_)] {
      if (controller) controller->toggleAddForm();
    };
    rows.push_back(std::move(add));
  }
  model_->setRows(std::move(rows));
  placeSpinner();
}

void CustomerPicker::placeSpinner() {
  DenseListView* view = results_->view();
  const std::optional<DenseListView::PartHit> place =
      controller_->isLoading() && view ? view->findPart(QStringLiteral("customer-picker-loading-spinner")) : std::nullopt;
  if (!place || !view->viewport()->rect().intersects(place->rect)) {
    if (spinner_) spinner_->hide();
    return;
  }
  if (!spinner_) {
    spinner_ = new Spinner(16, 2, view->viewport());
    spinner_->setObjectName(QStringLiteral("customer-picker-spinner"));
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  spinner_->move(place->rect.topLeft());
  spinner_->show();
}

}  // namespace orvanta
