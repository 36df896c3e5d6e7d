#pragma once

#include "core/services/running_sessions_source.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace orvanta {

// The running sessions, then (once they arrived) the resources' names, for a state holder that
// offers billing to a session. `onLoaded` gets both lists; `onError` the failure's text with its
// prefix ("فشل تحميل الجلسات النشطة: ", "فشل تحميل أسماء الأجهزة: ", or "حدث خطأ: " for an
// exception). Neither runs once `owner` is gone or `isClosed` answers true.
struct SessionOptionsLoad {
  std::function<bool()> isClosed;
  std::function<void(const QString&)> onError;
  std::function<void(std::vector<RunningSession>, std::vector<ResourceName>)> onLoaded;
};

QFuture<void> loadSessionOptions(QObject* owner, const std::shared_ptr<RunningSessionsSource>& source,
                                 SessionOptionsLoad load);

}  // namespace orvanta
