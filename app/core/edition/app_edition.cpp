/*
 * Turns the edition text compiled into the program into an AppEdition value. The overload without
 * arguments feeds that text to the overload that holds the parsing rule, so both accept and refuse
 * the same texts. A refused text leaves inside InvalidEditionSetting as it was given, untrimmed.
 */
#include "core/edition/app_edition.h"

#ifndef ORVANTA_EDITION_TEXT
#define ORVANTA_EDITION_TEXT ""
#endif

namespace orvanta {

QString appEditionText(AppEdition edition) {
  return edition == AppEdition::retail ? QStringLiteral("AppEdition.retail") : QStringLiteral("AppEdition.lounge");
}

// The base is initialised first, so it reads rejectedValue before the member takes it by move.
InvalidEditionSetting::InvalidEditionSetting(QString rejectedValue)
    : std::invalid_argument("Invalid argument (ORVANTA_EDITION): \"" + rejectedValue.toStdString() +
                            "\": Expected retail or lounge"),
      rejectedValue_(std::move(rejectedValue)) {}

AppEdition resolveAppEdition() { return resolveAppEdition(QString::fromUtf8(ORVANTA_EDITION_TEXT)); }

AppEdition resolveAppEdition(const QString& buildText) {
  const QString normalized = buildText.trimmed().toLower();
  if (normalized.isEmpty() || normalized == QLatin1String("lounge")) return AppEdition::lounge;
  if (normalized == QLatin1String("retail")) return AppEdition::retail;
  throw InvalidEditionSetting(buildText);
}

QString windowsEditionDirectory(const QString& folder) { return folder; }

bool isPlaceholderLoungeName(const QString& name) {
  const QString trimmed = name.trimmed();
  return trimmed.isEmpty() || trimmed == QLatin1String("Orvanta") || trimmed == QStringLiteral("PlayStation Café");
}

}  // namespace orvanta
