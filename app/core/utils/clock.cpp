/*
 * Answers each call with a fresh reading from Qt.
 */
#include "core/utils/clock.h"

namespace orvanta {

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

}  // namespace orvanta
