/*
 * Keeps one scale object as a named child of the root widget and refreshes its stored size from
 * the root's resize events; lookups climb from any widget towards the root until they meet that
 * child.
 */
#include "core/widgets/screen_scale.h"

#include <QEvent>
#include <QWidget>

namespace orvanta {

namespace {
const char* const kName = "screen-scale";
}

ScreenScale::ScreenScale(QWidget* root) : QObject(root), root_(root), size_(root->size()) {
  setObjectName(QString::fromLatin1(kName));
  root->installEventFilter(this);
}

ScreenScale* ScreenScale::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* scale = w->findChild<ScreenScale*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly)) return scale;
  }
  return nullptr;
}

bool ScreenScale::eventFilter(QObject* watched, QEvent* event) {
  // size_ is updated before changed() goes out, so slots read the new factors.
  if (watched == root_ && event->type() == QEvent::Resize && root_->size() != size_) {
    size_ = root_->size();
    emit changed();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace orvanta
