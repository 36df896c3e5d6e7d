#pragma once

#include <QWidget>

namespace orvanta {

// The router's page for a location that matches no route or a routing failure; shown outside
// the shells, with no action of its own.
class ErrorScreen : public QWidget {
  Q_OBJECT

 public:
  explicit ErrorScreen(const QString& error, QWidget* parent = nullptr);
};

}  // namespace orvanta
