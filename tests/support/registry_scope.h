#pragma once

#include "core/di/service_registry.h"

#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvanta::testing {

// The one way a test changes the process registry: the scope takes a snapshot when it is made,
// the test registers what it needs and replaces registrations with its own doubles, and the
// destructor puts the snapshot back, releasing whatever the test registered or built.
//
// Replacing a type that was never registered is a mistake in the test (std::logic_error), as
// registering a type twice is anywhere.
class RegistryScope {
 public:
  enum class Start { asItIs, empty };

  explicit RegistryScope(Start start = Start::asItIs, ServiceRegistry& registry = ServiceRegistry::instance())
      : registry_(registry), entries_(registry.entries_), order_(registry.order_) {
    if (start == Start::empty) {
      std::unordered_map<std::type_index, ServiceRegistry::Entry> released = std::move(registry_.entries_);
      registry_.entries_.clear();
      registry_.order_.clear();
    }
  }
  RegistryScope(const RegistryScope&) = delete;
  RegistryScope& operator=(const RegistryScope&) = delete;

  ~RegistryScope() {
    std::unordered_map<std::type_index, ServiceRegistry::Entry> released = std::move(registry_.entries_);
    registry_.entries_ = std::move(entries_);
    registry_.order_ = std::move(order_);
  }

  [[nodiscard]] ServiceRegistry& registry() { return registry_; }
  ServiceRegistry* operator->() { return &registry_; }

  // The registration of T becomes this single instance; its place in the order is kept.
  template <class T>
  void replace(std::shared_ptr<T> object) {
    if (!object) throw std::logic_error("replace<" + ServiceRegistry::typeName<T>() + "> with no object");
    swapIn<T>(ServiceRegistry::Entry{ServiceRegistry::Lifetime::single, {}, std::move(object)});
  }

  template <class T, class Step>
  void replaceLazySingleton(Step step) {
    swapIn<T>(
        ServiceRegistry::Entry{ServiceRegistry::Lifetime::lazy, ServiceRegistry::erase<T>(std::move(step)), {}});
  }

  template <class T, class Step>
  void replaceFactory(Step step) {
    swapIn<T>(
        ServiceRegistry::Entry{ServiceRegistry::Lifetime::factory, ServiceRegistry::erase<T>(std::move(step)), {}});
  }

 private:
  template <class T>
  void swapIn(ServiceRegistry::Entry entry) {
    const auto found = registry_.entries_.find(typeid(T));
    if (found == registry_.entries_.end()) {
      throw std::logic_error("Nothing is registered for " + ServiceRegistry::typeName<T>() + " to replace");
    }
    std::swap(found->second, entry);
  }

  ServiceRegistry& registry_;
  std::unordered_map<std::type_index, ServiceRegistry::Entry> entries_;
  std::vector<std::type_index> order_;
};

}  // namespace orvanta::testing
