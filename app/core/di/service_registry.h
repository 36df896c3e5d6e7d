#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace orvanta {

namespace testing {
class RegistryScope;
}

// The process-wide service locator, keyed by type. A registration is one of three lifetimes:
//   single instance        - an object built before it is registered;
//   lazy single instance   - built by its step at the first lookup, then kept;
//   new instance per call  - built by its step at every lookup and owned by the caller.
// Steps take their collaborators by lookups when they run, so objects come into being in the
// order of first use. The registry owns its single instances until the process ends.
//
// User-interface thread only; nothing is locked. Registering a type twice, looking up a type
// that was never registered and a step that asks for its own type are programming errors
// (std::logic_error), never caught.
class ServiceRegistry {
 public:
  ServiceRegistry() = default;
  ServiceRegistry(const ServiceRegistry&) = delete;
  ServiceRegistry& operator=(const ServiceRegistry&) = delete;

  // The registry of the process. Created at first use, never destroyed.
  static ServiceRegistry& instance();
  // Tests start from an empty process registry; the old objects are released. The registry
  // object itself stays, so references to it stay valid.
  static void resetInstanceForTesting();

  template <class T>
  void registerSingleton(std::shared_ptr<T> object) {
    if (!object) throw std::logic_error("registerSingleton<" + typeName<T>() + "> with no object");
    add<T>(Entry{Lifetime::single, {}, std::move(object)});
  }

  template <class T, class Step>
  void registerLazySingleton(Step step) {
    add<T>(Entry{Lifetime::lazy, erase<T>(std::move(step)), {}});
  }

  template <class T, class Step>
  void registerFactory(Step step) {
    add<T>(Entry{Lifetime::factory, erase<T>(std::move(step)), {}});
  }

  // The single instance, or for a factory a new object that belongs to the caller.
  template <class T>
  [[nodiscard]] std::shared_ptr<T> get() {
    return std::static_pointer_cast<T>(resolve(typeid(T), typeName<T>()));
  }

  template <class T>
  [[nodiscard]] bool isRegistered() const {
    return entries_.count(typeid(T)) != 0;
  }

  // True once a single instance of T exists; never creates it.
  template <class T>
  [[nodiscard]] bool isCreated() const {
    const auto found = entries_.find(typeid(T));
    return found != entries_.end() && found->second.object != nullptr;
  }

  // The registered types in registration order, and how many single instances exist now.
  [[nodiscard]] std::size_t registrationCount() const { return order_.size(); }
  [[nodiscard]] std::size_t createdCount() const;

 private:
  enum class Lifetime { single, lazy, factory };
  using Step = std::function<std::shared_ptr<void>(ServiceRegistry&)>;

  struct Entry {
    Lifetime lifetime;
    Step step;
    std::shared_ptr<void> object;
    bool building = false;
  };

  template <class T>
  static std::string typeName() {
    return readableName(typeid(T));
  }
  static std::string readableName(const std::type_info& type);

  template <class T, class S>
  static Step erase(S step) {
    return [step = std::move(step)](ServiceRegistry& registry) mutable -> std::shared_ptr<void> {
      std::shared_ptr<T> made = step(registry);
      if (!made) throw std::logic_error("The registry step for " + typeName<T>() + " built nothing");
      return made;
    };
  }

  template <class T>
  void add(Entry entry) {
    addEntry(typeid(T), typeName<T>(), std::move(entry));
  }

  void addEntry(std::type_index key, const std::string& name, Entry entry);
  std::shared_ptr<void> resolve(std::type_index key, const std::string& name);

  // Tests replace a registration and restore the registry through this scope only.
  friend class testing::RegistryScope;

  std::unordered_map<std::type_index, Entry> entries_;
  std::vector<std::type_index> order_;
};

}  // namespace orvanta
