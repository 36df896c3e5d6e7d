/*
 * Translates between stored preferences and PrinterSettings, keeping no copy, so each load()
 * reflects the store at that moment.
 */
#include "features/receipts/data/repositories/printer_settings_repository.h"

#include "core/config/preferences_store.h"
#include "core/edition/app_edition.h"

namespace orvanta {

PrinterSettingsRepository::PrinterSettingsRepository(std::shared_ptr<PreferencesStore> preferences)
    : preferences_(std::move(preferences)) {}

// Missing keys get defaults: automatic printing on and 80 mm paper. A blank printer name loads as
// none.
PrinterSettings PrinterSettingsRepository::load() const {
  PrinterSettings settings;
  settings.autoPrintEnabled = preferences_->getBool(QLatin1String(kAutoPrintEnabled)).value_or(true);
  settings.paperWidthMm = static_cast<int>(preferences_->getInt(QLatin1String(kPaperWidthMm)).value_or(80));
  settings.connection = parsePrinterConnection(preferences_->getString(QLatin1String(kConnection)));
  const QString name = preferences_->getString(QLatin1String(kPrinterName)).value_or(QString()).trimmed();
  if (!name.isEmpty()) settings.printerName = name;
  return settings;
}

// Each write stands to the left of "&& ok", so an earlier failure does not skip it. If the width
// is refused, the connection and name are still written and the result is false.
bool PrinterSettingsRepository::save(const PrinterSettings& settings) const {
  bool ok = preferences_->setBool(QLatin1String(kAutoPrintEnabled), settings.autoPrintEnabled);
  ok = preferences_->setInt(QLatin1String(kPaperWidthMm), settings.paperWidthMm) && ok;
  ok = preferences_->setString(QLatin1String(kConnection), printerConnectionToken(settings.connection)) && ok;
  const QString name = settings.printerName.value_or(QString()).trimmed();
  if (name.isEmpty()) return preferences_->remove(QLatin1String(kPrinterName)) && ok;
  return preferences_->setString(QLatin1String(kPrinterName), name) && ok;
}

std::optional<QString> PrinterSettingsRepository::businessName() const {
  const std::optional<QString> stored = preferences_->getString(QStringLiteral("cafeName"));
  if (!stored) return std::nullopt;
  const QString name = stored->trimmed();
  // Compared after trimming, so surrounding spaces do not hide a placeholder.
  if (isPlaceholderLoungeName(name)) return std::nullopt;
  return name;
}

}  // namespace orvanta
