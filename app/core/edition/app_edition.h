#pragma once

#include <QString>

#include <stdexcept>

namespace orvanta {

// The edition the program was built as. Fixed at build time and resolved once at start-up; it is
// never stored. `lounge` offers every screen; `retail` hides the venue screens.
enum class AppEdition { lounge, retail };

// "AppEdition.lounge" / "AppEdition.retail".
QString appEditionText(AppEdition edition);

// The build setting ORVANTA_EDITION held a value other than lounge, retail or nothing.
class InvalidEditionSetting : public std::invalid_argument {
 public:
  explicit InvalidEditionSetting(QString rejectedValue);

  [[nodiscard]] QString settingName() const { return QStringLiteral("ORVANTA_EDITION"); }
  // The text exactly as it was built in, before trimming.
  [[nodiscard]] const QString& rejectedValue() const { return rejectedValue_; }
  [[nodiscard]] QString message() const { return QStringLiteral("Expected retail or lounge"); }

 private:
  QString rejectedValue_;
};

// The build's edition, from the text compiled in as ORVANTA_EDITION_TEXT. Reads nothing at run
// time. Throws InvalidEditionSetting.
AppEdition resolveAppEdition();

// The same rule over a given build text: trimmed and lower-cased, "lounge" or the empty text give
// lounge, "retail" gives retail, anything else throws InvalidEditionSetting.
AppEdition resolveAppEdition(const QString& buildText);

// The folder the export and backup paths place their files in, given their target folder. On
// this platform it is the folder itself for both editions.
QString windowsEditionDirectory(const QString& folder);

// True while the lounge name still counts as not set: blank, the brand word, or the sample name
// (exact comparison after trimming).
bool isPlaceholderLoungeName(const QString& name);

}  // namespace orvanta
