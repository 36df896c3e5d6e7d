/*
 * Puts together a search field, a badge for the selected customer, an optional form for a new one
 * and a list of results, all driven by a CustomerPickerController. User input goes to the
 * controller, and its `changed` signal runs render, which rewrites the badge, the form and the
 * list from the controller's state. The list builds its rows on demand from a snapshot taken in
 * render, and tapping a row calls the controller again.
 */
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

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

CustomerPicker::CustomerPicker(CustomerSearch search, std::function<void(std::optional<CustomerPickItem>)> onSelected,
                               std::function<void(CustomerFormData)> onCreate, std::optional<CustomerPickItem> selected,
                               const QString& label, const QString& initialQuery, Sizing sizing, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("customer-picker"));
  // Comes first because canCreate() decides below whether the add button and the form are built.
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

  // render checks form_ before it touches the form or name_, and submit is connected only to
  // widgets made here, so a picker without creation needs no further checks.
  if (controller_->canCreate()) {
    form_ = new QWidget(this);
    auto* formLayout = new QVBoxLayout(form_);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(6);
    name_ = new AppTextField(QStringLiteral("customer-picker-new-name"), QStringLiteral("الاسم *"), form_);
    phone_ = new AppTextField(QStringLiteral("customer-picker-new-phone"), QStringLiteral("رقم الهاتف"), form_);
    phone_->setKeyboard(AppTextField::Keyboard::phone);
    notes_ = new AppTextField(QStringLiteral("customer-picker-new-notes"), QStringLiteral("ملاحظات"), form_);
    // Submitting a field moves the focus from name to phone to notes, and submitting the notes
    // saves the form.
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
  // With fixed sizing the list keeps its 280 units and the stretch below takes the spare height;
  // with fill the list itself takes it.
  if (sizing == Sizing::fixed) results_->setFixedHeight(280);
  column->addWidget(results_, sizing == Sizing::fill ? 1 : 0);
  if (sizing == Sizing::fixed) column->addStretch(1);
  model_ = new DenseListModel(this);
  results_->setModel(model_)->setObjectName(QStringLiteral("customer-picker-rows"));

  connect(controller_, &CustomerPickerController::changed, this, &CustomerPicker::render);
  // render writes to the badge, the form and the model, so it runs only after all of them exist.
  // The signal is connected before the search starts, so no change from the first query is missed.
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
  // The fields are emptied only when the controller accepts the customer; a refused entry keeps
  // its text so that it can be corrected.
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

  // An empty query lists the whole register (tens of thousands at a busy venue): the rows are
  // painted as the list shows them, never one widget per customer.
  struct Fixed {
    DenseListRow head;  // the walk-in row, when offered
    QList<CustomerPickItem> results;
    std::optional<QString> selectedId;
    std::vector<DenseListRow> tail;  // the state row and the add row
  };
  // Shared with the row source below, which goes on building rows after render returns. The rows
  // are read from this snapshot and not from the live controller, so the count and the contents
  // agree until the next render.
  auto fixed = std::make_shared<Fixed>();
  fixed->results = controller_->results();
  fixed->selectedId = controller_->selectedId();
  const auto selectedBadge = [] { return ListPart::badge(QStringLiteral("customer-picker-selected-row"), QStringLiteral("محدد"), StatusTone::accent); };
  const auto plain = [](const QString& key, const QString& title) {
    DenseListRow row;
    row.key = key;
    row.title = title;
    return row;
  };
  const bool walkIn = offersWalkIn_;
  if (walkIn) {
    fixed->head = plain(QStringLiteral("customer-picker-anonymous"), QStringLiteral("زائر"));
    fixed->head.subtitle = QStringLiteral("بدون بيانات عميل");
    // Having no selected id is the walk-in choice itself, so this row carries the badge then.
    if (!fixed->selectedId) fixed->head.trailing.push_back(selectedBadge());
    fixed->head.tappable = true;
    fixed->head.onTap = [this] { controller_->select(std::nullopt); };
  }
  // At most one state row is added: loading comes before failure, and failure before an empty
  // result. Results the controller still holds stay listed above it.
  if (controller_->isLoading()) {
    DenseListRow row = plain(QStringLiteral("customer-picker-loading"), QStringLiteral("جارٍ البحث..."));
    ListPart clock = ListPart::button(QStringLiteral("customer-picker-loading-icon"), AppIcons::schedule, QString(), 16);
    clock.inert = true;
    row.leading.push_back(clock);
    fixed->tail.push_back(row);
  } else if (controller_->hasFailed()) {
    // A refused right is said as such: a retry cannot mend it, and the connection is not to blame.
    const std::optional<QString>& refusal = controller_->refusal();
    DenseListRow row = plain(QStringLiteral("customer-picker-failure"), QStringLiteral("تعذر تحميل العملاء"));
    row.subtitle = refusal.value_or(QStringLiteral("تحقق من الاتصال وحاول مرة أخرى"));
    row.statusColor = AppColors::danger;
    if (!refusal) {
      ListPart retry = ListPart::button(QStringLiteral("customer-picker-retry"), AppIcons::refresh, QStringLiteral("إعادة المحاولة"));
      // Reads the field when tapped, so a retry searches for what is typed by then.
      retry.onActivate = [this] { controller_->search(query_->text()); };
      row.actions.push_back(retry);
    }
    fixed->tail.push_back(row);
  } else if (fixed->results.isEmpty()) {
    fixed->tail.push_back(plain(QStringLiteral("customer-picker-no-results"), QStringLiteral("لا توجد نتائج مطابقة")));
  }
  // Added after any state row, so it remains the last row while loading, after a failure and with
  // no matches.
  if (controller_->canCreate()) {
    DenseListRow row = plain(QStringLiteral("customer-picker-add"), QStringLiteral("إضافة عميل جديد"));
    ListPart icon = ListPart::button(QStringLiteral("customer-picker-add-icon"), AppIcons::personAdd, QString(), 18);
    icon.inert = true;
    row.leading.push_back(icon);
    row.tappable = true;
    row.onTap = [this] { controller_->toggleAddForm(); };
    fixed->tail.push_back(row);
  }
  // The order is walk-in, results, tail. With the walk-in row, 3 results and only the add row in
  // the tail, the count is 5: index 0 is the walk-in, 1 to 3 are results 0 to 2, and index 4 gives
  // 3, which is past the results and so tail row 0.
  const int first = walkIn ? 1 : 0;
  const int count = first + static_cast<int>(fixed->results.size()) + static_cast<int>(fixed->tail.size());
  model_->setSource(count, [this, fixed, first, selectedBadge](int i) {
    if (i < first) return fixed->head;
    const int result = i - first;
    if (result >= static_cast<int>(fixed->results.size())) {
      return fixed->tail[static_cast<size_t>(result - fixed->results.size())];
    }
    const CustomerPickItem& item = fixed->results[result];
    DenseListRow row;
    row.key = item.id;  // the row's whole key is the customer's id
    row.title = item.name;
    row.subtitle = item.phone.value_or(QString());
    // Keeps the digits of a phone number in their order within a right-to-left list.
    row.subtitleLeftToRight = true;
    if (fixed->selectedId && *fixed->selectedId == item.id) row.trailing.push_back(selectedBadge());
    row.tappable = true;
    // The customer is captured by value, since selecting can lead to a render that replaces the
    // snapshot while this callback is still running.
    row.onTap = [this, item] { controller_->select(item); };
    return row;
  });
}

}  // namespace orvanta
