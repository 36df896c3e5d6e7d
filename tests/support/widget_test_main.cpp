#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <QApplication>

// Widget tests run in a QApplication on the offscreen platform, with the application's theme,
// fonts and Arabic locale in force, as the root application sets them.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  orvanta::installArabicLocale();
  orvanta::AppTheme::install(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
