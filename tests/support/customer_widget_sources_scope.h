#pragma once

#include "features/customers/presentation/screens/customer_profile_dialog.h"
#include "features/customers/presentation/widgets/customer_widget_sources.h"

#include <map>
#include <utility>

namespace orvanta::testing {

// What the customers' registrations fill beside the registry, which RegistryScope does not
// restore: the sources of the customers' widgets and the parts of the customer profile. The scope
// takes both when it is made and puts them back when it ends. The widget test main holds one
// around every test, so nothing a test filled (through a registration or by hand) reaches the
// next test.
class CustomerWidgetSourcesScope {
 public:
  CustomerWidgetSourcesScope()
      : sources_(customerWidgetSources()), extensions_(CustomerProfileExtensions::factories()) {}
  CustomerWidgetSourcesScope(const CustomerWidgetSourcesScope&) = delete;
  CustomerWidgetSourcesScope& operator=(const CustomerWidgetSourcesScope&) = delete;

  ~CustomerWidgetSourcesScope() {
    customerWidgetSources() = std::move(sources_);
    CustomerProfileExtensions::clear();
    for (auto& [slot, factory] : extensions_) CustomerProfileExtensions::registerExtension(slot, std::move(factory));
  }

 private:
  CustomerWidgetSources sources_;
  std::map<CustomerProfileExtensionSlot, CustomerProfileExtensionFactory> extensions_;
};

}  // namespace orvanta::testing
