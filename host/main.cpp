/*
 * Starts the desktop program: the window is built, the platform channels and test hooks are
 * attached to it, and only then does startup run and the event loop begin.
 */
#include "core/platform/platform_channels.h"
#include "core/utils/fonts_directory.h"
#include "main/orvanta_application.h"
#include "main/startup.h"
#include "main_window.h"
#include "plugins/register_platform_plugins.h"
#include "test_hooks.h"

int main(int argc, char** argv) {
  orvanta::startReadingFontConfiguration();
  orvanta::OrvantaApplication app(argc, argv);

  orvanta::MainWindow window;
  orvanta::registerPlatformPlugins(orvanta::PlatformChannels::instance(), &window);
  const orvanta::ScreenObserver observer = orvanta::installTestHooks(window);

  // The first argument is the program itself, so startup gets only what follows it.
  QStringList arguments = QCoreApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  orvanta::startOrvanta(window, arguments, observer);
  return QCoreApplication::exec();
}
