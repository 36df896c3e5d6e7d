#pragma once

#include <QLocale>
#include <QString>

#include <memory>
#include <stdexcept>

class QObject;

namespace orvanta {

// The message catalogue. Screens that are bilingual keep both texts side by side and ask the
// catalogue's kind (isEnglish); the catalogue itself carries the texts shared by several
// controls. This build always runs in Arabic; the English catalogue exists for those screens.
class AppLocalizations {
 public:
  virtual ~AppLocalizations() = default;

  [[nodiscard]] virtual QString localeName() const = 0;
  [[nodiscard]] bool isEnglish() const { return localeName() == QLatin1String("en"); }

  // Cash received field.
  [[nodiscard]] virtual QString cashReceivedLabel() const = 0;
  [[nodiscard]] virtual QString cashReceivedHelp() const = 0;
  [[nodiscard]] virtual QString cashReceivedInsufficient() const = 0;
  [[nodiscard]] virtual QString cashReceivedInvalid() const = 0;
  [[nodiscard]] virtual QString cashReceivedExactAmount() const = 0;
  [[nodiscard]] virtual QString cashReceivedChangeDue() const = 0;
  // Local data indicator.
  [[nodiscard]] virtual QString localModeLabel() const = 0;
  [[nodiscard]] virtual QString localModeTooltip() const = 0;
  // Close-shift dialog: the note's label and help, with and without a cash difference.
  [[nodiscard]] virtual QString closeShiftReasonRequiredLabel() const = 0;
  [[nodiscard]] virtual QString closeShiftNotesLabel() const = 0;
  [[nodiscard]] virtual QString closeShiftReasonRequiredHelp() const = 0;
  [[nodiscard]] virtual QString closeShiftNotesOptionalHelp() const = 0;

  // The catalogue of the nearest scope above `context` (see LocalizationScope), else the
  // application's; nullptr when neither is set, which callers treat as a programming error.
  [[nodiscard]] static const AppLocalizations* of(const QObject* context);
  // Picks `english` when the catalogue of `context` is the English one, `arabic` otherwise.
  [[nodiscard]] static QString pick(const QObject* context, const QString& arabic, const QString& english);
};

class AppLocalizationsAr final : public AppLocalizations {
 public:
  [[nodiscard]] QString localeName() const override { return QStringLiteral("ar"); }
  [[nodiscard]] QString cashReceivedLabel() const override;
  [[nodiscard]] QString cashReceivedHelp() const override;
  [[nodiscard]] QString cashReceivedInsufficient() const override;
  [[nodiscard]] QString cashReceivedInvalid() const override;
  [[nodiscard]] QString cashReceivedExactAmount() const override;
  [[nodiscard]] QString cashReceivedChangeDue() const override;
  [[nodiscard]] QString localModeLabel() const override;
  [[nodiscard]] QString localModeTooltip() const override;
  [[nodiscard]] QString closeShiftReasonRequiredLabel() const override;
  [[nodiscard]] QString closeShiftNotesLabel() const override;
  [[nodiscard]] QString closeShiftReasonRequiredHelp() const override;
  [[nodiscard]] QString closeShiftNotesOptionalHelp() const override;
};

class AppLocalizationsEn final : public AppLocalizations {
 public:
  [[nodiscard]] QString localeName() const override { return QStringLiteral("en"); }
  [[nodiscard]] QString cashReceivedLabel() const override;
  [[nodiscard]] QString cashReceivedHelp() const override;
  [[nodiscard]] QString cashReceivedInsufficient() const override;
  [[nodiscard]] QString cashReceivedInvalid() const override;
  [[nodiscard]] QString cashReceivedExactAmount() const override;
  [[nodiscard]] QString cashReceivedChangeDue() const override;
  [[nodiscard]] QString localModeLabel() const override;
  [[nodiscard]] QString localModeTooltip() const override;
  [[nodiscard]] QString closeShiftReasonRequiredLabel() const override;
  [[nodiscard]] QString closeShiftNotesLabel() const override;
  [[nodiscard]] QString closeShiftReasonRequiredHelp() const override;
  [[nodiscard]] QString closeShiftNotesOptionalHelp() const override;
};

// Raised by lookupAppLocalizations for a language the catalogue does not have.
class UnsupportedLocaleError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The catalogue for the locale's language: Arabic for "ar", English for "en"; any other language
// throws UnsupportedLocaleError naming the locale. The returned objects live for the process.
[[nodiscard]] const AppLocalizations& lookupAppLocalizations(const QLocale& locale);
// The same by language code ("ar", "en", or a full name such as "ar_EG").
[[nodiscard]] const AppLocalizations& lookupAppLocalizations(const QString& localeName);

// What the root hands to its localisation set-up.
class AppLocalizationsDelegate {
 public:
  // True for Arabic and English, after mapping deprecated language codes to current ones.
  [[nodiscard]] static bool isSupported(const QString& localeName);
  [[nodiscard]] static const AppLocalizations& load(const QString& localeName) {
    return lookupAppLocalizations(localeName);
  }
  [[nodiscard]] static bool shouldReload() { return false; }
};

// Scopes a catalogue to a widget subtree (tests and the English screens); the application-wide
// catalogue is set by installArabicLocale.
class LocalizationScope {
 public:
  LocalizationScope() = delete;
  // `catalogue` must outlive `root`; lookupAppLocalizations' objects always do.
  static void set(QObject* root, const AppLocalizations* catalogue);
  static void setApplicationCatalogue(const AppLocalizations* catalogue);
};

// Fixes the process to Arabic: the default locale ar_EG, the Arabic catalogue, and (when a
// QGuiApplication runs) the right-to-left layout direction.
void installArabicLocale();

}  // namespace orvanta
