/*
 * Covers what depends on how the application is built: resolving the edition text to an
 * AppEdition, spotting venue names that were never really set, the support mail link and the
 * edition folder. The functions under test are called directly and share no state here.
 * InvalidEditionSetting is the error path of resolveAppEdition.
 */
#include "core/edition/app_constants.h"
#include "core/edition/app_edition.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

namespace orvanta {
namespace {

TEST(AppEdition, ResolvesTheBuildTextTrimmedAndLowerCased) {
  struct Case {
    const char* text;
    AppEdition edition;
  };
  // Blank text means lounge: "   " trims to nothing and then acts like "".
  for (const Case c : {Case{"", AppEdition::lounge}, Case{"lounge", AppEdition::lounge},
                       Case{"  Retail \t", AppEdition::retail}, Case{"LOUNGE", AppEdition::lounge},
                       Case{"   ", AppEdition::lounge}}) {
    EXPECT_EQ(resolveAppEdition(QString::fromUtf8(c.text)), c.edition) << '"' << c.text << '"';
  }
}

// Matching works on trimmed text, yet the error keeps the spaces of " shop ", so the report shows
// what was really configured.
TEST(AppEdition, AnyOtherTextFailsNamingTheSettingAndTheUntrimmedValue) {
  try {
    (void)resolveAppEdition(QStringLiteral(" shop "));
    FAIL() << "no error";
  } catch (const InvalidEditionSetting& e) {
    EXPECT_EQ(e.settingName(), "ORVANTA_EDITION");
    EXPECT_EQ(e.rejectedValue(), " shop ");
    EXPECT_EQ(e.message(), "Expected retail or lounge");
  }
}

// Without an argument the function uses the build's own text, so this holds only for a lounge
// build.
TEST(AppEdition, TheBuildItselfIsLounge) { EXPECT_EQ(resolveAppEdition(), AppEdition::lounge); }

TEST(AppEdition, TextFormNamesTheValue) {
  EXPECT_EQ(appEditionText(AppEdition::lounge), "AppEdition.lounge");
  EXPECT_EQ(appEditionText(AppEdition::retail), "AppEdition.retail");
}

TEST(PlaceholderLoungeName, CountsBlankBrandAndSampleNamesAsNotSet) {
  for (const char* name : {"", "   ", "  Orvanta ", "PlayStation Café"}) {
    EXPECT_TRUE(isPlaceholderLoungeName(QString::fromUtf8(name))) << name;
  }
  // Trimming is the only leniency: letter case and the accent in Café both count.
  for (const char* name : {"orvanta", "Galaxy Lounge", "PlayStation Cafe"}) {
    EXPECT_FALSE(isPlaceholderLoungeName(QString::fromUtf8(name))) << name;
  }
}

TEST(SupportMailUri, CarriesTheArabicSubjectPercentEncodedAsUtf8) {
  const QUrl uri = AppConstants::supportMailUri();
  EXPECT_EQ(uri.scheme(), "mailto");
  EXPECT_EQ(uri.path(), AppConstants::supportMailbox());
  // D8 is a UTF-8 lead byte of Arabic letters, so its presence shows the encoding used.
  const QByteArray encoded = uri.toEncoded();
  EXPECT_TRUE(encoded.contains("subject=%D8")) << encoded.toStdString();
  EXPECT_EQ(QUrlQuery(uri).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
            AppConstants::supportMailSubject());
}

TEST(EditionDirectory, IsTheGivenFolderOnThisPlatform) {
  EXPECT_EQ(windowsEditionDirectory(QStringLiteral("/home/u/Documents")), "/home/u/Documents");
}

}  // namespace
}  // namespace orvanta
