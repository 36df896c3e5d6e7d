/*
 * Checks where a message bar appears, how long it lives and how it treats the mouse. A bar is
 * requested for some widget inside a window or dialog and attaches itself to that surroundings,
 * not to the widget. A new message replaces the one before it, and a bar deletes itself when its
 * time is up, so the first test follows the bars through QPointer. The dialog tests open a real
 * modal dialog and let events run before positions are compared.
 */
#include "core/theme/app_colors.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/message_bar.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

namespace orvanta {
namespace {

using testing::saveScreenshot;
using testing::showAndSettle;

TEST(MessageBar, ShowsOneMessageAtATimeInTheKindsColourAndLeavesAfterItsTime) {
  QWidget window;
  window.setLayoutDirection(Qt::RightToLeft);
  // A plain widget is enough here: it only tells the bar which window to appear in.
  auto* button = new QWidget(&window);
  showAndSettle(&window, {1366, 768});

  // QPointer turns null when the bar is deleted, which is how the test sees that it has gone. A
  // raw pointer would be left dangling.
  QPointer<MessageBar> first = MessageBar::show(button, QStringLiteral("تم الحفظ"), MessageKind::success);
  EXPECT_EQ(first->backgroundColor(), AppColors::success);
  QPointer<MessageBar> second = showFailureMessage(button, QStringLiteral("فشل حفظ المورد: الاسم مستخدم بالفعل"));
  QCoreApplication::processEvents();
  // processEvents() does not carry out deleteLater() requests, so they are delivered by hand.
  // Without this line the replaced bar could still exist at the next check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  ASSERT_FALSE(second.isNull());
  EXPECT_EQ(MessageBar::current(button), second.data());
  EXPECT_EQ(second->backgroundColor(), AppColors::danger);
  EXPECT_EQ(second->objectName(), QStringLiteral("message-bar"));

  // Centred at the bottom, inside the window, and tall enough for its text.
  const QRect box = second->geometry();
  EXPECT_TRUE(window.rect().contains(box));
  // One unit of tolerance covers integer rounding. A bar 400 wide starting at 483 ends at 882 and
  // has its centre at 682, while half of 1366 is 683.
  EXPECT_NEAR(box.center().x(), window.width() / 2, 1);
  auto* text = second->findChild<AppText*>(QStringLiteral("message-bar-text"));
  ASSERT_NE(text, nullptr);
  // The label wraps, so the height it needs depends on its width. Less than heightForWidth() would
  // cut off the last line.
  EXPECT_GE(text->height(), text->heightForWidth(text->width()));
  saveScreenshot(&window, QStringLiteral("message_bar_failure"), {1366, 768});

  // qWaitFor keeps the event loop running, which the bar needs in order to time out, and returns
  // as soon as the pointer is null. The extra 2000 ms absorb a slow machine.
  EXPECT_TRUE(QTest::qWaitFor([&] { return second.isNull(); }, MessageBar::kDurationMs + 2000));
}

TEST(MessageBar, InADialogItStandsAboveTheActionButtons) {
  QWidget window;
  window.setLayoutDirection(Qt::RightToLeft);
  showAndSettle(&window, {1366, 768});
  // Declared after the window it is a child of, the dialog is destroyed first. In the other order
  // the window would try to delete an object living on the stack.
  AppDialog dialog(QStringLiteral("إضافة موظف جديد"), new AppText(QStringLiteral("محتوى")), AppDialogSize::sm, &window);
  auto* save = new AppButton(QStringLiteral("إضافة"), ButtonKind::filled);
  dialog.setActions({save, new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined)});
  dialog.openModal(true, [](auto) {});
  // openModal returns at once, so the events are run here to lay the dialog out before the
  // button's position is read.
  QCoreApplication::processEvents();
  MessageBar* bar = showFailureMessage(save, QStringLiteral("فشل إنشاء المستخدم: اسم المستخدم موجود بالفعل"));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->parentWidget(), &dialog);
  // The bar is a child of the dialog, so its geometry is in dialog coordinates. The button may sit
  // deeper, and its corner is mapped to the dialog before the two are compared.
  const QRect button(save->mapTo(&dialog, QPoint(0, 0)), save->size());
  EXPECT_FALSE(bar->geometry().intersects(button));
  EXPECT_GE(bar->geometry().top(), 0);
  saveScreenshot(&dialog, QStringLiteral("message_bar_in_dialog"), dialog.size());
  dialog.dismiss();
}

// A failure shown while the cashier corrects the form: the bar stands over the dialog's lowest
// field, and a click there still reaches the field, which takes the focus and the typing.
TEST(MessageBar, AClickWhereTheBarStandsReachesTheFieldUnderIt) {
  QWidget window;
  window.setLayoutDirection(Qt::RightToLeft);
  showAndSettle(&window, {1366, 768});
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  auto* quantity = new AppTextField(QStringLiteral("count-quantity"), QStringLiteral("الكمية المعدودة"));
  auto* reason = new AppTextField(QStringLiteral("count-reason"), QStringLiteral("السبب"));
  column->addWidget(quantity);
  column->addWidget(reason);
  AppDialog dialog(QStringLiteral("جرد المخزون"), content, AppDialogSize::sm, &window);
  auto* save = new AppButton(QStringLiteral("حفظ"), ButtonKind::filled);
  dialog.setActions({save});
  dialog.openModal(true, [](auto) {});
  QCoreApplication::processEvents();
  MessageBar* bar = showFailureMessage(save, QStringLiteral("فشل حفظ الجرد: الكمية المعدودة يجب أن تكون رقماً صحيحاً موجباً أو صفراً، والسبب مطلوب عند وجود فرق في الكمية"));
  ASSERT_NE(bar, nullptr);
  // Field and bar can have different parents, so both are mapped to the window that contains them
  // before they are intersected.
  QWidget* top = bar->window();
  QLineEdit* edit = reason->lineEdit();
  const QRect field(edit->mapTo(top, QPoint(0, 0)), edit->size());
  const QRect covered = field.intersected(QRect(bar->mapTo(top, QPoint(0, 0)), bar->size()));
  ASSERT_FALSE(covered.isEmpty()) << "the bar should stand over the lowest field for this check";
  saveScreenshot(&dialog, QStringLiteral("message_bar_over_field"), dialog.size());

  // The click goes to the native window, so Qt picks the receiving widget from the position. Sent
  // directly to the line edit it would never meet the bar, and the test would prove nothing.
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, covered.center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
  testing::typeText(edit, QStringLiteral("تالف"));
  EXPECT_EQ(edit->text(), QStringLiteral("تالف"));
  // The bar is still there after the click and the typing, so letting a click through does not
  // dismiss the message.
  EXPECT_NE(MessageBar::current(save), nullptr);
  dialog.dismiss();
}

}  // namespace
}  // namespace orvanta
