/*
 * Checks how a product picture is chosen and previewed. Choosing goes through a file selection
 * channel held by a process-wide registry, which the fixture replaces with a fake whose answer or
 * error each test sets beforehand. One function reports a failing dialog through its future, while
 * the form's variant turns the failure into a message and an empty result. The preview is tested
 * apart from that, with a real picture in a temporary folder.
 */
#include "core/widgets/product_image_picker.h"

#include "core/widgets/local_or_network_image.h"
#include "core/widgets/message_bar.h"
#include "support/fake_platform_channels.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace orvanta {
namespace {

// PlatformChannels is a single shared instance, so the fake installed here would stay in place for
// later tests if TearDown did not reset it.
class PickProductImagePath : public ::testing::Test {
 protected:
  void SetUp() override {
    channel_ = std::make_shared<testing::FakeFileSelectionChannel>();
    PlatformChannels::instance().installForTesting(channel_);
  }
  void TearDown() override { PlatformChannels::instance().resetForTesting(); }

  std::shared_ptr<testing::FakeFileSelectionChannel> channel_;
};

TEST_F(PickProductImagePath, AsksForPicturesAndTrimsTheChosenPath) {
  struct Case {
    std::optional<QString> chosen;
    std::optional<QString> expected;
  };
  // Outer white space is cut, including the line break at the end of the first path. Cancelling,
  // blanks and an empty string all come out as no path, so a caller has one case to handle instead
  // of three.
  const Case cases[] = {
      {QStringLiteral("  /home/cashier/cola.png \n"), QStringLiteral("/home/cashier/cola.png")},
      {QStringLiteral("/srv/صور/ps5.webp"), QStringLiteral("/srv/صور/ps5.webp")},
      {std::nullopt, std::nullopt},             // cancelled
      {QStringLiteral("   "), std::nullopt},   // blank
      {QString(), std::nullopt},
  };
  for (const Case& c : cases) {
    channel_->chosen = c.chosen;
    auto future = pickProductImagePath();
    future.waitForFinished();
    EXPECT_EQ(future.result(), c.expected) << c.chosen.value_or("<none>").toStdString();
  }
  // These values were recorded by the last pick, the one with the empty string, since the same
  // channel serves all cases of the loop.
  EXPECT_EQ(channel_->lastTitle, QStringLiteral("صور المنتجات"));
  EXPECT_EQ(channel_->lastTypeLabel, QStringLiteral("صور المنتجات"));
  EXPECT_EQ(channel_->lastExtensions, (QStringList{"jpg", "jpeg", "png", "webp"}));
}

TEST_F(PickProductImagePath, AFailingDialogFinishesTheFutureWithTheError) {
  channel_->error = QStringLiteral("no portal");
  auto future = pickProductImagePath();
  // The call itself returns normally; the error is stored in the future and thrown again by
  // waitForFinished(). The pick count of 1 shows that the channel was really asked.
  EXPECT_THROW(future.waitForFinished(), std::runtime_error);
  EXPECT_EQ(channel_->picks, 1);
}

TEST_F(PickProductImagePath, TheFormsPickerAsksOnlyWhileShownAndTurnsAFailureIntoItsMessage) {
  QWidget form;
  form.resize(400, 300);
  channel_->chosen = QStringLiteral("/home/cashier/cola.png");
  auto hidden = showProductImagePicker(&form);
  // A hidden form must be answered without asking the channel. Blocking works here because the
  // future needs no event loop to finish.
  hidden.waitForFinished();
  EXPECT_EQ(hidden.result(), std::nullopt);
  EXPECT_EQ(channel_->picks, 0);

  form.show();
  auto picked = showProductImagePicker(&form);
  // This wait keeps the event loop turning, for up to two seconds, where a blocking wait would
  // stop anything posted to this thread.
  ASSERT_TRUE(QTest::qWaitFor([&] { return picked.isFinished(); }, 2000));
  EXPECT_EQ(picked.result(), QStringLiteral("/home/cashier/cola.png"));

  channel_->error = QStringLiteral("no portal");
  auto failed = showProductImagePicker(&form);
  ASSERT_TRUE(QTest::qWaitFor([&] { return failed.isFinished(); }, 2000));
  // A failure gives the same empty result as a cancelled choice, so the message bar on the form is
  // what tells the two apart.
  EXPECT_EQ(failed.result(), std::nullopt);
  ASSERT_NE(MessageBar::current(&form), nullptr);
  EXPECT_EQ(MessageBar::current(&form)->text(), "تعذر فتح اختيار الصور");
}

TEST(PickProductImagePathWithoutChannel, FailsInsteadOfThrowingAtTheCaller) {
  // With no channel registered the error must still arrive through the future, so a caller handles
  // it in the same place as a failing dialog.
  PlatformChannels::instance().resetForTesting();
  auto future = pickProductImagePath();
  EXPECT_THROW(future.waitForFinished(), ChannelNotRegistered);
}

TEST(ProductImagePickerPreview, ShowsThePictureOrThePlaceholderAndTapsOnlyWhenEnabled) {
  QTemporaryDir folder;
  const QString picture = folder.filePath("ps5.png");
  // The picture is 160 by 90, yet the preview showing it must stay 72 by 72: the tile does not
  // take on the size or shape of its picture.
  QImage image(160, 90, QImage::Format_ARGB32);
  image.fill(QColor(0x24, 0x56, 0xC2));
  image.save(picture, "PNG");

  int taps = 0;
  QWidget row;
  row.setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QHBoxLayout(&row);
  auto* empty = new ProductImagePickerPreview(QString(), [&] { ++taps; }, true, &row);
  auto* shown = new ProductImagePickerPreview(picture, [&] { ++taps; }, true, &row);
  // The file is never created, so a path that leads nowhere must give the placeholder just as an
  // empty reference does.
  auto* missing = new ProductImagePickerPreview(folder.filePath("gone.png"), [&] { ++taps; }, false, &row);
  layout->addWidget(empty);
  layout->addWidget(shown);
  layout->addWidget(missing);
  layout->addStretch(1);
  testing::saveScreenshot(&row, QStringLiteral("product_image_picker_preview"), QSize(280, 96));

  EXPECT_TRUE(empty->showsPlaceholder());
  EXPECT_FALSE(shown->showsPlaceholder());
  EXPECT_TRUE(missing->showsPlaceholder());
  EXPECT_EQ(shown->size(), QSize(72, 72));

  // The enabled tile counts one tap even while it shows the placeholder. The disabled one adds
  // nothing, so the total stays at 1.
  QTest::mouseClick(empty, Qt::LeftButton);
  QTest::mouseClick(missing, Qt::LeftButton);  // disabled: nothing runs
  EXPECT_EQ(taps, 1);

  // The tile follows the reference it is given.
  empty->setImageReference(QStringLiteral("  ") + picture);
  // The reference begins with two spaces, so the picture can appear only if they are trimmed
  // before the file is opened.
  EXPECT_FALSE(empty->showsPlaceholder());
  empty->setImageReference(QString());
  EXPECT_TRUE(empty->showsPlaceholder());
}

}  // namespace
}  // namespace orvanta
