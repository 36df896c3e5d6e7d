#include <gtest/gtest.h>

#include <QGuiApplication>

// Data tests whose code draws text (receipt rasters, PDF pages) need fonts and a paint device,
// which only a QGuiApplication gives; they still link app_core alone, without Qt Widgets.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
