/*
 * A registry of channels, kept in a vector in registration order and searched by name. The typed
 * lookups in the header go through find and then cast the result. One mutex guards the vector in
 * every method that touches it.
 */
#include "core/platform/platform_channels.h"

#include <algorithm>

namespace orvanta {

ChannelNotRegistered::ChannelNotRegistered(const QString& name)
    : std::runtime_error("The platform channel " + name.toStdString() + " is not registered") {}

PlatformChannels& PlatformChannels::instance() {
  static PlatformChannels channels;
  return channels;
}

void PlatformChannels::registerChannel(std::shared_ptr<PlatformChannel> channel) {
  if (!channel) throw std::logic_error("registerChannel with no channel");
  std::lock_guard lock(mutex_);
  const QString name = channel->channelName();
  // Runs under the same lock as the push, so two threads registering one name cannot both pass.
  const bool taken = std::any_of(channels_.begin(), channels_.end(),
                                 [&](const auto& existing) { return existing->channelName() == name; });
  if (taken) throw std::logic_error("The platform channel " + name.toStdString() + " is already registered");
  channels_.push_back(std::move(channel));
}

void PlatformChannels::installForTesting(std::shared_ptr<PlatformChannel> channel) {
  std::lock_guard lock(mutex_);
  const QString name = channel->channelName();
  for (auto& existing : channels_) {
    if (existing->channelName() == name) {
      // Replaces in place, so the order that names() reports stays the same.
      existing = std::move(channel);
      return;
    }
  }
  channels_.push_back(std::move(channel));
}

void PlatformChannels::resetForTesting() {
  std::lock_guard lock(mutex_);
  channels_.clear();
}

QStringList PlatformChannels::names() const {
  std::lock_guard lock(mutex_);
  QStringList out;
  for (const auto& channel : channels_) out << channel->channelName();
  return out;
}

// Returns a shared pointer, so a caller's channel stays alive even if it is replaced or cleared
// from the registry meanwhile. For an unknown name it gives null, which get() turns into
// ChannelNotRegistered and has() into false.
std::shared_ptr<PlatformChannel> PlatformChannels::find(const QString& name) const {
  std::lock_guard lock(mutex_);
  for (const auto& channel : channels_) {
    if (channel->channelName() == name) return channel;
  }
  return nullptr;
}

}  // namespace orvanta
