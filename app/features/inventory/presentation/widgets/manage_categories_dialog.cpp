#include "features/inventory/presentation/widgets/manage_categories_dialog.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

ManageCategoriesDialog::ManageCategoriesDialog(UseCases useCases, QWidget* parent)
    : AppDialog(QStringLiteral("إدارة فئات المنتجات"), new QWidget, AppDialogSize::md, parent),
      useCases_(std::move(useCases)) {
  setObjectName(QStringLiteral("manage-categories-dialog"));
  content()->setFixedHeight(400);
  auto* layout = new QVBoxLayout(content());
  layout->setContentsMargins(0, 0, 0, 0);
  auto* addRow = new QWidget;
  auto* addLayout = new QHBoxLayout(addRow);
  addLayout->setContentsMargins(0, 0, 0, 0);
  name_ = new AppTextField(QStringLiteral("category-name-field"), {});
  name_->lineEdit()->setPlaceholderText(QStringLiteral("اسم الفئة الجديدة..."));
  auto* add = new ActionPill(QStringLiteral("إضافة"), [this] { addCategory(); }, AppIcons::add);
  add->setObjectName(QStringLiteral("add-category-button"));
  addLayout->addWidget(name_, 1);
  addLayout->addWidget(add);
  layout->addWidget(addRow);
  list_ = new DenseListPanel(QStringLiteral("الفئات"));
  list_->setEmptyState(new EmptyState(AppIcons::category, QStringLiteral("لا توجد فئات حالياً")));
  layout->addWidget(list_, 1);

  auto* close = new AppButton(QStringLiteral("إغلاق"), ButtonKind::filled);
  close->setOnPressed([this] { closeWith(true); });
  setActions({close});
  setOnClose([this] { closeWith(true); });
  loadCategories();
}

void ManageCategoriesDialog::handleError(const QString& message) {
  showFailureMessage(this, QStringLiteral("خطأ: ") + message);
}

void ManageCategoriesDialog::loadCategories() {
  QPointer<ManageCategoriesDialog> self(this);
  useCases_.getCategories->call(NoParams{}).then(continuationContext(this), [self](Result<std::vector<Category>> result) {
    if (!self) return;
    if (result.isFailure()) {
      self->handleError(result.failure().message());
      return;
    }
    self->categories_ = result.value();
    self->loading_ = false;
    self->render();
  });
}

void ManageCategoriesDialog::render() {
  QList<QWidget*> rows;
  for (const Category& c : categories_) {
    auto* actions = new QWidget;
    auto* actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    auto* edit = new AppButton(QStringLiteral("تعديل"), ButtonKind::text);
    edit->setToolTip(QStringLiteral("تعديل الفئة"));
    edit->setObjectName(QStringLiteral("edit-category-") + c.id);
    edit->setOnPressed([this, c] {
      auto* field = new AppTextField(QStringLiteral("rename-category-field"), {});
      field->setText(c.name);
      field->lineEdit()->setPlaceholderText(QStringLiteral("اسم الفئة"));
      auto* dialog = new AppDialog(QStringLiteral("تعديل فئة"), field, AppDialogSize::sm, this);
      auto* save = new AppButton(QStringLiteral("حفظ"), ButtonKind::filled);
      save->setOnPressed([dialog] { dialog->closeWith(true); });
      auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
      cancel->setOnPressed([dialog] { dialog->closeWith(false); });
      dialog->setActions({save, cancel});
      QPointer<ManageCategoriesDialog> self(this);
      dialog->openModal(true, [self, c, field](std::optional<QVariant> value) {
        if (self && value && value->toBool()) self->renameCategory(c, field->text().trimmed());
      });
    });
    auto* remove = new AppButton(QStringLiteral("حذف"), ButtonKind::text);
    remove->setDestructive(true);
    remove->setToolTip(QStringLiteral("حذف الفئة"));
    remove->setObjectName(QStringLiteral("delete-category-") + c.id);
    remove->setOnPressed([this, c] {
      if (showAppConfirmDialog(this, QStringLiteral("حذف فئة"),
                               QStringLiteral("هل أنت متأكد من حذف هذه الفئة؟ لا يمكن حذف فئة تحتوي على منتجات."),
                               QStringLiteral("حذف"), true)) {
        deleteCategory(c);
      }
    });
    actionsLayout->addWidget(edit);
    actionsLayout->addWidget(remove);
    rows << new DenseRow({c.name, c.isActive ? QStringLiteral("نشط") : QStringLiteral("غير نشط"), QColor(), nullptr,
                          actions});
  }
  list_->setRows(rows);
}

void ManageCategoriesDialog::addCategory() {
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) return;
  QPointer<ManageCategoriesDialog> self(this);
  useCases_.addCategory->call({name}).then(continuationContext(this), [self](Result<Category> result) {
    if (!self) return;
    if (result.isFailure()) {
      self->handleError(result.failure().message());
      return;
    }
    self->name_->setText({});
    self->loadCategories();
  });
}

void ManageCategoriesDialog::renameCategory(const Category& category, const QString& name) {
  QPointer<ManageCategoriesDialog> self(this);
  useCases_.updateCategory->call({category.id, name}).then(continuationContext(this), [self](Result<Category> result) {
    if (!self) return;
    if (result.isFailure()) {
      self->handleError(result.failure().message());
      return;
    }
    self->loadCategories();
  });
}

void ManageCategoriesDialog::deleteCategory(const Category& category) {
  QPointer<ManageCategoriesDialog> self(this);
  useCases_.deleteCategory->call(category.id).then(continuationContext(this), [self](Result<void> result) {
    if (!self) return;
    if (result.isFailure()) {
      self->handleError(result.failure().message());
      return;
    }
    self->loadCategories();
  });
}

}  // namespace orvanta
