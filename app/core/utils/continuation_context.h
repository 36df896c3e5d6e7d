#pragma once

class QObject;

namespace orvanta {

// The context to give `future.then(context, f)` and `.onFailed(context, f)` in place of an
// object that may be destroyed before its future finishes.
//
// Qt runs such a continuation through its context, and asserts that the context still exists
// when the future finishes (a release build then drops the continuation and leaves its future
// unfinished for ever). The context returned here lives as long as the process, on `owner`'s
// thread, so the continuation always runs there; the continuation itself checks a QPointer to
// `owner` and does nothing once it is gone:
//
//   future.then(continuationContext(this), [this, alive = QPointer<QObject>(this)](T value) {
//     if (!alive) return;
//     ...
//   });
[[nodiscard]] QObject* continuationContext(QObject* owner);

}  // namespace orvanta
