#pragma once

#include "core/utils/app_version.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace orvanta {

// The library reaches the operating system only through these named channels. The host
// registers one implementation of each, in a fixed order, before the library starts; tests
// install fakes where a real service cannot run.
class PlatformChannel {
 public:
  virtual ~PlatformChannel() = default;
  [[nodiscard]] virtual QString channelName() const = 0;
};

// 1. Links that opened the program. The desktop build registers no link scheme, so there is
// normally none.
class AppLinksChannel : public PlatformChannel {
 public:
  static QString name() { return QStringLiteral("orvanta/app_links"); }
  [[nodiscard]] QString channelName() const final { return name(); }
  [[nodiscard]] virtual std::optional<QUrl> initialLink() = 0;
};

// 2. Network connectivity: the kinds of connection the computer has now.
enum class ConnectivityKind { wifi, ethernet, mobile, vpn, bluetooth, other, none };

class ConnectivityChannel : public PlatformChannel {
 public:
  static QString name() { return QStringLiteral("orvanta/connectivity"); }
  [[nodiscard]] QString channelName() const final { return name(); }
  // May finish with an exception when the platform cannot answer.
  [[nodiscard]] virtual QFuture<QList<ConnectivityKind>> checkConnectivity() = 0;
};

// 3. The computer and its operating system.
struct DeviceInfo {
  QString operatingSystem;         // "Debian GNU/Linux 12 (bookworm)"
  QString operatingSystemVersion;  // "12"
  QString kernelVersion;
  QString architecture;
  QString computerName;
};

class DeviceInfoChannel : public PlatformChannel {
 public:
  static QString name() { return QStringLiteral("orvanta/device_info"); }
  [[nodiscard]] QString channelName() const final { return name(); }
  [[nodiscard]] virtual DeviceInfo deviceInfo() = 0;
};

// 4. The desktop's file dialogs. Each answers the chosen absolute path, or none when the user
// cancels.
class FileSelectionChannel : public PlatformChannel {
 public:
  static QString name() { return QStringLiteral("orvanta/file_selector"); }
  [[nodiscard]] QString channelName() const final { return name(); }
  [[nodiscard]] virtual QFuture<std::optional<QString>> pickDirectory(const QString& title,
                                                                      const QString& initialDirectory) = 0;
  // One accepted type group, `typeLabel` with `extensions` without dots ("csv", "qorb"); empty
  // extensions allow every file. `acceptLabel` names the confirm button ("فتح" when empty).
  [[nodiscard]] virtual QFuture<std::optional<QString>> pickFile(const QString& title, const QString& typeLabel,
                                                                 const QStringList& extensions,
                                                                 const QString& initialDirectory,
                                                                 const QString& acceptLabel = QString()) = 0;
};

// 5. The operating system's key store. Values never touch a file of ours. Every call may finish
// with SecureStorageUnavailableException when no key store answers; there is no fallback.
class SecureStorageChannel : public PlatformChannel {
 public:
  static QString name() { return QStringLiteral("orvanta/secure_storage"); }
  [[nodiscard]] QString channelName() const final { return name(); }
  // None when the key holds nothing.
  [[nodiscard]] virtual QFuture<std::optional<QString>> read(const QString& key) = 0;
  [[nodiscard]] virtual QFuture<void> write(const QString& key, const QString& value) = 0;
  // Removing a missing key succeeds.
  [[nodiscard]] virtual QFuture<void> remove(const QString& key) = 0;
};

// 6. A camera barcode scanner. Hand scanners that type as keyboards need no channel.
struct BarcodeScan {
  enum class Status { scanned, cancelled, unavailable };
  Status status = Status::unavailable;
  QString code;
};

class BarcodeScannerChannel : public PlatformChannel {
 public:
  static QString name() { return QStringLiteral("orvanta/barcode_scanner"); }
  [[nodiscard]] QString channelName() const final { return name(); }
  [[nodiscard]] virtual bool isAvailable() = 0;
  [[nodiscard]] virtual QFuture<BarcodeScan> scan() = 0;
};

// 7. The program's own name and version. May throw when the platform cannot tell.
class PackageInfoChannel : public PlatformChannel {
 public:
  static QString name() { return QStringLiteral("orvanta/package_info"); }
  [[nodiscard]] QString channelName() const final { return name(); }
  [[nodiscard]] virtual QString applicationName() = 0;
  [[nodiscard]] virtual PackageInfo packageInfo() = 0;
};

// 8. The key-value preferences, each value stored with its type.
using PreferenceValue = std::variant<bool, int64_t, double, QString, QStringList>;
using PreferenceMap = std::map<QString, PreferenceValue>;

class PreferencesChannel : public PlatformChannel {
 public:
  static QString name() { return QStringLiteral("orvanta/shared_preferences"); }
  [[nodiscard]] QString channelName() const final { return name(); }
  // Every stored value. Throws when the store cannot be read.
  [[nodiscard]] virtual PreferenceMap load() = 0;
  // Replaces the stored values with `values` as one crash-safe write. Throws on failure, and
  // then the previous values stay stored.
  virtual void save(const PreferenceMap& values) = 0;
};

// 9. Opening web addresses and mail links with the desktop's programs.
class UrlLauncherChannel : public PlatformChannel {
 public:
  static QString name() { return QStringLiteral("orvanta/url_launcher"); }
  [[nodiscard]] QString channelName() const final { return name(); }
  [[nodiscard]] virtual bool canLaunch(const QUrl& url) = 0;
  // True when the desktop accepted the address.
  [[nodiscard]] virtual QFuture<bool> launch(const QUrl& url) = 0;
};

class ChannelNotRegistered : public std::runtime_error {
 public:
  explicit ChannelNotRegistered(const QString& name);
};

// The registered channels of the process, by name, in registration order.
class PlatformChannels {
 public:
  static PlatformChannels& instance();

  // The host's registration: each name once.
  void registerChannel(std::shared_ptr<PlatformChannel> channel);
  // Puts `channel` in place of the one registered under its name, or adds it.
  void installForTesting(std::shared_ptr<PlatformChannel> channel);
  void resetForTesting();

  template <class T>
  [[nodiscard]] std::shared_ptr<T> get() const {
    auto channel = std::dynamic_pointer_cast<T>(find(T::name()));
    if (!channel) throw ChannelNotRegistered(T::name());
    return channel;
  }

  template <class T>
  [[nodiscard]] bool has() const {
    return std::dynamic_pointer_cast<T>(find(T::name())) != nullptr;
  }

  [[nodiscard]] QStringList names() const;

 private:
  [[nodiscard]] std::shared_ptr<PlatformChannel> find(const QString& name) const;

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<PlatformChannel>> channels_;
};

}  // namespace orvanta
