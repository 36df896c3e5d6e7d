/*
 * Covers the store that copies a chosen picture into the data folder under the SHA-256 of its
 * bytes and returns a relative reference, media/<folder of the kind>/<digest>.<extension>. An
 * import either passes the source through unchanged, refuses it with a ValidationException, or
 * stores it and returns the reference, which resolveManagedReference turns back into a full path.
 * Naming by content makes identical pictures share one file. The tests list the data folder
 * afterwards to show that neither refusals nor races leave anything extra behind.
 */
#include "core/error/exceptions.h"
#include "core/media/managed_media_store.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <thread>

namespace orvanta {
namespace {

// As long as a SHA-256 digest in hex. No file of this name is created, as the tests using it care
// about the form of the reference only.
const QString kHex64 = QString(64, QLatin1Char('a'));

// Encodes a real PNG, because the store refuses files it cannot decode. Another colour or side
// length gives other bytes and so another digest.
QByteArray pngBytes(QColor color = Qt::red, int side = 8) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Works out the expected file name independently of the store. toHex gives lower-case digits, the
// only case a reference accepts.
QString sha256Hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// GoogleTest builds a new fixture for each test, so both folders start empty, and QTemporaryDir
// deletes them at the end.
class ManagedMediaStoreTest : public ::testing::Test {
 protected:
  QTemporaryDir data_;
  QTemporaryDir picked_;
  // Declared after the folders, so it is destroyed before them; the callback reads data_ through
  // this.
  ManagedMediaStore store_{[this] { return data_.path(); }};

  // Returns the full path of the written file. The QFile closes when the function returns, so the
  // bytes are flushed before the store reads them. A subfolder in the name has to exist already.
  QString writePicked(const QString& name, const QByteArray& bytes) {
    const QString path = picked_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  // Turns the outcome of an import into a text that can be compared: the refusal message, or
  // "<accepted>" if nothing was thrown. Exceptions of other types are not caught and fail the
  // test.
  QString refusal(ManagedMediaKind kind, const QString& source) {
    try {
      (void)store_.importImage(kind, source);
    } catch (const ValidationException& e) {
      EXPECT_EQ(e.code(), QStringLiteral("VALIDATION_ERROR"));
      return e.message();
    }
    return QStringLiteral("<accepted>");
  }

  // Hidden files are included so that a leftover temporary with a leading dot would show up. Paths
  // are relative to the folder, so they compare directly with references.
  QStringList filesUnder(const QString& folder) const {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    return files;
  }
};

TEST(ManagedReference, OnlyTheExactPatternIsAReference) {
  struct Case {
    QString text;
    bool managed;
  };
  // Some wrong texts are close to passing. In the first traversal case "../../" has 6 characters
  // and is followed by 58 digits, 64 in all, so a check of length alone would let it through. The
  // trailing newline matters because $ in a regular expression can also match just before a final
  // newline.
  const std::vector<Case> cases{
      {"media/product_images/" + kHex64 + ".png", true},
      {"media/resource_images/" + kHex64 + ".webp", true},
      {"media/product_images/" + kHex64 + ".jpeg", true},
      {"media/product_images/" + kHex64.toUpper() + ".png", false},      // upper-case hex
      {"media/product_images/" + kHex64.left(63) + ".png", false},       // 63 digits
      {"media/product_images/" + kHex64 + "a.png", false},               // 65 digits
      {"media/product_images/" + kHex64 + ".PNG", false},                // upper-case extension
      {"media/product_images/" + kHex64 + ".gif", false},
      {"media/other_images/" + kHex64 + ".png", false},
      {"/media/product_images/" + kHex64 + ".png", false},               // absolute
      {"media/product_images/../../" + kHex64.left(58) + ".png", false},  // traversal
      {"media/product_images/../resource_images/" + kHex64 + ".png", false},
      {"media/product_images/" + kHex64 + ".png\n", false},              // trailing newline
      {" media/product_images/" + kHex64 + ".png", false},
      {"media/product_images/" + kHex64 + ".png/../../x", false},
      {"media\\product_images\\" + kHex64 + ".png", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ManagedMediaStore::isManagedReference(c.text), c.managed) << c.text.toStdString();
  }
  // This stricter check also ties the folder to the kind, so a valid resource reference is no
  // product reference.
  EXPECT_TRUE(ManagedMediaStore::isManagedReferenceOf(ManagedMediaKind::resourceImage,
                                                      "media/resource_images/" + kHex64 + ".jpg"));
  EXPECT_FALSE(ManagedMediaStore::isManagedReferenceOf(ManagedMediaKind::productImage,
                                                       "media/resource_images/" + kHex64 + ".jpg"));
}

TEST_F(ManagedMediaStoreTest, ResolvesOnlyManagedReferencesInsideTheImageFolders) {
  const QString reference = "media/product_images/" + kHex64 + ".png";
  // Resolving joins the data folder and the reference without needing the file: nothing has been
  // stored at this point.
  EXPECT_EQ(store_.resolveManagedReference(reference),
            std::optional<QString>(QDir(data_.path()).filePath(reference)));
  // Everything else gives nullopt, including a text that starts with a valid reference and then
  // climbs out of the folder.
  for (const QString& text : {QStringLiteral("/etc/passwd"), QStringLiteral("photo.png"),
                              QStringLiteral("media/product_images/../../../etc/passwd"),
                              QString("media/product_images/" + kHex64 + ".png/../../../x")}) {
    EXPECT_EQ(store_.resolveManagedReference(text), std::nullopt) << text.toStdString();
  }
}

TEST_F(ManagedMediaStoreTest, ImportsAPictureUnderItsDigestAndSharesIdenticalBytes) {
  const QByteArray bytes = pngBytes();
  // The upper-case extension shows that the stored name gets a lower-case one.
  const QString first = writePicked(QStringLiteral("Photo.PNG"), bytes);
  const auto reference = store_.importImage(ManagedMediaKind::productImage, first);
  ASSERT_TRUE(reference.has_value());
  EXPECT_EQ(*reference, "media/product_images/" + sha256Hex(bytes) + ".png");
  EXPECT_TRUE(ManagedMediaStore::isManagedReference(*reference));
  const QString stored = *store_.resolveManagedReference(*reference);
  QFile file(stored);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), bytes);
  file.close();
  // Taken before the second import, so that a rewrite of the stored file would show as a changed
  // time.
  const auto modified = QFileInfo(stored).lastModified();

  // The same bytes from elsewhere: the same reference, nothing rewritten, no temporary left.
  QDir(picked_.path()).mkdir(QStringLiteral("other"));
  const QString second = writePicked(QStringLiteral("other/copy.png"), bytes);
  // A file URL is accepted like a plain path and leads to the same reference.
  EXPECT_EQ(store_.importImage(ManagedMediaKind::productImage, QUrl::fromLocalFile(second).toString()), reference);
  EXPECT_EQ(QFileInfo(stored).lastModified(), modified);
  EXPECT_EQ(filesUnder(data_.path()), QStringList{*reference});
}

// The extension comes from the file name, not from the decoded format, and .jpeg is not shortened
// to .jpg.
TEST_F(ManagedMediaStoreTest, KeepsTheExtensionAsTypedInLowerCase) {
  const QByteArray bytes = pngBytes(Qt::blue);  // a PNG named .JPEG still decodes
  const auto reference = store_.importImage(ManagedMediaKind::resourceImage, writePicked("pic.JPEG", bytes));
  EXPECT_EQ(*reference, "media/resource_images/" + sha256Hex(bytes) + ".jpeg");
}

TEST_F(ManagedMediaStoreTest, SourcesThatAreNotCopied) {
  const QString product = "media/product_images/" + kHex64 + ".png";
  const QString resource = "media/resource_images/" + kHex64 + ".png";
  // No source and an empty source stay distinct: nullopt returns nullopt, while an empty string
  // returns an optional holding an empty string.
  EXPECT_EQ(store_.importImage(ManagedMediaKind::productImage, std::nullopt), std::nullopt);
  EXPECT_EQ(store_.importImage(ManagedMediaKind::productImage, QString()), std::optional<QString>(QString()));
  EXPECT_EQ(store_.importImage(ManagedMediaKind::productImage, product), std::optional<QString>(product));
  // A product may keep a web address as it is; for a resource the same kind of text is refused.
  EXPECT_EQ(store_.importImage(ManagedMediaKind::productImage, QStringLiteral("https://example.invalid/a.png")),
            std::optional<QString>(QStringLiteral("https://example.invalid/a.png")));
  EXPECT_TRUE(filesUnder(data_.path()).isEmpty());
  (void)resource;
}

TEST_F(ManagedMediaStoreTest, RefusalsCarryTheirMessages) {
  const QString productRef = QStringLiteral("مرجع صورة المنتج غير صالح");
  const QString resourceRef = QStringLiteral("مرجع صورة الجهاز غير صالح");
  const QString format = QStringLiteral("صيغة الصورة غير مدعومة. اختر PNG أو JPG أو JPEG أو WEBP");
  const QString notImage = QStringLiteral("الملف المحدد ليس صورة صالحة");
  const QString io = QStringLiteral("تعذر قراءة أو حفظ الصورة");
  struct Case {
    const char* name;
    ManagedMediaKind kind;
    QString source;
    QString message;
  };
  // The cases fail at different stages. A text starting with media/ that is no valid reference of
  // the requested kind is refused as a bad reference, not tried as a file path. pic.gif holds
  // proper PNG bytes, so its name alone causes the refusal, whereas x.png passes by name and fails
  // on decoding.
  const std::vector<Case> cases{
      {"resource reference as product", ManagedMediaKind::productImage, "media/resource_images/" + kHex64 + ".png", productRef},
      {"web address for a resource", ManagedMediaKind::resourceImage, "http://example.invalid/a.png", resourceRef},
      {"upper-case hex is a broken media text", ManagedMediaKind::productImage,
       "media/product_images/" + kHex64.toUpper() + ".png", productRef},
      {"traversal through media/", ManagedMediaKind::productImage, "media/product_images/../../secret.png", productRef},
      {"gif", ManagedMediaKind::productImage, writePicked("pic.gif", pngBytes()), format},
      {"no extension", ManagedMediaKind::productImage, writePicked("pic", pngBytes()), format},
      {"text named png", ManagedMediaKind::productImage, writePicked("x.png", "not a picture"), notImage},
      {"missing file", ManagedMediaKind::productImage, picked_.filePath("missing.png"), io},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.kind, c.source), c.message) << c.name;
  EXPECT_TRUE(filesUnder(data_.path()).isEmpty());
}

TEST_F(ManagedMediaStoreTest, SizeLimitIsFiveMebibytesInclusive) {
  // A valid PNG padded after its end chunk: decoders stop at IEND.
  const QByteArray png = pngBytes();
  // Fills up to the limit exactly, 5 * 1024 * 1024 = 5,242,880 bytes. The zeros change the digest
  // but not the picture.
  QByteArray exact = png + QByteArray(ManagedMediaStore::kMaxImageBytes - png.size(), '\0');
  ASSERT_EQ(exact.size(), 5'242'880);
  EXPECT_TRUE(store_.importImage(ManagedMediaKind::productImage, writePicked("exact.png", exact)).has_value());
  // One byte more, 5,242,881, is already refused.
  EXPECT_EQ(refusal(ManagedMediaKind::productImage, writePicked("big.png", exact + '\0')),
            QStringLiteral("حجم الصورة يجب ألا يتجاوز 5 ميجابايت"));
}

TEST_F(ManagedMediaStoreTest, UnavailableDataFolderIsReported) {
  // Construction stands outside the try block, so the store must not let the callback's error
  // escape at this point.
  ManagedMediaStore broken([]() -> QString { throw std::runtime_error("no folder"); });
  try {
    (void)broken.importImage(ManagedMediaKind::productImage, writePicked("a.png", pngBytes()));
    FAIL() << "accepted";
  } catch (const ValidationException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("تعذر الوصول إلى مجلد الصور"));
  }
  // Resolving reports the same trouble as nullopt instead of throwing.
  EXPECT_EQ(broken.resolveManagedReference("media/product_images/" + kHex64 + ".png"), std::nullopt);
}

TEST_F(ManagedMediaStoreTest, AnUnwritableFolderFailsWithoutLeavingFiles) {
  const QString folder = QDir(data_.path()).filePath(QStringLiteral("media/product_images"));
  ASSERT_TRUE(QDir().mkpath(folder));
  // Without write permission the folder can still be entered and listed, but no file can be
  // created in it.
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
  // An account such as root can write regardless, and then the import would succeed and the check
  // below would mean nothing.
  if (QFileInfo(folder).isWritable()) GTEST_SKIP() << "running with rights that ignore permissions";
  EXPECT_EQ(refusal(ManagedMediaKind::productImage, writePicked("a.png", pngBytes())),
            QStringLiteral("تعذر قراءة أو حفظ الصورة"));
  // Gives write permission back, which deleting any leftover in the folder would need.
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_TRUE(filesUnder(data_.path()).isEmpty());
}

TEST(WriteFileNoReplace, NeverOverwritesAndLeavesNoTemporary) {
  QTemporaryDir dir;
  // The folder sub does not exist yet, so the function has to create the parent folder itself.
  const QString target = dir.filePath(QStringLiteral("sub/file.bin"));
  writeFileNoReplace(target, "first");
  writeFileNoReplace(target, "second");  // exists: untouched
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("first"));
  // The hidden filter would reveal a temporary left by either call, including the second one that
  // wrote nothing to the target.
  EXPECT_EQ(QDir(dir.filePath("sub")).entryList(QDir::Files | QDir::Hidden), QStringList{"file.bin"});
}

TEST_F(ManagedMediaStoreTest, ConcurrentImportsOfOnePicturePublishOneFile) {
  const QString source = writePicked(QStringLiteral("same.png"), pngBytes(Qt::green, 64));
  std::vector<QFuture<std::optional<QString>>> futures;
  // All eight imports are started before any is waited for, so they can overlap and compete for
  // the same target name.
  for (int i = 0; i < 8; ++i) futures.push_back(store_.importProductImage(source));
  std::optional<QString> reference;
  for (auto& future : futures) {
    const auto result = future.result();
    // The first result becomes the yardstick. Every import has to return that reference, whether
    // it published the file or found it already there.
    if (!reference) reference = result;
    EXPECT_EQ(result, reference);
  }
  EXPECT_EQ(filesUnder(data_.path()), QStringList{*reference});
}

TEST_F(ManagedMediaStoreTest, AsynchronousImportCarriesTheFailure) {
  // The call itself returns normally even for a refused source. The error appears only at
  // result(), and with its own type, so callers have to handle it there.
  auto future = store_.importResourceImage(QStringLiteral("https://example.invalid/a.png"));
  EXPECT_THROW((void)future.result(), ValidationException);
}

}  // namespace
}  // namespace orvanta
