#include "main/orvanta_application.h"

#include "core/utils/logger.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <atomic>

namespace orvanta {

namespace {

const QString kPrefix = QStringLiteral("Framework error: ");

QtMessageHandler& previousHandler() {
  static QtMessageHandler handler = nullptr;
  return handler;
}

void frameworkMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // The log itself writes through Qt's messages under its own categories ("orvanta.…"); pass those on.
  const bool ours = context.category != nullptr && qstrncmp(context.category, "orvanta.", 8) == 0;
  if (!ours && (type == QtCriticalMsg || type == QtFatalMsg)) {
    Logger::error(kPrefix + message, message);
    if (type != QtFatalMsg) return;
  }
  if (QtMessageHandler previous = previousHandler()) {
    previous(type, context, message);
  }
}

}  // namespace

OrvantaApplication::OrvantaApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Orvanta"));
  setOrganizationName(QStringLiteral("Orvanta"));
  setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
  installQtArabic(*this);
}

bool OrvantaApplication::installQtArabic(QCoreApplication& app) {
  // Qt's own windows (file dialogs, the context menus of text fields) speak Arabic too. Without
  // the translations installed they stay English; nothing else depends on them.
  auto* translator = new QTranslator(&app);
  if (!translator->load(QLocale(QLocale::Arabic), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

bool OrvantaApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    Logger::error(kPrefix + QString::fromUtf8(e.what()), QString::fromUtf8(e.what()));
  } catch (...) {
    Logger::error(kPrefix + QStringLiteral("unknown exception"));
  }
  return false;
}

void OrvantaApplication::installGlobalErrorHandler() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  previousHandler() = qInstallMessageHandler(frameworkMessage);
}

}  // namespace orvanta
