#pragma once

#include <QWidget>

class QVBoxLayout;

namespace orvanta {

// Lays out `page` as a message page outside the shells: the page header with `title`, and under
// it a column centred in the rest of the page, which the caller fills.
QVBoxLayout* centredMessagePage(QWidget* page, const QString& title);

// The router's page for a location that matches no route or a routing failure; shown outside
// the shells, with no action of its own.
class ErrorScreen : public QWidget {
  Q_OBJECT

 public:
  explicit ErrorScreen(const QString& error, QWidget* parent = nullptr);
};

}  // namespace orvanta
