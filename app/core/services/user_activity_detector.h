#pragma once

#include <QObject>

class QEvent;

namespace orvanta {

class AutoLogoutService;

// Watches the whole application for activity and drives an AutoLogoutService: starts it when
// created, restarts its countdown on activity and when the application comes back to the
// foreground, and stops it when destroyed. Events pass on untouched to the controls underneath.
//
// Activity: a pointer pressed, dragged with a button held, or released; touch; gestures; and key
// presses. Keys count because a cashier scanning barcodes (scanners type as keyboards) and typing
// at the counter mid-sale is busy, not away. Mouse movement with no button held and wheel turns
// do not count.
class UserActivityDetector : public QObject {
  Q_OBJECT

 public:
  // Installs itself on the running QGuiApplication.
  explicit UserActivityDetector(AutoLogoutService& service, QObject* parent = nullptr);
  ~UserActivityDetector() override;

  static bool isActivity(const QEvent& event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  AutoLogoutService& service_;
};

}  // namespace orvanta
