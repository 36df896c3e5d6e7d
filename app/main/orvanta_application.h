#pragma once

#include <QApplication>

namespace orvanta {

// The user-interface runtime of the process. Every error the toolkit reports (a critical or
// fatal message, or an exception escaping an event handler) is logged at error level with the
// prefix "Framework error: "; the handler shows nothing and changes no state.
class OrvantaApplication : public QApplication {
  Q_OBJECT

 public:
  OrvantaApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // Routes the toolkit's critical and fatal messages into the log. Idempotent.
  static void installGlobalErrorHandler();
  // Loads Qt's Arabic translations (qtbase) into `app`; false when they are not installed.
  static bool installQtArabic(QCoreApplication& app);
};

}  // namespace orvanta
