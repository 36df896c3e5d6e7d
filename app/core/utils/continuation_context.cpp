#include "core/utils/continuation_context.h"

#include <QObject>
#include <QThread>

#include <mutex>
#include <unordered_map>

namespace orvanta {

QObject* continuationContext(QObject* owner) {
  static std::mutex mutex;
  // One context per thread, never destroyed: a continuation may arrive at any moment until exit.
  static auto* contexts = new std::unordered_map<QThread*, QObject*>();
  QThread* thread = owner != nullptr ? owner->thread() : QThread::currentThread();
  std::lock_guard lock(mutex);
  QObject*& context = (*contexts)[thread];
  if (context == nullptr) {
    context = new QObject;
    context->moveToThread(thread);
  }
  return context;
}

}  // namespace orvanta
