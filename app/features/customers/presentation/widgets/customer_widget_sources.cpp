/*
 * Keeps one shared set of factories, created empty on the first call.
 */
#include "features/customers/presentation/widgets/customer_widget_sources.h"

namespace orvanta {

CustomerWidgetSources& customerWidgetSources() {
  static CustomerWidgetSources sources;
  return sources;
}

}  // namespace orvanta
