/*
 * Supplies the support contact details and the download address, and builds the support mail link
 * from them.
 */
#include "core/edition/app_constants.h"

namespace orvanta {

QString AppConstants::supportMailbox() { return QStringLiteral("support@orvanta.app"); }

QString AppConstants::downloadPageUrl() { return QStringLiteral("https://orvanta.app/download"); }

QString AppConstants::supportMailSubject() { return QStringLiteral("طلب دعم فني — Orvanta"); }

QUrl AppConstants::supportMailUri() {
  // The subject holds Arabic text and spaces; percent-encoding leaves only ASCII, so reading the
  // bytes as Latin-1 loses nothing.
  const QByteArray subject = QUrl::toPercentEncoding(supportMailSubject());
  return QUrl(QStringLiteral("mailto:") + supportMailbox() + QStringLiteral("?subject=") +
                  QString::fromLatin1(subject),
              QUrl::StrictMode);
}

}  // namespace orvanta
