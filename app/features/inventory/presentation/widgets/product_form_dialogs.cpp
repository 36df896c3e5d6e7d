/*
 * Implements the add and edit product dialogs on top of one shared form. The base constructor
 * creates the common inputs without placing them, and each derived constructor puts them into
 * formLayout(), shows the loading page and starts its asynchronous load. Once the data is in, the
 * form appears, and submit() checks the fields, locks the form with setSaving(true), builds the
 * parameters and hands the pending save to awaitSave(). That either closes the dialog with true or
 * reports the failure and unlocks the form. Continuations hold a QPointer, because the dialog can
 * be gone before a result arrives.
 */
#include "features/inventory/presentation/widgets/product_form_dialogs.h"

#include "core/theme/app_icons.h"
#include "core/utils/continuation_context.h"
#include "core/error/exceptions.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/digit_normalizer.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/feedback.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/money_entry.h"
#include "core/widgets/product_image_picker.h"
#include "features/inventory/presentation/widgets/product_field_row.h"
#include "features/inventory/presentation/widgets/product_form_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr AppIcon kInfoOutline{0xe88e};    // info_outline

// The text stays free-form until submit, where checkProductCost, checkProductPrice or
// checkOpeningValue judge it and moneyPiastresOf turns it into piastres.
AppTextField* moneyField(const QString& key, const QString& label) {
  auto* field = new AppTextField(key, label);
  field->setKeyboard(AppTextField::Keyboard::decimal);
  limitToMoneyEntry(field);
  field->setSuffix(QStringLiteral("ج.م"));
  return field;
}

// Uses the decimal keyboard because counts are read as doubles, so a unit such as the kilo can
// hold a fraction.
AppTextField* countField(const QString& key, const QString& label) {
  auto* field = new AppTextField(key, label);
  field->setKeyboard(AppTextField::Keyboard::decimal);
  return field;
}

// A checked count field's number, digits of any set.
double decimalOf(const QString& text) { return tryParseDoubleInput(text).value_or(0); }

}  // namespace

// ---- Shared form ----

const QStringList& ProductFormDialog::unitChoices() {
  // The order matters: the unit box is filled from this list, and EditProductDialog::fill uses a
  // position in it directly as the box index.
  static const QStringList units{QStringLiteral("قطعة"), QStringLiteral("علبة"), QStringLiteral("كيلو"),
                                 QStringLiteral("لتر"), QStringLiteral("متر")};
  return units;
}

ProductFormDialog::ProductFormDialog(const QString& title, const QString& primaryLabel, AppIcon primaryIcon,
                                     QWidget* parent)
    : AppDialog(title, new QWidget, AppDialogSize::lg, parent), primaryLabel_(primaryLabel) {
  // The loading page stands in for the form; a hidden one takes no room.
  auto* pages = new QVBoxLayout(content());
  pages->setContentsMargins(0, 0, 0, 0);
  loadingPage_ = new LoadingIndicator();
  pages->addWidget(loadingPage_);
  formPage_ = new QWidget;
  formLayout_ = new QVBoxLayout(formPage_);
  formLayout_->setContentsMargins(0, 0, 0, 0);
  formLayout_->setSpacing(12);
  pages->addWidget(formPage_);

  // The inputs get no parent here. They are adopted when a derived constructor adds them to the
  // form layout, so an input left out of that layout would have no owner.
  name_ = new AppTextField(QStringLiteral("product-name-field"), QStringLiteral("اسم المنتج *"));
  category_ = new QComboBox;
  category_->setObjectName(QStringLiteral("product-category-field"));
  barcode_ = new AppTextField(QStringLiteral("product-barcode-field"), QStringLiteral("الباركود"));
  // A code or path reads left to right even though the rest of the form runs right to left.
  barcode_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
  unit_ = new QComboBox;
  unit_->setObjectName(QStringLiteral("product-unit-field"));
  unit_->addItems(unitChoices());
  // A scanner types the code and presses Enter: go on to the unit instead of submitting.
  connect(barcode_, &AppTextField::submitted, unit_, [this] { unit_->setFocus(Qt::TabFocusReason); });
  cost_ = moneyField(QStringLiteral("product-cost-field"), QStringLiteral("التكلفة"));
  price_ = moneyField(QStringLiteral("product-price-field"), QStringLiteral("البيع"));
  reorderLevel_ = countField(QStringLiteral("product-reorder-level-field"), QStringLiteral("حد الطلب *"));

  image_ = new AppTextField(QStringLiteral("product-image-field"), QStringLiteral("رابط أو مسار الصورة"));
  // The hint is a path of this computer's own form (a file in the user's home folder).
  image_->lineEdit()->setPlaceholderText(QDir::toNativeSeparators(QDir::home().filePath(QStringLiteral("cola.png"))));
  image_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
  folder_ = new AppIconButton(AppIcons::folderOpen, QStringLiteral("اختيار صورة"));
  folder_->setObjectName(QStringLiteral("product-image-pick"));
  connect(folder_, &QAbstractButton::clicked, this, [this] { pickImage(); });
  image_->addTrailing(folder_);
  preview_ = new ProductImagePickerPreview({}, [this] { pickImage(); });
  // Follows every change of the text, typed or set by code, so the picture shown matches the
  // reference that would be saved.
  connect(image_->lineEdit(), &QLineEdit::textChanged, preview_,
          [this](const QString& text) { preview_->setImageReference(text); });

  description_ = new QPlainTextEdit;
  description_->setObjectName(QStringLiteral("product-description-field"));
  // Without this, Tab would insert a tab character and keyboard users could not leave the field
  // with it.
  description_->setTabChangesFocus(true);
  // Arabic paragraphs start at the right edge, as in every other field.
  QTextOption paragraph = description_->document()->defaultTextOption();
  // AlignAbsolute stops Qt from mirroring the alignment in a right-to-left layout, where a plain
  // AlignRight would mean the left edge.
  paragraph.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
  description_->document()->setDefaultTextOption(paragraph);
  // Room for two lines plus 22 pixels for frame and margins: a line spacing of 20 gives a height
  // of 62.
  description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 2 + 22);

  primary_ = new AppButton(primaryLabel_, ButtonKind::filled, this);
  primary_->setObjectName(QStringLiteral("product-save-action"));
  primary_->setAppIcon(primaryIcon);
  // The button stays enabled during a save and only changes its text, so this check is what stops
  // a second press from submitting again.
  primary_->setOnPressed([this] {
    if (!saving_) submit();
  });
  primary_->hide();  // shown with the form's actions
  cancel_ = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined, this);
  cancel_->setObjectName(QStringLiteral("product-cancel-action"));
  // Needs no saving check of its own, because setSaving disables this button while a save runs.
  cancel_->setOnPressed([this] { closeWith(false); });
  cancel_->hide();
  // Closing is ignored during a save, so the dialog stays until awaitSave knows the outcome.
  setOnClose([this] {
    if (!saving_) closeWith(false);
  });
}

// The error line exists only after a derived constructor has passed &categoryError_ to
// labelledControl; before that the answer is an empty string.
QString ProductFormDialog::categoryError() const { return categoryError_ ? categoryError_->text() : QString(); }

// Exactly one of the two pages is visible after each call.
void ProductFormDialog::showForm(bool shown) {
  loadingPage_->setVisible(!shown);
  formPage_->setVisible(shown);
}

// Split from the constructor so that each dialog decides when its buttons appear: the add dialog
// at once, with the primary one disabled, the edit dialog only after a product has loaded.
void ProductFormDialog::showActions() {
  setActions({primary_, cancel_});
  primary_->show();
  cancel_->show();
}

QWidget* ProductFormDialog::imageRow() {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  layout->addWidget(preview_, 0, Qt::AlignTop);
  layout->addWidget(image_, 1);
  return row;
}

QWidget* ProductFormDialog::descriptionRow() { return labelledControl(QStringLiteral("الوصف"), description_); }

// The id travels as item data, which chosenCategoryId and the edit dialog's findData rely on.
// QComboBox selects the first item by itself when an empty box is filled, so a new product starts
// with the first category; an empty list leaves the index at -1.
void ProductFormDialog::fillCategories(const std::vector<Category>& categories) {
  category_->clear();
  for (const Category& c : categories) category_->addItem(c.name, c.id);
}

// Index -1 means no choice, which happens when the list is empty or when an edited product's
// category is not in it. checkFields reports that as an error.
std::optional<QString> ProductFormDialog::chosenCategoryId() const {
  if (category_->currentIndex() < 0) return std::nullopt;
  return category_->currentData().toString();
}

std::optional<QString> ProductFormDialog::barcodeValue() const { return normalizeOptionalDigits(barcode_->text()); }

// Text of nothing but whitespace counts as no description.
std::optional<QString> ProductFormDialog::descriptionValue() const {
  const QString text = description_->toPlainText().trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

QString ProductFormDialog::imageValue() const { return image_->text().trimmed(); }

// Runs every check instead of stopping at the first failure, so all errors show together, and a
// field that passes has its old error cleared by the empty string. categoryError_ must already be
// set. Both submit methods dereference parsed values after this returns true, so the rules used
// here must refuse any text that moneyPiastresOf cannot read.
bool ProductFormDialog::checkFields(const QList<AppTextField*>& counts) {
  bool ok = true;
  auto show = [&ok](AppTextField* field, const QString& error) {
    field->setErrorText(error);
    // Keeps an earlier failure: a later valid field cannot turn the result back to true.
    ok = ok && error.isEmpty();
  };
  show(name_, name_->text().trimmed().isEmpty() ? QStringLiteral("الرجاء إدخال اسم المنتج") : QString());
  const QString categoryMessage = chosenCategoryId() ? QString() : QStringLiteral("الرجاء اختيار فئة");
  // The category is a combo box without an error line of its own, so its message goes to the one
  // made by labelledControl.
  categoryError_->setText(categoryMessage);
  categoryError_->setVisible(!categoryMessage.isEmpty());
  ok = ok && categoryMessage.isEmpty();
  show(cost_, checkProductCost(cost_->text()));
  show(price_, checkProductPrice(price_->text()));
  // The caller names the count fields on its form: the add dialog passes quantity and reorder
  // level, the edit dialog only the reorder level.
  for (AppTextField* field : counts) show(field, checkProductCount(field->text()));
  return ok;
}

// Covers the shared inputs only. The derived dialogs call this and then switch their own, so an
// input added to one of them must be listed there.
void ProductFormDialog::setInputsEnabled(bool enabled) {
  for (QWidget* input : std::initializer_list<QWidget*>{name_, category_, barcode_, unit_, cost_, price_, reorderLevel_,
                                                         image_, preview_, folder_, description_}) {
    input->setEnabled(enabled);
  }
}

// Every setSaving(true) needs a matching end: awaitSave provides it once a save has started, and a
// submit that gives up earlier must call setSaving(false) itself, or the form stays locked.
void ProductFormDialog::setSaving(bool saving) {
  saving_ = saving;
  primary_->setText(saving ? QStringLiteral("جار الحفظ...") : primaryLabel_);
  cancel_->setEnabled(!saving);
  closeButton()->setEnabled(!saving);
  setInputsEnabled(!saving);
}

// Prefers the parent so that a message can outlive this dialog, as handleLoadError needs when it
// reports and closes at once.
QWidget* ProductFormDialog::messageAnchor() { return parentWidget() ? parentWidget() : this; }

void ProductFormDialog::pickImage() {
  // The text field's button and the preview both lead here, so the flag prevents a second picker
  // from opening over the first.
  if (picking_ || saving_) return;
  picking_ = true;
  QPointer<ProductFormDialog> self(this);
  showProductImagePicker(this).then(continuationContext(this), [self](QFuture<std::optional<QString>> done) {
    if (!self) return;
    // Cleared before result() is read, since that call can rethrow, and a failed pick must not
    // block later ones.
    self->picking_ = false;
    const std::optional<QString> path = done.result();
    // A picker left without a choice keeps the current reference.
    if (path) self->image_->setText(*path);
  });
}

// Expects setSaving(true) to have been called. A failure result and an exception both end with the
// form unlocked and the typed values kept, so the user can try again. If the dialog is destroyed
// first, its continuation does nothing; the save itself is not cancelled here.
void ProductFormDialog::awaitSave(Future<Product> save, const QString& failurePrefix) {
  QPointer<ProductFormDialog> self(this);
  save.then(continuationContext(this), [self, failurePrefix](Future<Product> done) {
    if (!self) return;
    try {
      const Result<Product> result = done.result();
      if (result.isOk()) {
        // Only the flag is reset: the inputs stay disabled because the dialog is closing, and the
        // return skips the unlocking below.
        self->saving_ = false;
        self->closeWith(true);
        return;
      }
      showFailureMessage(self, failurePrefix + shownMessage(result.failure()));
    } catch (...) {
      showFailureMessage(self, QStringLiteral("حدث خطأ: ") + errorText(std::current_exception()));
    }
    self->setSaving(false);
  });
}

// ---- Add ----

AddProductDialog::AddProductDialog(std::optional<QString> actorId, std::shared_ptr<GetCategories> getCategories,
                                   std::shared_ptr<AddProduct> addProduct, bool openingValuationEnabled,
                                   QWidget* parent)
    : ProductFormDialog(QStringLiteral("إضافة منتج جديد"), QStringLiteral("إضافة"), AppIcons::add, parent),
      actorId_(std::move(actorId)),
      getCategories_(std::move(getCategories)),
      addProduct_(std::move(addProduct)),
      openingValuationEnabled_(openingValuationEnabled) {
  setObjectName(QStringLiteral("add-product-dialog"));
  quantity_ = countField(QStringLiteral("product-quantity-field"), QStringLiteral("الكمية *"));

  QVBoxLayout* form = formLayout();
  // Passing &categoryError_ creates the line that checkFields writes to, so this must happen
  // before any submit.
  form->addWidget(new ProductFieldRow(name_, labelledControl(QStringLiteral("الفئة *"), category_, &categoryError_)));
  form->addWidget(new ProductFieldRow(barcode_, labelledControl(QStringLiteral("الوحدة *"), unit_)));
  form->addWidget(new ProductFieldRow(cost_, price_));
  form->addWidget(new ProductFieldRow(quantity_, reorderLevel_));

  openingUnit_ = moneyField(QStringLiteral("add-product-opening-unit"), QStringLiteral("تكلفة الوحدة الافتتاحية"));
  openingTotal_ = moneyField(QStringLiteral("add-product-opening-total"), QStringLiteral("التكلفة الإجمالية الافتتاحية"));
  zeroConfirm_ = new QCheckBox(QStringLiteral("أؤكد أن تكلفة الافتتاح صفر"));
  zeroConfirm_->setObjectName(QStringLiteral("add-product-zero-cost-confirm"));
  openingRow_ = new QWidget;
  auto* opening = new QVBoxLayout(openingRow_);
  opening->setContentsMargins(0, 0, 0, 0);
  opening->setSpacing(8);
  opening->addWidget(new ProductFieldRow(openingUnit_, openingTotal_));
  opening->addWidget(zeroConfirm_);
  form->addWidget(openingRow_);

  form->addWidget(imageRow());
  form->addWidget(descriptionRow());
  form->addStretch(1);

  // With valuation off, openingSectionInForce() is false whatever the quantity, so there is
  // nothing to follow.
  if (openingValuationEnabled_) {
    for (AppTextField* field : {quantity_, openingUnit_, openingTotal_}) {
      connect(field->lineEdit(), &QLineEdit::textChanged, this, [this] { onOpeningInputsChanged(); });
    }
  }
  // Applies the visibility rule once at the start, as no text has changed yet to trigger it.
  onOpeningInputsChanged();

  showActions();
  primary_->setEnabled(false);  // until the categories are in
  showForm(false);
  loadCategories();
}

// Decides both whether the opening row is visible and whether submit checks and sends it, so the
// user is never held to fields that are hidden.
bool AddProductDialog::openingSectionInForce() const {
  return openingValuationEnabled_ && isPositiveOpeningQuantity(quantity_->text());
}

// The confirmation is offered only while the section is in force and the amount reads as exactly
// zero. In any other state the tick is cleared as well as hidden, including when the quantity
// changes so that the whole row disappears, so submit cannot pick up a stale confirmation.
void AddProductDialog::onOpeningInputsChanged() {
  const bool inForce = openingSectionInForce();
  openingRow_->setVisible(inForce);
  const bool zero = inForce && singleOpeningPiastres({openingUnit_->text(), openingTotal_->text()}) == int64_t{0};
  if (!zero) zeroConfirm_->setChecked(false);  // a zero typed again is confirmed again
  zeroConfirm_->setVisible(zero);
}

// A failed load still opens the form, unlike in the edit dialog. The category box is then empty,
// and checkFields refuses to submit without a category.
void AddProductDialog::loadCategories() {
  QPointer<AddProductDialog> self(this);
  getCategories_->call(NoParams{}).then(continuationContext(this), [self](Future<std::vector<Category>> done) {
    if (!self) return;
    std::optional<QString> failure;
    try {
      const Result<std::vector<Category>> result = done.result();
      if (result.isOk()) self->fillCategories(result.value());
      else failure = result.failure().message();
    } catch (...) {
      failure = errorText(std::current_exception());
    }
    // The form is made usable on both paths first, and the failure message follows, so it appears
    // over the form instead of the loading page.
    self->loadingCategories_ = false;
    self->primary_->setEnabled(true);
    self->showForm(true);
    if (failure) showFailureMessage(self, QStringLiteral("فشل تحميل الفئات: ") + *failure);
  });
}

void AddProductDialog::setInputsEnabled(bool enabled) {
  ProductFormDialog::setInputsEnabled(enabled);
  // The base version does not know these inputs; leaving one out would let it change while a save
  // runs.
  for (QWidget* input : std::initializer_list<QWidget*>{quantity_, openingUnit_, openingTotal_, zeroConfirm_}) {
    input->setEnabled(enabled);
  }
}

void AddProductDialog::submit() {
  // Nothing is checked or sent while categories load, a save runs or a field in the content still
  // holds a refused entry.
  if (loadingCategories_ || isSaving() || holdsRefusedEntry(content())) return;
  // The result is kept instead of returning at once, so errors in the opening section show
  // together with those of the shared fields.
  bool ok = checkFields({quantity_, reorderLevel_});
  const bool inForce = openingSectionInForce();
  // One snapshot serves both the check and the parameters, so what is sent is what was checked.
  const OpeningValueInput opening{openingUnit_->text(), openingTotal_->text(), zeroConfirm_->isChecked()};
  const QString openingError = inForce ? checkOpeningValue(opening) : QString();
  // Both fields carry the same message, since the rule concerns the pair. When the section is not
  // in force the message is empty, which clears an error left from an earlier attempt.
  openingUnit_->setErrorText(openingError);
  openingTotal_->setErrorText(openingError);
  ok = ok && openingError.isEmpty();
  if (!ok) return;

  setSaving(true);
  // The form is already locked here, so this early exit has to unlock it.
  if (!actorId_) {
    showFailureMessage(this, QStringLiteral("يجب تسجيل الدخول أولاً"));
    setSaving(false);
    return;
  }
  AddProductParams params;
  params.name = name_->text().trimmed();
  // Dereferencing is valid only because checkFields returned true, which requires a chosen
  // category; the two prices below depend on it in the same way.
  params.categoryId = *chosenCategoryId();
  params.barcode = barcodeValue();
  params.costPrice = *moneyPiastresOf(cost_->text());
  params.price = *moneyPiastresOf(price_->text());
  params.initialQuantity = decimalOf(quantity_->text());
  params.reorderLevel = decimalOf(reorderLevel_->text());
  params.unit = unit_->currentText();
  params.description = descriptionValue();
  // Left unset when the field is blank, so a product without a picture carries no empty reference.
  if (!imageValue().isEmpty()) params.imageUrl = imageValue();
  params.actorId = *actorId_;
  // Hidden fields keep their text. If the user enters an opening cost and then changes the
  // quantity so that the section no longer applies, that leftover cost is not sent.
  if (inForce) {
    params.openingUnitCostPiastres = moneyPiastresOf(opening.unitCostText);
    params.openingTotalValuePiastres = moneyPiastresOf(opening.totalValueText);
    params.openingZeroCostConfirmed = opening.zeroCostConfirmed;
  }
  awaitSave(addProduct_->call(params), QStringLiteral("فشل إضافة المنتج: "));
}

// ---- Edit ----

EditProductDialog::EditProductDialog(QString productId, std::optional<QString> actorId,
                                     std::shared_ptr<GetProducts> getProducts,
                                     std::shared_ptr<GetCategories> getCategories,
                                     std::shared_ptr<UpdateProduct> updateProduct, QWidget* parent)
    : ProductFormDialog(QStringLiteral("تعديل منتج"), QStringLiteral("حفظ"), AppIcons::check, parent),
      productId_(std::move(productId)),
      actorId_(std::move(actorId)),
      getProducts_(std::move(getProducts)),
      getCategories_(std::move(getCategories)),
      updateProduct_(std::move(updateProduct)) {
  setObjectName(QStringLiteral("edit-product-dialog"));

  auto* stock = new QWidget;
  auto* stockLayout = new QHBoxLayout(stock);
  stockLayout->setContentsMargins(0, 0, 0, 0);
  stockLayout->setSpacing(8);
  stockLayout->addWidget(new AppIconView(AppIcons::inventory2, 20, AppColors::textSecondary));
  auto* stockText = new QWidget;
  auto* stockTextLayout = new QVBoxLayout(stockText);
  stockTextLayout->setContentsMargins(0, 0, 0, 0);
  stockTextLayout->setSpacing(2);
  // Empty until fill() writes the quantity and unit. It is plain text, not an input, and
  // UpdateProductParams gets no quantity from this dialog.
  quantityLine_ = new AppText({}, AppTextStyles::bodyStrong());
  quantityLine_->setObjectName(QStringLiteral("product-current-quantity"));
  stockTextLayout->addWidget(quantityLine_);
  stockTextLayout->addWidget(
      new AppText(QStringLiteral("الكمية الحالية - استخدم جرد المخزون لتعديلها"), AppTextStyles::captionMuted()));
  stockLayout->addWidget(stockText, 1);
  auto* info = new AppIconView(kInfoOutline, 18, AppColors::textSecondary);
  info->setToolTip(QStringLiteral("استخدم جرد المخزون لتعديل الكمية"));
  stockLayout->addWidget(info, 0, Qt::AlignTop);
  auto* stockPanel = new CompactCard(stock);
  stockPanel->setObjectName(QStringLiteral("product-current-quantity-panel"));

  active_ = new AppSwitch;
  active_->setObjectName(QStringLiteral("product-active-switch"));
  active_->setAccessibleName(QStringLiteral("نشط"));
  auto* activeBox = new QWidget;
  auto* activeLayout = new QHBoxLayout(activeBox);
  activeLayout->setContentsMargins(0, 0, 0, 0);
  activeLayout->setSpacing(16);
  auto* activeTexts = new QWidget;
  auto* activeTextsLayout = new QVBoxLayout(activeTexts);
  activeTextsLayout->setContentsMargins(0, 0, 0, 0);
  activeTextsLayout->setSpacing(2);
  activeTextsLayout->addWidget(new AppText(QStringLiteral("نشط"), AppTextStyles::body()));
  activeTextsLayout->addWidget(new AppText(QStringLiteral("المنتج متاح للبيع"), AppTextStyles::captionMuted()));
  activeLayout->addWidget(activeTexts);
  activeLayout->addWidget(active_, 0, Qt::AlignVCenter);
  activeLayout->addStretch(1);

  QVBoxLayout* form = formLayout();
  form->addWidget(new ProductFieldRow(name_, labelledControl(QStringLiteral("الفئة *"), category_, &categoryError_)));
  form->addWidget(new ProductFieldRow(barcode_, labelledControl(QStringLiteral("الوحدة *"), unit_)));
  form->addWidget(new ProductFieldRow(cost_, price_));
  form->addWidget(new ProductFieldRow(reorderLevel_, stockPanel));
  form->addWidget(imageRow());
  form->addWidget(descriptionRow());
  form->addWidget(activeBox);
  form->addStretch(1);

  // The action buttons are not shown yet, unlike in the add dialog, because there is nothing to
  // save until fill() has run.
  showForm(false);
  load();
}

// Loads in two steps, products and then categories, and fills the form only when both have
// succeeded. Any failure on the way goes to handleLoadError, which closes the dialog, so a partly
// loaded product is never editable.
void EditProductDialog::load() {
  QPointer<EditProductDialog> self(this);
  getProducts_->call(NoParams{}).then(continuationContext(this), [self](Future<std::vector<Product>> products) {
    if (!self) return;
    try {
      const Result<std::vector<Product>> listed = products.result();
      if (listed.isFailure()) return self->handleLoadError(listed.failure().message());
      std::optional<Product> found;
      // The whole product list is searched for the id; a product marked deleted counts as not
      // found.
      for (const Product& p : listed.value()) {
        if (p.id == self->productId_ && !p.isDeleted) found = p;
      }
      // Deleted meanwhile, on another screen or another machine.
      if (!found) return self->handleLoadError(QStringLiteral("المنتج غير موجود"));
      // The product is captured by value because the list it came from is gone when this
      // continuation runs. The continuation also needs its own null check and try block: the
      // dialog may close between the two loads, and the outer catch has finished by then.
      self->getCategories_->call(NoParams{}).then(continuationContext(self), [self, product = *found](Future<std::vector<Category>> done) {
        if (!self) return;
        try {
          const Result<std::vector<Category>> categories = done.result();
          if (categories.isFailure()) return self->handleLoadError(categories.failure().message());
          self->fill(product, categories.value());
        } catch (...) {
          self->handleLoadError(errorText(std::current_exception()));
        }
      });
    } catch (...) {
      self->handleLoadError(errorText(std::current_exception()));
    }
  });
}

// Closes with false, the same result as cancelling, because nothing was changed.
void EditProductDialog::handleLoadError(const QString& message) {
  showFailureMessage(messageAnchor(), QStringLiteral("خطأ: ") + message);
  closeWith(false);
}

// Keeps the loaded product as well as showing it, since submit() compares against its unit and
// image and takes the id from it.
void EditProductDialog::fill(const Product& product, const std::vector<Category>& categories) {
  product_ = product;
  fillCategories(categories);
  // findData gives -1 for a category that is no longer listed, which leaves the box without a
  // choice, and checkFields then asks for one.
  category_->setCurrentIndex(category_->findData(product.categoryId));
  name_->setText(product.name);
  barcode_->setText(product.barcode.value_or(QString()));
  // The stored price is a count of piastres, shown as money text that submit() parses back into
  // piastres.
  cost_->setText(Money::fromPiastres(product.costPrice).format());
  price_->setText(Money::fromPiastres(product.price).format());
  reorderLevel_->setText(decimalFieldText(product.reorderLevel));
  image_->setText(product.imageUrl.value_or(QString()));
  description_->setPlainText(product.description.value_or(QString()));
  // A unit of none of the five shows no choice and is kept unless one is picked; a stored word
  // such as "piece" shows as its choice.
  unit_->setCurrentIndex(unitChoices().indexOf(productUnitLabel(product.unit)));
  active_->setChecked(product.isActive);
  quantityLine_->setText(formatNumber(product.quantity) + QLatin1Char(' ') + productUnitLabel(product.unit));
  // Until this is cleared submit() returns at once, so it comes only after every field holds the
  // product's values.
  loading_ = false;
  showActions();
  showForm(true);
}

void EditProductDialog::setInputsEnabled(bool enabled) {
  ProductFormDialog::setInputsEnabled(enabled);
  active_->setEnabled(enabled);
}

void EditProductDialog::submit() {
  // The product_ check guards the dereferences below; it is set only by fill().
  if (loading_ || isSaving() || !product_ || holdsRefusedEntry(content())) return;
  if (!checkFields({reorderLevel_})) return;
  setSaving(true);
  UpdateProductParams params;
  params.productId = product_->id;
  params.actorId = actorId_.value_or(QStringLiteral("system"));
  params.name = name_->text().trimmed();
  params.categoryId = chosenCategoryId();
  params.barcode = barcodeValue();
  params.costPrice = *moneyPiastresOf(cost_->text());
  params.price = *moneyPiastresOf(price_->text());
  params.reorderLevel = decimalOf(reorderLevel_->text());
  // The stored unit stays as stored unless another one is picked.
  const bool unitKept = unit_->currentIndex() < 0 || unit_->currentText() == productUnitLabel(product_->unit);
  // Comparing by label avoids rewriting data nobody touched: a stored "piece" shows as its Arabic
  // label, and if that choice is left alone "piece" is sent back, not the label. An index of -1,
  // for a unit outside the list, also keeps the stored word.
  params.unit = unitKept ? product_->unit : unit_->currentText();
  params.description = descriptionValue();
  // An emptied field removes the picture; a product that had none keeps none.
  if (!imageValue().isEmpty() || product_->imageUrl) params.imageUrl = imageValue();
  // Read straight from the switch, which needs no check because both of its states are valid.
  params.isActive = active_->isChecked();
  awaitSave(updateProduct_->call(params), QStringLiteral("فشل تحديث المنتج: "));
}

}  // namespace orvanta
