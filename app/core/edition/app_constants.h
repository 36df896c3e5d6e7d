#pragma once

#include <QString>
#include <QUrl>

namespace orvanta {

// The maker's contact points, fixed at build time.
struct AppConstants {
  static QString supportMailbox();
  static QString downloadPageUrl();
  // The fixed Arabic subject of a support mail.
  static QString supportMailSubject();
  // mailto:<mailbox>?subject=<subject as UTF-8 percent-escapes>
  static QUrl supportMailUri();
};

}  // namespace orvanta
