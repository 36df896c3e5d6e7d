#include "core/utils/fonts_directory.h"

namespace orvanta {

QString fontsDirectory() {
  const QByteArray fromEnv = qgetenv("ORVANTA_FONTS_DIR");
  if (!fromEnv.isEmpty()) return QString::fromLocal8Bit(fromEnv);
#ifdef ORVANTA_FONTS_DIR
  return QStringLiteral(ORVANTA_FONTS_DIR);
#else
  return {};
#endif
}

}  // namespace orvanta
