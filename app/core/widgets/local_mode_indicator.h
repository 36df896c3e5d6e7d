#pragma once

#include <QWidget>

namespace orvanta {

// "محلي" with a computer icon: the data lives on this device (English: "Local").
class LocalModeIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit LocalModeIndicator(QWidget* parent = nullptr);
  [[nodiscard]] QString text() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void render();
  class AppText* label_;
};

}  // namespace orvanta
