#pragma once

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace orvanta {

enum class ManagedMediaKind { productImage, resourceImage };

// "product_images" / "resource_images".
[[nodiscard]] QString folderOf(ManagedMediaKind kind);
// "media/<folder>/".
[[nodiscard]] QString prefixOf(ManagedMediaKind kind);
// The message with which a reference of this kind is refused.
[[nodiscard]] QString refusalMessageOf(ManagedMediaKind kind);

// Copies picked pictures into the data folder under names derived from their content, and
// recognises and resolves the short references stored for them.
//
// A managed reference is exactly "media/(product_images|resource_images)/<64 lower-case hex>.
// (png|jpg|jpeg|webp)"; nothing else is one, so a reference can never name a file outside the
// two image folders. Files are content-addressed (SHA-256 of their bytes) and never rewritten:
// publishing goes through a temporary file, fsync and a rename that refuses to overwrite.
//
// Failures of an import are ValidationException (code "VALIDATION_ERROR") with the Arabic
// message the caller shows. The store never deletes a managed file.
class ManagedMediaStore {
 public:
  static constexpr qint64 kMaxImageBytes = 5'242'880;

  // `supportDirectory` returns the data folder and may throw; the default is resolveDataFolder().
  explicit ManagedMediaStore(std::function<QString()> supportDirectory = {});

  [[nodiscard]] static bool isManagedReference(const QString& text);
  [[nodiscard]] static bool isManagedReferenceOf(ManagedMediaKind kind, const QString& text);

  // The reference to store for `source` (absent or empty: returned unchanged). Blocking; runs the
  // file work on the calling thread.
  [[nodiscard]] std::optional<QString> importImage(ManagedMediaKind kind, const std::optional<QString>& source) const;
  // The same on a pool thread; the future's result() rethrows the import's exception.
  [[nodiscard]] QFuture<std::optional<QString>> importProductImage(std::optional<QString> source) const;
  [[nodiscard]] QFuture<std::optional<QString>> importResourceImage(std::optional<QString> source) const;

  // The file a managed reference names, or none when `text` is not a managed reference (or the
  // data folder cannot be had).
  [[nodiscard]] std::optional<QString> resolveManagedReference(const QString& text) const;

 private:
  [[nodiscard]] QString supportDirectory() const;
  [[nodiscard]] QString importLocalImage(ManagedMediaKind kind, const QString& path) const;
  std::function<QString()> supportDirectory_;
};

// Writes `bytes` to `target` unless it exists: temporary file beside it (".<uuid>.tmp"), fsync,
// renameat2(RENAME_NOREPLACE), fsync of the folder. Losing a race to an identical publisher is
// success. The temporary file is removed in every case. Throws std::system_error.
void writeFileNoReplace(const QString& target, const QByteArray& bytes);

}  // namespace orvanta
