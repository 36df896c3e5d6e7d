/*
 * Loads and saves two delivery channels and the owner's daily-report settings, with plain values
 * in the preferences and the channels' credentials in the secure key store. A credential still
 * kept under its old preference key is moved to the key store when it is read. Key store calls
 * return futures, so channel work is a chain of continuations that carry the shared pointers
 * along, while owner settings are handled on the spot. Saves write in a fixed order and stop at
 * the first failure, which travels in the returned future; what was written before it stays.
 */
#include "features/reports/data/repositories/report_delivery_settings_repository.h"

#include "core/config/preferences_store.h"
#include "core/security/secure_storage_service.h"
#include "features/reports/data/repositories/owner_notification_settings_repository.h"

namespace orvanta {

namespace {

// A stored text, trimmed; absent or blank reads as none.
std::optional<QString> readOptionalText(const PreferencesStore& preferences, const QString& key) {
  const std::optional<QString> stored = preferences.getString(key);
  if (!stored) return std::nullopt;
  const QString trimmed = stored->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Turns a refused write into an exception, so a run of writes stops there and the error names the
// key.
void checkedWrite(bool written, const QString& key) {
  if (!written) throw PreferenceWriteFailed(key);
}

// Stores the trimmed value, or removes the key when it is blank.
void writeOptionalText(PreferencesStore& preferences, const QString& key, const std::optional<QString>& value) {
  const QString trimmed = value.value_or(QString()).trimmed();
  if (!trimmed.isEmpty()) {
    checkedWrite(preferences.setString(key, trimmed), key);
  } else if (preferences.containsKey(key)) {
    // Reached only when the key exists, so clearing a value that was never stored writes nothing
    // and does not count as a failure.
    checkedWrite(preferences.remove(key), key);
  }
}

// Gives the early exits of the credential read the same future type as its longer path.
template <class T>
QFuture<T> readyDeliveryFuture(T value) {
  return QtFuture::makeReadyFuture(std::move(value));
}

// The two places one credential may be: secureEntry is where it is kept now, legacyPreference
// where it is moved from. Both strings address stored data, so changing one leaves the values
// saved under it unfound.
struct CredentialKeys {
  QString legacyPreference;
  QString secureEntry;
};

const CredentialKeys kEmailApiKey{QStringLiteral("reports.delivery.email.apiKey"),
                                  QStringLiteral("vdq_reports_delivery_email_api_key")};
const CredentialKeys kWhatsAppToken{QStringLiteral("reports.delivery.whatsapp.accessToken"),
                                    QStringLiteral("vdq_reports_delivery_whatsapp_access_token")};

// The key store wins whenever it holds a value that is not blank, and the old preference is then
// not looked at. With an empty key store and " k1 " in the preference, "k1" is written to the key
// store, the preference is removed and "k1" is returned.
QFuture<std::optional<QString>> readDeliveryCredential(std::shared_ptr<PreferencesStore> preferences,
                                               std::shared_ptr<SecureStorageService> secure,
                                               const CredentialKeys& keys) {
  // Sync runs a continuation on the thread that finishes the previous future, or right here if it
  // has already finished, so the lambdas cannot count on a particular thread. The outer one
  // returns a future itself, and unwrap flattens the two into one.
  return secure->read(keys.secureEntry)
      .then(QtFuture::Launch::Sync,
            [preferences, secure, keys](std::optional<QString> stored) -> QFuture<std::optional<QString>> {
              const QString trimmed = stored.value_or(QString()).trimmed();
              if (!trimmed.isEmpty()) return readyDeliveryFuture(std::optional<QString>(trimmed));
              const std::optional<QString> legacy = readOptionalText(*preferences, keys.legacyPreference);
              if (!legacy) return readyDeliveryFuture(std::optional<QString>());
              return secure->write(keys.secureEntry, *legacy)
                  .then(QtFuture::Launch::Sync, [preferences, keys, legacy](bool moved) -> std::optional<QString> {
                    // When the key store refuses, the old preference stays and the next load tries
                    // the move again; this load reports no credential.
                    if (!moved) return std::nullopt;
                    // Must follow the successful write: removed earlier, the only copy would be
                    // lost if the write then failed.
                    preferences->remove(keys.legacyPreference);
                    return legacy;
                  });
            })
      .unwrap();
}

QFuture<void> writeDeliveryCredential(std::shared_ptr<PreferencesStore> preferences,
                              std::shared_ptr<SecureStorageService> secure, const CredentialKeys& keys,
                              const std::optional<QString>& value) {
  const QString trimmed = value.value_or(QString()).trimmed();
  if (trimmed.isEmpty()) {
    // Clearing: the entry and the old key both go, whatever the key store answers.
    return secure->remove(keys.secureEntry).then(QtFuture::Launch::Sync, [preferences, keys](bool) {
      // If the old key stayed after a clear, the next load would find the key store empty and move
      // the old value back in.
      if (preferences->containsKey(keys.legacyPreference)) {
        checkedWrite(preferences->remove(keys.legacyPreference), keys.legacyPreference);
      }
    });
  }
  return secure->write(keys.secureEntry, trimmed).then(QtFuture::Launch::Sync, [preferences, keys](bool stored) {
    // The old key is the only other copy: it goes only once the key store holds the value.
    if (!stored) throw CredentialStoreUnavailable();
    // The old copy is now out of date, and would be picked up again if the key store's entry were
    // ever missing. A refused removal fails the save even though the new value is already stored.
    if (preferences->containsKey(keys.legacyPreference)) {
      checkedWrite(preferences->remove(keys.legacyPreference), keys.legacyPreference);
    }
  });
}

// Lets one save routine serve both channels; sender is the from address for e-mail and the sender
// phone id for WhatsApp.
struct ChannelKeys {
  QString enabled;
  QString endpointUrl;
  CredentialKeys credential;
  QString sender;
};

const ChannelKeys kEmailKeys{QStringLiteral("reports.delivery.email.enabled"),
                             QStringLiteral("reports.delivery.email.endpointUrl"), kEmailApiKey,
                             QStringLiteral("reports.delivery.email.fromEmail")};
const ChannelKeys kWhatsAppKeys{QStringLiteral("reports.delivery.whatsapp.enabled"),
                                QStringLiteral("reports.delivery.whatsapp.endpointUrl"), kWhatsAppToken,
                                QStringLiteral("reports.delivery.whatsapp.senderPhoneId")};

// Writes the switch, the endpoint, the credential and then the sender, with no rollback. If the
// key store refuses the credential, the switch and endpoint are already changed and the sender
// keeps its old value.
QFuture<void> saveChannel(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<SecureStorageService> secure,
                          const ChannelKeys& keys, bool enabled, const std::optional<QString>& endpointUrl,
                          const std::optional<QString>& credential, const std::optional<QString>& sender) {
  // These writes run before there is a future to carry an error, so exceptions are caught and
  // wrapped, and the caller finds every write failure in the future.
  try {
    checkedWrite(preferences->setBool(keys.enabled, enabled), keys.enabled);
    writeOptionalText(*preferences, keys.endpointUrl, endpointUrl);
  } catch (...) {
    return QtFuture::makeExceptionalFuture(std::current_exception());
  }
  // A failed credential write skips this continuation and passes its exception on; a refused
  // sender write ends up in the same returned future.
  return writeDeliveryCredential(preferences, secure, keys.credential, credential)
      .then(QtFuture::Launch::Sync,
            [preferences, keys, sender]() { writeOptionalText(*preferences, keys.sender, sender); });
}

}  // namespace

ReportDeliverySettingsRepository::ReportDeliverySettingsRepository(std::shared_ptr<PreferencesStore> preferences,
                                                                   std::shared_ptr<SecureStorageService> secureStorage)
    : preferences_(std::move(preferences)), secureStorage_(std::move(secureStorage)) {}

QFuture<ReportDeliverySettings> ReportDeliverySettingsRepository::load() const {
  // The continuations hold these copies instead of this, so a load under way can finish after the
  // repository is gone.
  auto preferences = preferences_;
  auto secure = secureStorage_;
  ReportDeliverySettings settings;
  settings.email.enabled = preferences->getBool(kEmailKeys.enabled).value_or(false);
  settings.email.endpointUrl = readOptionalText(*preferences, kEmailKeys.endpointUrl);
  // The settings travel by value from one step to the next, each filling in its own copy; the
  // lambdas are mutable because captured copies are otherwise const.
  return readDeliveryCredential(preferences, secure, kEmailApiKey)
      .then(QtFuture::Launch::Sync,
            [preferences, secure, settings](std::optional<QString> apiKey) mutable {
              settings.email.apiKey = std::move(apiKey);
              settings.email.fromEmail = readOptionalText(*preferences, kEmailKeys.sender);
              settings.whatsApp.enabled = preferences->getBool(kWhatsAppKeys.enabled).value_or(false);
              settings.whatsApp.endpointUrl = readOptionalText(*preferences, kWhatsAppKeys.endpointUrl);
              // Starts only once the e-mail credential is in, so the two possible moves to the key
              // store run one after the other. An error in either read fails the whole load.
              return readDeliveryCredential(preferences, secure, kWhatsAppToken)
                  .then(QtFuture::Launch::Sync, [preferences, settings](std::optional<QString> token) mutable {
                    settings.whatsApp.accessToken = std::move(token);
                    settings.whatsApp.senderPhoneId = readOptionalText(*preferences, kWhatsAppKeys.sender);
                    return settings;
                  });
            })
      .unwrap();
}

// The settings replace the whole channel: an empty endpoint, key or sender removes the stored one,
// so a caller changing one field must pass the others as loaded.
QFuture<void> ReportDeliverySettingsRepository::saveEmail(const EmailDeliverySettings& settings) const {
  return saveChannel(preferences_, secureStorage_, kEmailKeys, settings.enabled, settings.endpointUrl, settings.apiKey,
                     settings.fromEmail);
}

QFuture<void> ReportDeliverySettingsRepository::saveWhatsApp(const WhatsAppDeliverySettings& settings) const {
  return saveChannel(preferences_, secureStorage_, kWhatsAppKeys, settings.enabled, settings.endpointUrl,
                     settings.accessToken, settings.senderPhoneId);
}

OwnerNotificationSettingsRepository::OwnerNotificationSettingsRepository(std::shared_ptr<PreferencesStore> preferences)
    : preferences_(std::move(preferences)) {}

// Each key falls back on its own: a stored hour of 8 with no stored minute gives 8:00. The numbers
// are returned as stored, with no range check.
OwnerNotificationSettings OwnerNotificationSettingsRepository::load() const {
  OwnerNotificationSettings s;
  s.email = readOptionalText(*preferences_, QStringLiteral("owner.notifications.email"));
  s.whatsApp = readOptionalText(*preferences_, QStringLiteral("owner.notifications.whatsapp"));
  s.dailyEnabled = preferences_->getBool(QStringLiteral("owner.notifications.daily.enabled")).value_or(false);
  s.dailyHour = preferences_->getInt(QStringLiteral("owner.notifications.daily.hour")).value_or(23);
  s.dailyMinute = preferences_->getInt(QStringLiteral("owner.notifications.daily.minute")).value_or(0);
  return s;
}

QFuture<void> OwnerNotificationSettingsRepository::save(const OwnerNotificationSettings& settings) const {
  // The writes happen during the call, so the returned future is already finished. If the hour is
  // refused, the contacts and the switch keep their new values and the minute its old one.
  try {
    writeOptionalText(*preferences_, QStringLiteral("owner.notifications.email"), settings.email);
    writeOptionalText(*preferences_, QStringLiteral("owner.notifications.whatsapp"), settings.whatsApp);
    const QString enabled = QStringLiteral("owner.notifications.daily.enabled");
    checkedWrite(preferences_->setBool(enabled, settings.dailyEnabled), enabled);
    const QString hour = QStringLiteral("owner.notifications.daily.hour");
    checkedWrite(preferences_->setInt(hour, settings.dailyHour), hour);
    const QString minute = QStringLiteral("owner.notifications.daily.minute");
    checkedWrite(preferences_->setInt(minute, settings.dailyMinute), minute);
    return QtFuture::makeReadyFuture();
  } catch (...) {
    return QtFuture::makeExceptionalFuture(std::current_exception());
  }
}

}  // namespace orvanta
