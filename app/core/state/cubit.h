#pragma once

#include "core/error/exceptions.h"
#include "core/error/result.h"
#include "core/utils/continuation_context.h"

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <utility>

namespace orvanta {

// The signal half of every state holder (moc cannot read templates).
class CubitSignals : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 signals:
  // A new state was published; read it with state().
  void stateChanged();
};

// A state holder: one immutable state value, replaced as a whole by emitState. Equal states are
// not published. User-interface thread only. A closed holder publishes nothing more, and results
// that arrive after it closed or was destroyed change nothing.
template <class State>
class Cubit : public CubitSignals {
 public:
  explicit Cubit(State initial = State(), QObject* parent = nullptr)
      : CubitSignals(parent), state_(std::move(initial)) {}

  [[nodiscard]] const State& state() const { return state_; }
  [[nodiscard]] bool isClosed() const { return closed_; }
  void close() { closed_ = true; }

 protected:
  void emitState(State next) {
    if (closed_ || next == state_) return;
    state_ = std::move(next);
    emit stateChanged();
  }

  // Runs `handler(result)` on this holder's thread once `future` finishes, unless the holder
  // closed or was destroyed meanwhile. A future that failed with an exception arrives as the
  // failure that exception maps to. Answers a future that finishes after the handler ran (or
  // was skipped).
  template <class T, class Handler>
  QFuture<void> watch(QFuture<Result<T>> future, Handler handler) {
    QPointer<CubitSignals> self(this);
    auto deliver = [self, this, handler = std::move(handler)](Result<T> result) mutable {
      if (!self || closed_) return;
      handler(std::move(result));
    };
    return future
        .then(continuationContext(this), [deliver, alive = QPointer<QObject>(this)](QFuture<Result<T>> done) mutable {
        if (!alive) return;
                Result<T> result = [&]() -> Result<T> {
                  try {
                    return done.result();
                  } catch (const std::logic_error&) {
                    throw;
                  } catch (...) {
                    return failureFromException(std::current_exception(), QStringLiteral("خطأ غير متوقع"));
                  }
                }();
                deliver(std::move(result));
              });
  }

 private:
  State state_;
  bool closed_ = false;
};

}  // namespace orvanta
