/*
 * Stores registrations by type and turns lookups into objects. Adding an entry updates the map and
 * the order list together, so their sizes agree. A lookup returns a kept object, runs a factory
 * step, or builds a lazy object once, and steps may call back into the registry while they run.
 */
#include "core/di/service_registry.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>
#endif

namespace orvanta {

namespace {

std::unique_ptr<ServiceRegistry>& processRegistry() {
  static std::unique_ptr<ServiceRegistry> registry = std::make_unique<ServiceRegistry>();
  return registry;
}

}  // namespace

ServiceRegistry& ServiceRegistry::instance() { return *processRegistry(); }

void ServiceRegistry::resetInstanceForTesting() {
  ServiceRegistry& registry = instance();
  // The objects are released once the registry is empty, so a destructor that looks at the
  // registry finds nothing half-removed.
  std::unordered_map<std::type_index, Entry> released = std::move(registry.entries_);
  // A moved-from map is valid but not guaranteed to be empty, so it is cleared explicitly.
  registry.entries_.clear();
  registry.order_.clear();
  released.clear();
}

std::string ServiceRegistry::readableName(const std::type_info& type) {
#if defined(__GNUC__) || defined(__clang__)
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                    std::free);
  if (status == 0 && demangled) return demangled.get();
#endif
  return type.name();
}

// Factory entries never count, since their results are not stored.
std::size_t ServiceRegistry::createdCount() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const auto& item) { return item.second.object != nullptr; }));
}

void ServiceRegistry::addEntry(std::type_index key, const std::string& name, Entry entry) {
  if (entries_.count(key) != 0) throw std::logic_error("The registry already holds " + name);
  entries_.emplace(key, std::move(entry));
  order_.push_back(key);
}

std::shared_ptr<void> ServiceRegistry::resolve(std::type_index key, const std::string& name) {
  const auto found = entries_.find(key);
  if (found == entries_.end()) throw std::logic_error("Nothing is registered for " + name);
  Entry& entry = found->second;
  switch (entry.lifetime) {
    case Lifetime::single:
      return entry.object;
    case Lifetime::factory:
      // The new object is not kept in the entry; the caller holds it.
      return entry.step(*this);
    case Lifetime::lazy:
      break;
  }
  if (entry.object) return entry.object;
  // Also catches longer loops: if A's step needs B and B's step needs A, the second lookup of A
  // finds it still building and throws instead of recursing without end.
  if (entry.building) throw std::logic_error("The registry step for " + name + " needs itself");
  entry.building = true;
  std::shared_ptr<void> made;
  try {
    made = entry.step(*this);
  } catch (...) {
    // The map may have grown while the step ran; look the entry up again.
    entries_.at(key).building = false;
    throw;
  }
  Entry& settled = entries_.at(key);
  settled.building = false;
  settled.object = std::move(made);
  return settled.object;
}

}  // namespace orvanta
