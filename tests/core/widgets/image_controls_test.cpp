/*
 * Checks how image widgets choose between a picture and a placeholder, and that the barcode
 * scanner entry point returns no code. Real PNG files are written to a temporary directory, then
 * loaded by plain path or through a managed reference, which the widgets resolve with a store
 * supplied by a static provider.
 */
#include "core/media/managed_media_store.h"
#include "core/widgets/barcode_camera_scanner.h"
#include "core/widgets/local_or_network_image.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QTemporaryDir>

namespace orvanta {
namespace {

QString writePng(const QString& path, QColor color) {
  QImage image(200, 100, QImage::Format_ARGB32);
  image.fill(color);
  image.save(path, "PNG");
  return path;
}

TEST(LocalOrNetworkImage, PlaceholderForBlankMissingOrDeleted) {
  QTemporaryDir data;
  const ManagedMediaStore store([&] { return data.path(); });
  // The provider hands out a pointer to this test's local store, so it must be cleared before the
  // test ends.
  LocalOrNetworkImage::setStoreProvider([&] { return &store; });
  const QString picture = writePng(data.filePath("pick.png"), Qt::darkGreen);
  const QString reference = *store.importImage(ManagedMediaKind::productImage, picture);

  LocalOrNetworkImage managed(reference);
  EXPECT_FALSE(managed.showsPlaceholder());
  LocalOrNetworkImage plain(picture);
  EXPECT_FALSE(plain.showsPlaceholder());
  // Neither path here names a file that was written; the blank string holds only spaces, so an
  // emptiness check without trimming would miss it.
  for (const std::optional<QString>& source :
       {std::optional<QString>(), std::optional<QString>(QStringLiteral("   ")),
        std::optional<QString>(data.filePath("missing.png")), std::optional<QString>(data.filePath("pick.gif"))}) {
    LocalOrNetworkImage image(source);
    EXPECT_TRUE(image.showsPlaceholder()) << source.value_or("<none>").toStdString();
  }
  // The reference string stays the same while its file goes, so a fresh widget has to notice the
  // loss when it loads.
  QFile::remove(*store.resolveManagedReference(reference));
  LocalOrNetworkImage deleted(reference);
  EXPECT_TRUE(deleted.showsPlaceholder());
  LocalOrNetworkImage::setStoreProvider({});
}

TEST(ProductThumbnail, DecodesAtItsShownSizeAndShowsTheBagWithoutAPicture) {
  QTemporaryDir data;
  const QString picture = writePng(data.filePath("big.png"), Qt::darkBlue);
  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  auto* with = new ProductThumbnail(QStringLiteral("عصير برتقال"), picture, 48, &row);
  auto* without = new ProductThumbnail(QStringLiteral("شيبسي"), std::nullopt, 48, &row);
  layout->addWidget(with);
  layout->addWidget(without);
  layout->addStretch(1);
  testing::saveScreenshot(&row, QStringLiteral("product_thumbnails"), QSize(200, 70));
  EXPECT_EQ(with->accessibleName(), QStringLiteral("عصير برتقال"));
  // The 200x100 source scales to 96x48; fitting its width to 48 instead would give a height of 24.
  EXPECT_EQ(with->image()->image().height(), 48);  // shorter side at the decode size
  EXPECT_TRUE(without->image()->showsPlaceholder());
}

TEST(BarcodeCameraScanner, CompletesAtOnceWithNoCode) {
  // No event loop runs here, so the future must already be finished on return; result() would
  // block otherwise.
  auto future = showBarcodeCameraScanner(nullptr);
  EXPECT_TRUE(future.isFinished());
  EXPECT_EQ(future.result(), std::nullopt);
}

}  // namespace
}  // namespace orvanta
