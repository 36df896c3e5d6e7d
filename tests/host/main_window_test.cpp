/*
 * Checks how the main window gets its first size and place: 1280 by 800 where it fits, less where
 * it doesn't, centred in the free area.
 */
#include "main_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

namespace orvanta {
namespace {

TEST(MainWindowGeometry, PreferredSizeBoundedByTheFreeAreaAndCentred) {
  struct Row {
    QRect available;
    QRect expected;
  };
  // In the first row x is (1920 - 1280) / 2 = 320 and y is (1080 - 800) / 2 = 140.
  const Row rows[] = {
      {QRect(0, 0, 1920, 1080), QRect(320, 140, 1280, 800)},
      {QRect(0, 0, 1366, 768), QRect(43, 0, 1280, 768)},  // 768 high: the height gives way
      {QRect(0, 27, 1024, 741), QRect(0, 27, 1024, 741)},  // a top panel takes 27
      {QRect(1920, 0, 800, 600), QRect(1920, 0, 800, 600)},  // a second screen to the right
  };
  for (const Row& row : rows) {
    EXPECT_EQ(MainWindow::fittedGeometry(row.available), row.expected) << row.available.width() << "x"
                                                                        << row.available.height();
  }
}

TEST(MainWindowGeometry, TheWindowFitsTheScreenItOpensOn) {
  MainWindow window;
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(window.width(), available.width());
  // Room is kept for the frame, which the window's own height leaves out.
  EXPECT_LE(window.height(), available.height() - MainWindow::kFrameAllowance);
  EXPECT_TRUE(available.contains(window.geometry()));
}

}  // namespace
}  // namespace orvanta
