#pragma once

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvanta {

class LocalOrNetworkImage;

// Opens the desktop's open-file dialog for one picture of a product or a resource (jpg, jpeg,
// png, webp) through the file-selection channel. Finishes with the chosen path, trimmed, or
// none when the user cancels or the path is blank; with the channel's exception when the dialog
// cannot be opened. The file is neither read nor copied here: the write that stores the
// reference imports it.
[[nodiscard]] QFuture<std::optional<QString>> pickProductImagePath();

// Where a product picture is picked from. The desktop has one source: its files.
enum class ProductImageSource { gallery };

// Picks a picture from `source`; for the files, pickProductImagePath().
[[nodiscard]] QFuture<std::optional<QString>> pickProductImage(ProductImageSource source);

// The pick of a product form: none at once when `context` is no longer shown; otherwise the
// picked path, or none. A dialog that cannot be opened shows "تعذر فتح اختيار الصور" over
// `context` (while it is still there) and gives none: the future never fails.
[[nodiscard]] QFuture<std::optional<QString>> showProductImagePicker(QWidget* context);

// The 72-point square picture tile of the product and resource forms: the referenced picture
// cropped to fill it, or an add-photo placeholder when there is none or it cannot be shown; a
// dark band along its bottom carries a folder icon. A click runs the action while enabled.
class ProductImagePickerPreview : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSize = 72;

  ProductImagePickerPreview(const QString& imageReference, std::function<void()> onTap, bool enabled = true,
                            QWidget* parent = nullptr);

  void setImageReference(const QString& imageReference);
  [[nodiscard]] QString imageReference() const { return reference_; }
  [[nodiscard]] bool showsPlaceholder() const;
  [[nodiscard]] LocalOrNetworkImage* image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void tap();

  QString reference_;
  std::function<void()> onTap_;
  LocalOrNetworkImage* image_;
};

}  // namespace orvanta
