#pragma once

#include <QWidget>

#include <functional>

namespace orvanta {

// Where a signed-in user who may open no screen lands; shown outside the shells.
class NoAccessScreen : public QWidget {
  Q_OBJECT

 public:
  explicit NoAccessScreen(std::function<void()> onLogout, QWidget* parent = nullptr);
};

}  // namespace orvanta
