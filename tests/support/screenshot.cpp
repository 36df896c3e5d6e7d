/*
 * Shows widgets, runs the event loop so they are laid out and painted, and saves what they draw as
 * PNG files; it also feeds text to widgets as synthetic key events. Both screenshot functions
 * settle through showAndSettle, the dialog one first for a host window and then for the dialog
 * placed over it. A global test environment, registered during static initialisation, installs the
 * locale and theme before the first test.
 */
#include "support/screenshot.h"
#include "support/dialog_screenshot.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_dialog.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace orvanta::testing {

void showAndSettle(QWidget* widget, QSize size) {
  if (size.isValid()) widget->resize(size);
  else widget->adjustSize();
  widget->show();
  // One pass may not be enough, since handling an event can post further ones.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

QString saveScreenshot(QWidget* widget, const QString& name, QSize size) {
  showAndSettle(widget, size);
  const QString folder = QStringLiteral(ORVANTA_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
  widget->grab().save(path);
  return path;
}

QString saveDialogScreenshot(AppDialog* dialog, const QString& name) {
  QWidget host;
  host.setLayoutDirection(Qt::RightToLeft);
  showAndSettle(&host, QSize(1366, 768));
  dialog->placeOver(&host);
  // Passing the dialog's own size keeps what it has after placeOver; the default, invalid size
  // would lead to adjustSize().
  return saveScreenshot(dialog, name, dialog->size());
}

}  // namespace orvanta::testing

#include <QKeyEvent>

namespace orvanta::testing {

void typeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

}  // namespace orvanta::testing

namespace {

// Puts the application's theme, fonts and Arabic locale in force before the first test, as
// the root application does.
class KitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    orvanta::installArabicLocale();
    orvanta::AppTheme::install(*qApp);
  }
};

// Registration runs before main, but SetUp runs within RUN_ALL_TESTS, so qApp must exist by then.
// Googletest owns and deletes the environment.
[[maybe_unused]] const auto* const kKitEnvironment = ::testing::AddGlobalTestEnvironment(new KitEnvironment);

}  // namespace
