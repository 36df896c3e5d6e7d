/*
 * Decides which message catalogue a piece of the interface reads, and holds the Arabic and English
 * texts. A lookup by context climbs the QObject parents for a scoped catalogue and falls back to
 * one process-wide pointer. A lookup by locale reduces the name to a language code and returns one
 * of two shared instances, or throws. installArabicLocale joins the two paths at start-up by
 * making the Arabic instance the process-wide one.
 */
#include "l10n/app_localizations.h"

#include <QGuiApplication>
#include <QHash>
#include <QObject>
#include <QVariant>

#include <atomic>

namespace orvanta {

namespace {

// LocalizationScope::set writes this property and AppLocalizations::of reads it; both have to use
// the same name or scopes are silently ignored.
constexpr const char* kScopeProperty = "orvanta.localizations";
// Null until setApplicationCatalogue runs. It is atomic so that a store on one thread and a load
// on another do not race; it does not own the catalogue.
std::atomic<const AppLocalizations*> applicationCatalogue{nullptr};

// Built on the first call and kept until the process ends, which is why callers may hold on to its
// address. The English one works the same way.
const AppLocalizationsAr& arabic() {
  static const AppLocalizationsAr instance;
  return instance;
}
const AppLocalizationsEn& english() {
  static const AppLocalizationsEn instance;
  return instance;
}

// Language code of a locale name, with the deprecated ISO codes mapped to the current ones.
QString languageOf(const QString& localeName) {
  // Cuts at the first underscore, then at the first hyphen, and lowers the case: "ar_EG" gives
  // "ar", "en-US" gives "en", and an empty name stays empty.
  QString language = localeName.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0).toLower();
  // None of these entries leads to "ar" or "en", so names with these codes are still refused by
  // the lookups below.
  static const QHash<QString, QString> deprecated{
      {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
      {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
      {QStringLiteral("mo"), QStringLiteral("ro")}, {QStringLiteral("tl"), QStringLiteral("fil")},
  };
  // The second argument is the default: a code that is not in the table is returned unchanged.
  return deprecated.value(language, language);
}

}  // namespace

// Every text here needs its English counterpart below. The base methods are pure virtual, so
// leaving one out makes that class abstract and its shared instance no longer compiles.
QString AppLocalizationsAr::cashReceivedLabel() const { return QStringLiteral("المبلغ المستلم"); }
QString AppLocalizationsAr::cashReceivedHelp() const {
  return QStringLiteral("اتركه فارغاً إذا كان المبلغ مطابقاً للفاتورة");
}
QString AppLocalizationsAr::cashReceivedInsufficient() const {
  return QStringLiteral("المبلغ المستلم أقل من الفاتورة");
}
QString AppLocalizationsAr::cashReceivedInvalid() const { return QStringLiteral("اكتب مبلغاً صحيحاً"); }
QString AppLocalizationsAr::cashReceivedExactAmount() const { return QStringLiteral("المبلغ بالضبط"); }
QString AppLocalizationsAr::cashReceivedChangeDue() const { return QStringLiteral("الباقي للعميل"); }
QString AppLocalizationsAr::localModeLabel() const { return QStringLiteral("محلي"); }
QString AppLocalizationsAr::localModeTooltip() const {
  return QStringLiteral("البيانات محفوظة على هذا الجهاز");
}

QString AppLocalizationsAr::closeShiftReasonRequiredLabel() const { return QStringLiteral("سبب الفرق (مطلوب)"); }
QString AppLocalizationsAr::closeShiftNotesLabel() const { return QStringLiteral("ملاحظات"); }
QString AppLocalizationsAr::closeShiftReasonRequiredHelp() const {
  return QStringLiteral("يوجد فرق بين الرصيد الفعلي والمتوقع. اكتب سببه لإغلاق الوردية");
}
QString AppLocalizationsAr::closeShiftNotesOptionalHelp() const { return QStringLiteral("اختياري عند تطابق الصندوق"); }

QString AppLocalizationsEn::cashReceivedLabel() const { return QStringLiteral("Amount received"); }
QString AppLocalizationsEn::cashReceivedHelp() const {
  return QStringLiteral("Leave empty when it matches the bill");
}
QString AppLocalizationsEn::cashReceivedInsufficient() const {
  return QStringLiteral("The amount received is less than the bill");
}
QString AppLocalizationsEn::cashReceivedInvalid() const { return QStringLiteral("Enter a valid amount"); }
QString AppLocalizationsEn::cashReceivedExactAmount() const { return QStringLiteral("Exact amount"); }
QString AppLocalizationsEn::cashReceivedChangeDue() const { return QStringLiteral("Change due"); }
QString AppLocalizationsEn::localModeLabel() const { return QStringLiteral("Local"); }
QString AppLocalizationsEn::localModeTooltip() const {
  return QStringLiteral("Data is stored on this device");
}

QString AppLocalizationsEn::closeShiftReasonRequiredLabel() const { return QStringLiteral("Reason for the difference (required)"); }
QString AppLocalizationsEn::closeShiftNotesLabel() const { return QStringLiteral("Notes"); }
QString AppLocalizationsEn::closeShiftReasonRequiredHelp() const {
  return QStringLiteral("The counted cash differs from the expected cash. Give the reason to close the shift");
}
QString AppLocalizationsEn::closeShiftNotesOptionalHelp() const { return QStringLiteral("Optional when the drawer matches"); }

// The search starts at `context` itself and the nearest scope wins. A null context skips the loop
// and gets the application's catalogue.
const AppLocalizations* AppLocalizations::of(const QObject* context) {
  for (const QObject* o = context; o != nullptr; o = o->parent()) {
    const QVariant v = o->property(kScopeProperty);
    // Validity is tested, not the pointer: a scope set to null still ends the climb and returns
    // null instead of falling back to the application's catalogue. The cast is sound because set
    // stores the address as an AppLocalizations pointer before turning it into a void pointer.
    if (v.isValid()) return static_cast<const AppLocalizations*>(v.value<const void*>());
  }
  return applicationCatalogue.load();
}

// With no catalogue at all the Arabic text is chosen; the null test has to come before isEnglish.
QString AppLocalizations::pick(const QObject* context, const QString& arabicText, const QString& englishText) {
  const AppLocalizations* catalogue = of(context);
  return catalogue != nullptr && catalogue->isEnglish() ? englishText : arabicText;
}

const AppLocalizations& lookupAppLocalizations(const QString& localeName) {
  const QString language = languageOf(localeName);
  if (language == QLatin1String("ar")) return arabic();
  if (language == QLatin1String("en")) return english();
  // The message carries the name as it was passed in, not the shortened code: "fr_CA" is reported
  // whole, though only "fr" was compared.
  throw UnsupportedLocaleError(
      QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\"")
          .arg(localeName)
          .toStdString());
}

// QLocale's name has the form "ar_EG", which languageOf cuts to "ar". The C locale is named "C"
// and therefore throws.
const AppLocalizations& lookupAppLocalizations(const QLocale& locale) {
  return lookupAppLocalizations(locale.name());
}

// Uses the same reduction as lookupAppLocalizations, so true means that the lookup will not throw.
// A new language has to be added in both places.
bool AppLocalizationsDelegate::isSupported(const QString& localeName) {
  const QString language = languageOf(localeName);
  return language == QLatin1String("ar") || language == QLatin1String("en");
}

// `root` must not be null. A second call replaces the first, and texts already read from the old
// catalogue are not updated.
void LocalizationScope::set(QObject* root, const AppLocalizations* catalogue) {
  root->setProperty(kScopeProperty, QVariant::fromValue(static_cast<const void*>(catalogue)));
}

// Only the address is kept, so the catalogue must outlive later lookups.
void LocalizationScope::setApplicationCatalogue(const AppLocalizations* catalogue) {
  applicationCatalogue.store(catalogue);
}

void installArabicLocale() {
  QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
  LocalizationScope::setApplicationCatalogue(&lookupAppLocalizations(QStringLiteral("ar")));
  // The cast gives null both when no application object exists and when it is a plain
  // QCoreApplication. The application object must therefore be created before this call for the
  // layout direction to be set.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  }
}

}  // namespace orvanta
