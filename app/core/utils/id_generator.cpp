/*
 * Formats Qt's random UUID as 36 characters, hyphens included.
 */
#include "core/utils/id_generator.h"

#include <QUuid>

namespace orvanta {

QString newUuidV4() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace orvanta
