#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace orvanta {

// Where and when the owner gets the daily report. Texts are trimmed; an empty one is none. The
// hour and minute are stored as given: the settings screen keeps them in range.
struct OwnerNotificationSettings {
  std::optional<QString> email;
  std::optional<QString> whatsApp;
  bool dailyEnabled = false;
  int64_t dailyHour = 23;
  int64_t dailyMinute = 0;

  friend bool operator==(const OwnerNotificationSettings&, const OwnerNotificationSettings&) = default;
};

// How reports would be sent by e-mail; the API key lives in the operating system's key store.
struct EmailDeliverySettings {
  bool enabled = false;
  std::optional<QString> endpointUrl;
  std::optional<QString> apiKey;
  std::optional<QString> fromEmail;

  friend bool operator==(const EmailDeliverySettings&, const EmailDeliverySettings&) = default;
};

// How reports would be sent by WhatsApp; the access token lives in the operating system's key store.
struct WhatsAppDeliverySettings {
  bool enabled = false;
  std::optional<QString> endpointUrl;
  std::optional<QString> accessToken;
  std::optional<QString> senderPhoneId;

  friend bool operator==(const WhatsAppDeliverySettings&, const WhatsAppDeliverySettings&) = default;
};

struct ReportDeliverySettings {
  EmailDeliverySettings email;
  WhatsAppDeliverySettings whatsApp;

  friend bool operator==(const ReportDeliverySettings&, const ReportDeliverySettings&) = default;
};

// A credential the key store would not take: "Secure storage is unavailable". The save stops
// there; the caller (the settings screen) tells the owner, nothing is kept in clear instead.
class CredentialStoreUnavailable : public std::runtime_error {
 public:
  CredentialStoreUnavailable() : std::runtime_error("Secure storage is unavailable") {}
};

// A preference the store refused to write (the disk, say); the save stops there.
class PreferenceWriteFailed : public std::runtime_error {
 public:
  explicit PreferenceWriteFailed(const QString& key)
      : std::runtime_error("The preference could not be saved: " + key.toStdString()) {}
};

}  // namespace orvanta
