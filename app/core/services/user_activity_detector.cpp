/*
 * Ties an auto-logout countdown to an application-wide event filter. Events pass through
 * eventFilter, isActivity decides whether one counts, and a match restarts the countdown, as does
 * the application becoming active. The constructor starts the service and the destructor stops it,
 * so the service, held by reference, must outlive this object.
 */
#include "core/services/user_activity_detector.h"

#include "core/services/auto_logout_service.h"

#include <QGuiApplication>
#include <QMouseEvent>

namespace orvanta {

UserActivityDetector::UserActivityDetector(AutoLogoutService& service, QObject* parent)
    : QObject(parent), service_(service) {
  // Null without a QGuiApplication; the countdown then starts, but nothing here restarts it.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    app->installEventFilter(this);
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state == Qt::ApplicationActive) service_.resetTimer();
    });
  }
  service_.start();
}

UserActivityDetector::~UserActivityDetector() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  service_.stop();
}

bool UserActivityDetector::isActivity(const QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Gesture:
    case QEvent::NativeGesture:
    case QEvent::KeyPress:
      return true;
    case QEvent::MouseMove:
      // A move counts as a drag only while a button is down.
      return static_cast<const QMouseEvent&>(event).buttons() != Qt::NoButton;
    default:
      return false;
  }
}

bool UserActivityDetector::eventFilter(QObject* watched, QEvent* event) {
  // One input event reaches the window, the widget and its parents; restarting the countdown for
  // each copy is harmless.
  if (isActivity(*event)) service_.resetTimer();
  return QObject::eventFilter(watched, event);
}

}  // namespace orvanta
