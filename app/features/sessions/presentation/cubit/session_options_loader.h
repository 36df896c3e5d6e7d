#pragma once

#include "features/resources/domain/entities/resource.h"
#include "features/sessions/domain/entities/session.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace orvanta {

class GetActiveSessions;
class GetAllResources;

// The running sessions, then (once they arrived) the resources that name them, for a state
// holder that offers billing to a session. `onLoaded` gets both lists; `onError` the failure's
// text with its prefix ("فشل تحميل الجلسات النشطة: ", "فشل تحميل أسماء الأجهزة: ", or "حدث خطأ: "
// for an exception). Neither runs once `owner` is gone or `isClosed` answers true.
struct SessionOptionsLoad {
  std::function<bool()> isClosed;
  std::function<void(const QString&)> onError;
  std::function<void(std::vector<Session>, std::vector<Resource>)> onLoaded;
};

QFuture<void> loadSessionOptions(QObject* owner, const std::shared_ptr<GetActiveSessions>& sessions,
                                 const std::shared_ptr<GetAllResources>& resources, SessionOptionsLoad load);

}  // namespace orvanta
