#pragma once

#include "features/reports/domain/entities/report_delivery_settings.h"

#include <QFuture>

#include <memory>

namespace orvanta {

class PreferencesStore;
class SecureStorageService;

// How reports would be delivered ("reports.delivery.*" preferences), with each channel's
// credential in the operating system's key store ("vdq_reports_delivery_email_api_key",
// "vdq_reports_delivery_whatsapp_access_token"), never in the preferences.
//
// A credential still under its old preference key is moved into the key store when it is read;
// the old key goes only once the key store holds the value, so a key store that refuses keeps
// the only copy where it was (and the credential reads as none until a later load moves it).
class ReportDeliverySettingsRepository {
 public:
  ReportDeliverySettingsRepository(std::shared_ptr<PreferencesStore> preferences,
                                   std::shared_ptr<SecureStorageService> secureStorage);

  [[nodiscard]] QFuture<ReportDeliverySettings> load() const;
  // Each writes its channel's switch, endpoint, credential and sender, in that order. A blank
  // credential deletes the key-store entry (a failed delete is no error) and the old key. A
  // credential the key store refuses fails the save with CredentialStoreUnavailable: the switch
  // and endpoint are saved by then, the old key is kept, the sender is not saved. A preference the
  // store refuses fails it with PreferenceWriteFailed.
  [[nodiscard]] QFuture<void> saveEmail(const EmailDeliverySettings& settings) const;
  [[nodiscard]] QFuture<void> saveWhatsApp(const WhatsAppDeliverySettings& settings) const;

 private:
  std::shared_ptr<PreferencesStore> preferences_;
  std::shared_ptr<SecureStorageService> secureStorage_;
};

}  // namespace orvanta
