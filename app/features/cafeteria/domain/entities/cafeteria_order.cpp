/*
 * Writes a one-line text form of an order through the PrintTo hook that GoogleTest looks up,
 * giving the number of lines instead of each line.
 */
#include "features/cafeteria/domain/entities/cafeteria_order.h"

namespace orvanta {

void PrintTo(const CafeteriaOrder& order, std::ostream* os) {
  *os << "CafeteriaOrder{" << order.id.toStdString() << ", " << orderStatusToken(order.status).toStdString()
      << ", total " << order.total << ", " << order.items.size() << " lines"
      << (order.sessionId ? ", session " + order.sessionId->toStdString() : std::string(", walk-in")) << "}";
}

}  // namespace orvanta
