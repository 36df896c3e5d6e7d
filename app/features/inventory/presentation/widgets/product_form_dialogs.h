#pragma once

#include "core/theme/app_icons.h"
#include "core/widgets/app_dialog.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"

#include <QStringList>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QVBoxLayout;

namespace orvanta {

class AppButton;
class AppIconButton;
class AppSwitch;
class AppText;
class AppTextField;
class ProductImagePickerPreview;

// What the add and edit product dialogs share: the catalogue fields with their checks, the
// image row and its picker, and the saving state. The checks run when the primary button is
// pressed; while saving, nothing can be changed and nothing closes the dialog.
class ProductFormDialog : public AppDialog {
  Q_OBJECT

 public:
  static const QStringList& unitChoices();  // "قطعة", "علبة", "كيلو", "لتر", "متر"

  [[nodiscard]] bool isSaving() const { return saving_; }
  [[nodiscard]] bool isPickingImage() const { return picking_; }
  [[nodiscard]] QString categoryError() const;
  [[nodiscard]] AppButton* primaryButton() const { return primary_; }
  // Runs the pick of the image tile and the folder button.
  void pickImage();
  // What the primary button runs.
  virtual void submit() = 0;

 protected:
  ProductFormDialog(const QString& title, const QString& primaryLabel, AppIcon primaryIcon, QWidget* parent);

  // Checks the shared fields and `count` (the reorder level, or also the quantity) and shows
  // each field's first failing rule; true when all pass.
  bool checkFields(const QList<AppTextField*>& counts);
  void setSaving(bool saving);
  virtual void setInputsEnabled(bool enabled);
  void fillCategories(const std::vector<Category>& categories);
  [[nodiscard]] std::optional<QString> chosenCategoryId() const;
  [[nodiscard]] std::optional<QString> barcodeValue() const;
  [[nodiscard]] std::optional<QString> descriptionValue() const;
  [[nodiscard]] QString imageValue() const;
  [[nodiscard]] QWidget* imageRow();
  [[nodiscard]] QWidget* descriptionRow();
  // Waits for the write: closes with true on success; otherwise shows `failurePrefix` and the
  // failure's message (or "حدث خطأ: " and an error's text) and keeps every input.
  void awaitSave(Future<Product> save, const QString& failurePrefix);
  // The anchor of a message that outlives the dialog.
  [[nodiscard]] QWidget* messageAnchor();
  // The form page and the loading page shown in its place.
  void showForm(bool shown);
  // Puts the primary and cancel buttons in the dialog's action row.
  void showActions();
  [[nodiscard]] QVBoxLayout* formLayout() const { return formLayout_; }

  AppTextField* name_;
  QComboBox* category_;
  AppText* categoryError_ = nullptr;
  AppTextField* barcode_;
  QComboBox* unit_;
  AppTextField* cost_;
  AppTextField* price_;
  AppTextField* reorderLevel_;
  AppTextField* image_;
  ProductImagePickerPreview* preview_ = nullptr;
  AppIconButton* folder_ = nullptr;
  QPlainTextEdit* description_;
  AppButton* primary_;
  AppButton* cancel_;

 private:
  QString primaryLabel_;
  QWidget* loadingPage_;
  QWidget* formPage_;
  QVBoxLayout* formLayout_;
  bool saving_ = false;
  bool picking_ = false;
};

// "إضافة منتج جديد": a new product and, for a positive quantity when opening valuation is in
// force, the value of that first stock. Closes with true when the product was added.
class AddProductDialog : public ProductFormDialog {
  Q_OBJECT

 public:
  AddProductDialog(std::optional<QString> actorId, std::shared_ptr<GetCategories> getCategories,
                   std::shared_ptr<AddProduct> addProduct, bool openingValuationEnabled, QWidget* parent = nullptr);

  [[nodiscard]] bool isLoadingCategories() const { return loadingCategories_; }
  [[nodiscard]] bool openingSectionInForce() const;
  void submit() override;

 private:
  void loadCategories();
  void onOpeningInputsChanged();
  void setInputsEnabled(bool enabled) override;

  std::optional<QString> actorId_;
  std::shared_ptr<GetCategories> getCategories_;
  std::shared_ptr<AddProduct> addProduct_;
  bool openingValuationEnabled_;
  bool loadingCategories_ = true;
  AppTextField* quantity_;
  QWidget* openingRow_;
  AppTextField* openingUnit_;
  AppTextField* openingTotal_;
  QCheckBox* zeroConfirm_;
};

// "تعديل منتج": the catalogue fields of one product; the quantity is shown, never changed
// (stock counts and opening stock change it). Closes with true when the product was saved, and
// with false, after "خطأ: " and the reason, when it cannot be loaded.
class EditProductDialog : public ProductFormDialog {
  Q_OBJECT

 public:
  EditProductDialog(QString productId, std::optional<QString> actorId, std::shared_ptr<GetProducts> getProducts,
                    std::shared_ptr<GetCategories> getCategories, std::shared_ptr<UpdateProduct> updateProduct,
                    QWidget* parent = nullptr);

  [[nodiscard]] bool isLoading() const { return loading_; }
  [[nodiscard]] const std::optional<Product>& product() const { return product_; }
  void submit() override;

 private:
  void load();
  void fill(const Product& product, const std::vector<Category>& categories);
  void handleLoadError(const QString& message);
  void setInputsEnabled(bool enabled) override;

  QString productId_;
  std::optional<QString> actorId_;
  std::shared_ptr<GetProducts> getProducts_;
  std::shared_ptr<GetCategories> getCategories_;
  std::shared_ptr<UpdateProduct> updateProduct_;
  bool loading_ = true;
  std::optional<Product> product_;
  AppText* quantityLine_;
  AppSwitch* active_;
};

}  // namespace orvanta
