/*
 * Pins down how a catalogue is picked: by language code or QLocale, with the region dropped, and
 * for an object by the nearest scope among its parents before the application's own. The last test
 * changes the application catalogue, which is shared by the process.
 */
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <QObject>

namespace orvanta {
namespace {

TEST(AppLocalizations, LookupByLanguage) {
  EXPECT_EQ(lookupAppLocalizations(QStringLiteral("ar")).localeName(), QStringLiteral("ar"));
  EXPECT_EQ(lookupAppLocalizations(QLocale(QLocale::Arabic, QLocale::Egypt)).localeName(), QStringLiteral("ar"));
  EXPECT_EQ(lookupAppLocalizations(QStringLiteral("en_US")).localeName(), QStringLiteral("en"));
  try {
    (void)lookupAppLocalizations(QStringLiteral("fr"));
    FAIL() << "French was accepted";
  } catch (const UnsupportedLocaleError& e) {
    // The search includes the quotation marks, so the message must quote the refused code itself;
    // a word such as "from" does not match.
    EXPECT_NE(std::string(e.what()).find("\"fr\""), std::string::npos) << e.what();
  }
}

TEST(AppLocalizations, DelegateSupportsArabicAndEnglishAfterMappingOldCodes) {
  EXPECT_TRUE(AppLocalizationsDelegate::isSupported(QStringLiteral("ar")));
  EXPECT_TRUE(AppLocalizationsDelegate::isSupported(QStringLiteral("en_GB")));
  EXPECT_FALSE(AppLocalizationsDelegate::isSupported(QStringLiteral("iw")));  // Hebrew under its old code
  EXPECT_FALSE(AppLocalizationsDelegate::isSupported(QStringLiteral("de")));
  EXPECT_FALSE(AppLocalizationsDelegate::shouldReload());
}

TEST(AppLocalizations, NearestScopeWinsOverTheApplicationCatalogue) {
  LocalizationScope::setApplicationCatalogue(&lookupAppLocalizations(QStringLiteral("ar")));
  QObject root;
  QObject child(&root);
  EXPECT_EQ(AppLocalizations::of(&child)->localeName(), QStringLiteral("ar"));
  LocalizationScope::set(&root, &lookupAppLocalizations(QStringLiteral("en")));
  EXPECT_TRUE(AppLocalizations::of(&child)->isEnglish());
  EXPECT_EQ(AppLocalizations::pick(&child, QStringLiteral("محلي"), QStringLiteral("Local")), QStringLiteral("Local"));
  // Clearing the application catalogue undoes the setting above for later tests and leaves the
  // parentless object with no source, hence the null result.
  LocalizationScope::setApplicationCatalogue(nullptr);
  QObject orphan;
  EXPECT_EQ(AppLocalizations::of(&orphan), nullptr);
}

}  // namespace
}  // namespace orvanta
