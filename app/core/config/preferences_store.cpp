/*
 * Serves preferences from a map in memory and writes the whole map through the channel on each
 * change. Setters build a changed copy and hand it to commit, which swaps it in only after the
 * channel has saved it. One mutex guards the map of a store, and a separate one guards the store
 * that the process shares.
 */
#include "core/config/preferences_store.h"

#include "core/utils/logger.h"

namespace orvanta {

namespace {

std::mutex& openMutex() {
  static std::mutex m;
  return m;
}

// Callers hold openMutex() while they touch this reference, since it is read and replaced from
// open and resetForTesting.
std::shared_ptr<PreferencesStore>& processStore() {
  static std::shared_ptr<PreferencesStore> store;
  return store;
}

}  // namespace

PreferencesStore::PreferencesStore(std::shared_ptr<PreferencesChannel> channel) : channel_(std::move(channel)) {
  values_ = channel_->load();
}

QFuture<std::shared_ptr<PreferencesStore>> PreferencesStore::open() {
  std::lock_guard lock(openMutex());
  try {
    if (!processStore()) {
      // When loading throws, the assignment never happens and the shared pointer stays empty,
      // which is what lets a later call try again. Holding the lock across the load keeps two
      // first callers from making two stores.
      processStore() = std::make_shared<PreferencesStore>(PlatformChannels::instance().get<PreferencesChannel>());
    }
    return QtFuture::makeReadyFuture(processStore());
  } catch (...) {
    return QtFuture::makeExceptionalFuture<std::shared_ptr<PreferencesStore>>(std::current_exception());
  }
}

// Drops only the shared reference: code that still holds the old store keeps it alive, and the
// next open() loads a new one.
void PreferencesStore::resetForTesting() {
  std::lock_guard lock(openMutex());
  processStore().reset();
}

template <class T>
std::optional<T> PreferencesStore::typed(const QString& key) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  // The stored alternative must match exactly, so an int64_t 5 read through getDouble answers
  // none.
  if (const T* value = std::get_if<T>(&found->second)) return *value;
  return std::nullopt;
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const { return typed<bool>(key); }
std::optional<int64_t> PreferencesStore::getInt(const QString& key) const { return typed<int64_t>(key); }
std::optional<double> PreferencesStore::getDouble(const QString& key) const { return typed<double>(key); }
std::optional<QString> PreferencesStore::getString(const QString& key) const { return typed<QString>(key); }
std::optional<QStringList> PreferencesStore::getStringList(const QString& key) const {
  return typed<QStringList>(key);
}

std::optional<PreferenceValue> PreferencesStore::get(const QString& key) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

bool PreferencesStore::containsKey(const QString& key) const {
  std::lock_guard lock(mutex_);
  return values_.count(key) != 0;
}

QStringList PreferencesStore::keys() const {
  std::lock_guard lock(mutex_);
  QStringList out;
  for (const auto& [key, value] : values_) out << key;
  return out;
}

bool PreferencesStore::set(const QString& key, const PreferenceValue& value) {
  std::lock_guard lock(mutex_);
  PreferenceMap next = values_;
  next[key] = value;
  return commit(std::move(next));
}

bool PreferencesStore::remove(const QString& key) {
  std::lock_guard lock(mutex_);
  // Removing an absent key succeeds without a write.
  if (values_.count(key) == 0) return true;
  PreferenceMap next = values_;
  next.erase(key);
  return commit(std::move(next));
}

bool PreferencesStore::clear() {
  std::lock_guard lock(mutex_);
  return commit({});
}

// Loads before taking the lock, so readers don't wait for the channel, and a load that throws
// leaves the current values in place.
void PreferencesStore::reload() {
  PreferenceMap loaded = channel_->load();
  std::lock_guard lock(mutex_);
  values_ = std::move(loaded);
}

// The caller must already hold mutex_; it is not recursive, so locking it here would deadlock.
// Holding it through the save keeps writes in order, and reads wait until the save ends.
bool PreferencesStore::commit(PreferenceMap next) {
  try {
    channel_->save(next);
  } catch (const std::exception& e) {
    Logger::error(QStringLiteral("Could not save the preferences"), QString::fromUtf8(e.what()));
    return false;
  }
  values_ = std::move(next);
  return true;
}

}  // namespace orvanta
