#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace orvanta {
namespace {

struct ConfirmCase {
  const char* name;
  std::function<void(AppConfirmDialog&, QWidget& window)> act;
  bool expected;
};

TEST(AppConfirmDialog, OnlyAnExplicitConfirmationGivesTrue) {
  const std::vector<ConfirmCase> cases{
      {"confirm", [](AppConfirmDialog& d, QWidget&) {
         QTest::mouseClick(d.findChild<AppButton*>(QStringLiteral("app-confirm-confirm")), Qt::LeftButton);
       }, true},
      {"cancel", [](AppConfirmDialog& d, QWidget&) {
         QTest::mouseClick(d.findChild<AppButton*>(QStringLiteral("app-confirm-cancel")), Qt::LeftButton);
       }, false},
      {"close button", [](AppConfirmDialog& d, QWidget&) { QTest::mouseClick(d.closeButton(), Qt::LeftButton); }, false},
      {"escape", [](AppConfirmDialog& d, QWidget&) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
      {"click outside", [](AppConfirmDialog&, QWidget& window) { QTest::mouseClick(&window, Qt::LeftButton); }, false},
  };
  for (const ConfirmCase& c : cases) {
    QWidget window;
    window.resize(900, 600);
    window.show();
    AppConfirmDialog dialog(QStringLiteral("حذف المنتج"), QStringLiteral("هل تريد حذف المنتج؟"), QStringLiteral("حذف"),
                            QStringLiteral("إلغاء"), true, &window);
    std::optional<std::optional<QVariant>> closed;
    dialog.openModal(true, [&](std::optional<QVariant> v) { closed = v; });
    c.act(dialog, window);
    QApplication::processEvents();
    ASSERT_TRUE(closed.has_value()) << c.name;
    EXPECT_EQ(dialog.confirmed(), c.expected) << c.name;
  }
}

TEST(AppDialog, AClickOutsideIsHeldBackWhenTheBarrierIsNotDismissible) {
  QWidget window;
  window.resize(900, 600);
  auto* behind = new AppButton(QStringLiteral("خلف"), ButtonKind::filled, &window);
  int behindClicks = 0;
  behind->setOnPressed([&] { ++behindClicks; });
  window.show();
  AppDialog dialog(QStringLiteral("نافذة"), new AppText(QStringLiteral("محتوى")), AppDialogSize::md, &window);
  bool closed = false;
  dialog.openModal(false, [&](auto) { closed = true; });
  QTest::mouseClick(behind, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(closed);
  EXPECT_EQ(behindClicks, 0);
  dialog.dismiss();
  EXPECT_TRUE(closed);
  QTest::mouseClick(behind, Qt::LeftButton);  // the barrier is gone with the dialog
  EXPECT_EQ(behindClicks, 1);
}

TEST(AppDialog, AnOpenDialogDestroyedWithoutClosingLiftsItsBarrier) {
  QWidget window;
  window.resize(900, 600);
  auto* behind = new AppButton(QStringLiteral("خلف"), ButtonKind::filled, &window);
  int behindClicks = 0;
  behind->setOnPressed([&] { ++behindClicks; });
  window.show();
  auto* dialog = new AppDialog(QStringLiteral("نافذة"), new AppText(QStringLiteral("محتوى")), AppDialogSize::md, &window);
  dialog->openModal(false);
  delete dialog;
  QTest::mouseClick(behind, Qt::LeftButton);  // reaches the window, and nothing touches the gone dialog
  QApplication::processEvents();
  EXPECT_EQ(behindClicks, 1);
}

TEST(AppDialog, ALargeDialogKeepsItsMarginsInANarrowWindow) {
  QWidget window;
  window.resize(700, 500);
  window.show();
  AppDialog dialog(QStringLiteral("تقرير"), new AppText(QStringLiteral("محتوى")), AppDialogSize::lg, &window);
  dialog.placeOver(&window);
  EXPECT_EQ(dialog.width(), 700 - 48);
  window.resize(1200, 800);
  dialog.placeOver(&window);
  EXPECT_EQ(dialog.width(), 760);
}

TEST(AppDialog, ActionButtonsKeepClearOfTheDialogEdges) {
  for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
    QWidget window;
    window.setLayoutDirection(direction);
    window.resize(1000, 700);
    window.show();
    AppDialog dialog(QStringLiteral("نافذة"), new AppText(QStringLiteral("محتوى")), AppDialogSize::md, &window);
    auto* save = new AppButton(QStringLiteral("حفظ"), ButtonKind::filled);
    auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
    dialog.setActions({save, cancel});
    dialog.openModal(true, [](auto) {});
    QApplication::processEvents();
    for (AppButton* button : {save, cancel}) {
      const QRect inDialog(button->mapTo(&dialog, QPoint(0, 0)), button->size());
      EXPECT_GE(inDialog.left(), 20) << direction;
      EXPECT_LE(inDialog.right(), dialog.width() - 20) << direction;
      EXPECT_LE(inDialog.bottom(), dialog.height() - 12) << direction;
    }
    const bool saveFirstFromRight = save->mapTo(&dialog, QPoint(0, 0)).x() > cancel->mapTo(&dialog, QPoint(0, 0)).x();
    EXPECT_EQ(saveFirstFromRight, direction == Qt::RightToLeft);
    dialog.dismiss();
  }
}

TEST(AppDialog, ShowAppConfirmDialogWaitsForTheAnswer) {
  QWidget window;
  window.resize(900, 600);
  window.show();
  QTimer::singleShot(0, [&] {
    auto* dialog = window.findChild<AppConfirmDialog*>();
    ASSERT_NE(dialog, nullptr);
    orvanta::testing::saveScreenshot(dialog, QStringLiteral("confirm_dialog"), dialog->size());
    QTest::mouseClick(dialog->findChild<AppButton*>(QStringLiteral("app-confirm-confirm")), Qt::LeftButton);
  });
  EXPECT_TRUE(showAppConfirmDialog(&window, QStringLiteral("إنهاء الجلسة"), QStringLiteral("سيتم إنهاء الجلسة وحساب الفاتورة."),
                                   QStringLiteral("إنهاء"), true));
}

}  // namespace
}  // namespace orvanta
