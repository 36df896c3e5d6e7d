/*
 * Drives a category manager: an input row for new names above a list whose rows carry edit and
 * delete buttons. Every write goes through a use case and answers in a continuation. Success
 * refetches the whole list and rebuilds the rows, so the shown data is never patched locally;
 * failure shows a message and leaves the rows as they were. The continuations hold a QPointer to
 * the dialog, since it may be destroyed before an answer arrives.
 */
#include "features/inventory/presentation/widgets/manage_categories_dialog.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/feedback.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/message_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr AppIcon kDeleteIcon{0xe872};  // delete

// The small icon buttons of a category row: a 16-point icon in a 28 by 28 button.
AppIconButton* compactCategoryIconButton(AppIcon icon, const QString& tooltip, std::function<void()> onPressed,
                                         const QColor& color) {
  auto* button = new AppIconButton(icon, tooltip, nullptr, 16);
  button->setIconColor(color);
  button->setFixedSize(28, 28);
  // The button is also the context object of the connection, so the stored callback is released
  // together with the button when its row goes away.
  QObject::connect(button, &QAbstractButton::clicked, button, [onPressed = std::move(onPressed)] { onPressed(); });
  return button;
}

}  // namespace

// Builds the loading page and the list page in one layout, with only the first visible. All four
// use cases must be set, because they are dereferenced without a check.
ManageCategoriesDialog::ManageCategoriesDialog(UseCases useCases, QWidget* parent)
    : AppDialog(QStringLiteral("إدارة فئات المنتجات"), new QWidget, AppDialogSize::md, parent),
      useCases_(std::move(useCases)) {
  setObjectName(QStringLiteral("manage-categories-dialog"));
  // The fixed height keeps the dialog the same size when the loading page gives way to the list.
  content()->setFixedHeight(400);
  auto* pages = new QVBoxLayout(content());
  pages->setContentsMargins(0, 0, 0, 0);
  loadingPage_ = new LoadingIndicator();
  loadingPage_->setObjectName(QStringLiteral("categories-loading"));
  pages->addWidget(loadingPage_);
  listPage_ = new QWidget;
  pages->addWidget(listPage_, 1);
  listPage_->hide();
  auto* layout = new QVBoxLayout(listPage_);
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
  // Comes last because the continuation shows listPage_ and fills list_, which must exist by then.
  loadCategories();
}

void ManageCategoriesDialog::handleError(const QString& message) {
  showFailureMessage(this, QStringLiteral("خطأ: ") + message);
}

// Runs once at construction and again after each successful add, rename or delete. The result
// replaces categories_ as a whole, and a failed reload returns before touching it, so the previous
// rows stay on screen.
void ManageCategoriesDialog::loadCategories() {
  QPointer<ManageCategoriesDialog> self(this);
  useCases_.getCategories->call(NoParams{}).then(continuationContext(this), [self](Result<std::vector<Category>> result) {
    if (!self) return;
    if (result.isFailure()) {
      self->handleError(result.failure().message());
      return;
    }
    self->categories_ = result.value();
    // Nothing sets this back to true, so later reloads refresh the rows in place without showing
    // the loading page again.
    self->loading_ = false;
    self->loadingPage_->hide();
    self->listPage_->show();
    self->render();
  });
}

// Rebuilds every row from categories_. The handlers of a row capture their own copy of its
// category, because the next reload replaces the vector and a reference into it would dangle.
void ManageCategoriesDialog::render() {
  QList<QWidget*> rows;
  for (const Category& c : categories_) {
    auto* actions = new QWidget;
    auto* actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(2);
    auto* edit = compactCategoryIconButton(AppIcons::edit, QStringLiteral("تعديل الفئة"), [this, c] {
      auto* field = new AppTextField(QStringLiteral("rename-category-field"), {});
      field->setText(c.name);
      field->lineEdit()->setPlaceholderText(QStringLiteral("اسم الفئة"));
      auto* dialog = new AppDialog(QStringLiteral("تعديل فئة"), field, AppDialogSize::sm, this);
      dialog->setObjectName(QStringLiteral("rename-category-dialog"));
      auto* save = new AppButton(QStringLiteral("حفظ"), ButtonKind::filled);
      save->setObjectName(QStringLiteral("rename-category-save"));
      save->setAppIcon(AppIcons::check);
      // The buttons only report true or false; the rename itself runs in the callback given to
      // openModal below.
      save->setOnPressed([dialog] { dialog->closeWith(true); });
      auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
      cancel->setOnPressed([dialog] { dialog->closeWith(false); });
      dialog->setActions({save, cancel});
      dialog->setOnClose([dialog] { dialog->closeWith(false); });
      QPointer<ManageCategoriesDialog> self(this);
      dialog->openModal(true, [self, c, field](std::optional<QVariant> value) {
        // A missing value or false means the dialog was left without saving, and the category
        // stays unchanged. The new name is read from the field only here, so it is the text as it
        // stood when the dialog closed.
        if (self && value && value->toBool()) self->renameCategory(c, field->text().trimmed());
      });
    }, AppColors::textSecondary);
    edit->setObjectName(QStringLiteral("edit-category-") + c.id);
    auto* remove = compactCategoryIconButton(kDeleteIcon, QStringLiteral("حذف الفئة"), [this, c] {
      // The confirmation returns its answer directly, unlike the rename dialog with its callback.
      // Nothing here checks whether the category still has products: a refusal comes back as a
      // failure of the use case and is shown by handleError.
      if (showAppConfirmDialog(this, QStringLiteral("حذف فئة"),
                               QStringLiteral("هل أنت متأكد من حذف هذه الفئة؟ لا يمكن حذف فئة تحتوي على منتجات."),
                               QStringLiteral("حذف"), true)) {
        deleteCategory(c);
      }
    }, AppColors::danger);
    remove->setObjectName(QStringLiteral("delete-category-") + c.id);
    actionsLayout->addWidget(edit);
    actionsLayout->addWidget(remove);
    rows << new DenseRow({c.name, c.isActive ? QStringLiteral("نشط") : QStringLiteral("غير نشط"), QColor(),
                          new AppIconView(AppIcons::category, 20, AppColors::textSecondary), actions});
  }
  list_->setRows(rows);
}

// Sends the trimmed name, so "  Tea " is added as "Tea", and a name of spaces alone is ignored
// without a message. The field is cleared only on success; after a failure the text stays for
// another try.
void ManageCategoriesDialog::addCategory() {
  const QString name = name_->text().trimmed();
  // A second press before the first answers would add the category twice.
  if (name.isEmpty() || adding_) return;
  adding_ = true;
  QPointer<ManageCategoriesDialog> self(this);
  useCases_.addCategory->call({name}).then(continuationContext(this), [self](Result<Category> result) {
    if (!self) return;
    // Released before the outcome is examined, so a failed add does not block the next press.
    self->adding_ = false;
    if (result.isFailure()) {
      self->handleError(result.failure().message());
      return;
    }
    self->name_->setText({});
    self->loadCategories();
  });
}

// Only the id and the new name are passed on. The continuation does not capture the category, so
// the reference need not outlive this call.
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

// The row is not removed here; it disappears with the reload after a success, so a refused
// deletion leaves the list intact.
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
