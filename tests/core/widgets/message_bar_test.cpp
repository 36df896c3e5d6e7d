#include "core/theme/app_colors.h"
#include "core/widgets/app_text.h"
#include "core/widgets/message_bar.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

namespace orvanta {
namespace {

using testing::saveScreenshot;
using testing::showAndSettle;

TEST(MessageBar, ShowsOneMessageAtATimeInTheKindsColourAndLeavesAfterItsTime) {
  QWidget window;
  window.setLayoutDirection(Qt::RightToLeft);
  auto* button = new QWidget(&window);
  showAndSettle(&window, {1366, 768});

  QPointer<MessageBar> first = MessageBar::show(button, QStringLiteral("تم الحفظ"), MessageKind::success);
  EXPECT_EQ(first->backgroundColor(), AppColors::success);
  QPointer<MessageBar> second = showFailureMessage(button, QStringLiteral("فشل حفظ المورد: الاسم مستخدم بالفعل"));
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  ASSERT_FALSE(second.isNull());
  EXPECT_EQ(MessageBar::current(button), second.data());
  EXPECT_EQ(second->backgroundColor(), AppColors::danger);
  EXPECT_EQ(second->objectName(), QStringLiteral("message-bar"));

  // Centred at the bottom, inside the window, and tall enough for its text.
  const QRect box = second->geometry();
  EXPECT_TRUE(window.rect().contains(box));
  EXPECT_NEAR(box.center().x(), window.width() / 2, 1);
  auto* text = second->findChild<AppText*>(QStringLiteral("message-bar-text"));
  ASSERT_NE(text, nullptr);
  EXPECT_GE(text->height(), text->heightForWidth(text->width()));
  saveScreenshot(&window, QStringLiteral("message_bar_failure"), {1366, 768});

  EXPECT_TRUE(QTest::qWaitFor([&] { return second.isNull(); }, MessageBar::kDurationMs + 2000));
}

}  // namespace
}  // namespace orvanta
