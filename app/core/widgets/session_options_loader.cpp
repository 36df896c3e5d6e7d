/*
 * Runs two asynchronous loads in sequence for an owner object and reports through the caller's
 * callbacks. The second load starts only after the first succeeds, and each stage checks that the
 * owner still wants the answer.
 */
#include "core/widgets/session_options_loader.h"

#include "core/utils/continuation_context.h"

#include <QPointer>

namespace orvanta {

QFuture<void> loadSessionOptions(QObject* owner, const std::shared_ptr<RunningSessionsSource>& source,
                                 SessionOptionsLoad load) {
  QPointer<QObject> alive(owner);
  auto live = [alive, isClosed = load.isClosed] { return alive && !(isClosed && isClosed()); };
  return source->activeSessions()
      .then(continuationContext(owner),
            [owner, source, live, load](Result<std::vector<RunningSession>> running) -> QFuture<void> {
              // Checked again after each wait, since the owner may have gone or closed meanwhile;
              // the chain then finishes without a callback.
              if (!live()) return QtFuture::makeReadyFuture();
              if (running.isFailure()) {
                load.onError(QStringLiteral("فشل تحميل الجلسات النشطة: ") + running.failure().message());
                return QtFuture::makeReadyFuture();
              }
              return source->resourceNames().then(
                  continuationContext(owner),
                  [live, load, list = std::move(running).value()](Result<std::vector<ResourceName>> names) {
                    if (!live()) return;
                    if (names.isFailure()) {
                      load.onError(QStringLiteral("فشل تحميل أسماء الأجهزة: ") + names.failure().message());
                      return;
                    }
                    load.onLoaded(list, std::move(names).value());
                  });
            })
      .unwrap()
      .onFailed(continuationContext(owner), [live, load](const std::exception& e) {
        // Sitting after unwrap(), this handler receives exceptions from both stages, including one
        // thrown inside onLoaded.
        if (live()) load.onError(QStringLiteral("حدث خطأ: ") + QString::fromUtf8(e.what()));
      });
}

}  // namespace orvanta
