#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QTest>
#include <QWidget>

#include <memory>

namespace orvanta::testing {

// True when no widget under `root` still waits for its show. A widget put into a shown one
// (a redraw's new rows, a page swapped in) appears, laid out, only once its queued show has run.
inline bool isSettled(const QWidget* root) {
  for (const QWidget* w : root->findChildren<QWidget*>()) {
    const QWidget* parent = w->parentWidget();
    if (w->isWindow() || parent == nullptr || !parent->isVisible()) continue;
    if (w->isHidden() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide)) return false;
  }
  return true;
}

// Spins the event loop until `done()` holds, what was queued on this thread before the call has
// run (a focus given "soon", a deferred refresh) and what is drawn under `root` is on screen; the
// widgets the redraws replaced are gone by then.
template <class Done>
[[nodiscard]] bool waitUntilDrawn(const QWidget* root, Done done, int timeoutMs = 10000) {
  auto queuedRan = std::make_shared<bool>(false);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [queuedRan] { *queuedRan = true; }, Qt::QueuedConnection);
  const bool drawn = QTest::qWaitFor([&] { return *queuedRan && done() && isSettled(root); }, timeoutMs);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return drawn;
}

[[nodiscard]] inline bool waitUntilDrawn(const QWidget* root, int timeoutMs = 10000) {
  return waitUntilDrawn(root, [] { return true; }, timeoutMs);
}

}  // namespace orvanta::testing
