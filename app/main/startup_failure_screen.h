#pragma once

#include <QWidget>

namespace orvanta {

// The dead end of a start-up gate: a red error icon, the title in bold and the message centred
// below it. No buttons, no navigation, no timer; it stays until the window is closed.
class StartupFailureScreen : public QWidget {
  Q_OBJECT

 public:
  StartupFailureScreen(const QString& title, const QString& message, QWidget* parent = nullptr);
};

}  // namespace orvanta
