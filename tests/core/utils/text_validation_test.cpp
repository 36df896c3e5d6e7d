/*
 * Checks the rule that keeps invisible control characters out of text fields. One table tests the
 * detection for one-line and multi-line fields, which differ only in line breaks. The second test
 * follows a finding outward, first as an optional message naming the field and then as a
 * ValidationException with the same message.
 */
#include "core/error/exceptions.h"
#include "core/utils/text_validation.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(TextValidation, RefusesControlCharactersAndKeepsLineBreaksOfMultiLineFields) {
  struct Case {
    const char* name;
    QString text;
    bool single;  // refused in a one-line field
    bool multi;   // refused in a multi-line field
  };
  // Zero-width joiners and emoji must pass, since ordinary writing uses them. U+2028 and U+2029
  // are refused even in multi-line fields, unlike line feed and carriage return.
  const Case cases[] = {
      {"Arabic with a digit", QStringLiteral("شاي ٢ كبير"), false, false},
      {"Latin and an emoji", QStringLiteral("Caf\u00e9 \U0001F600"), false, false},
      {"a joiner of Arabic and Persian spelling", QStringLiteral("می\u200cخواهم"), false, false},
      {"NUL", QStringLiteral("ab") + QChar(0) + QStringLiteral("c"), true, true},
      {"tab", QStringLiteral("a\tb"), true, true},
      {"line feed", QStringLiteral("a\nb"), true, false},
      {"carriage return and line feed", QStringLiteral("a\r\nb"), true, false},
      {"escape", QStringLiteral("a\u001B[2J"), true, true},
      {"DEL", QStringLiteral("a\u007F"), true, true},
      {"a C1 control", QStringLiteral("a\u0085b"), true, true},
      {"line separator", QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b"), true, true},
      {"paragraph separator", QStringLiteral("a") + QChar(0x2029) + QStringLiteral("b"), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a second argument the check applies the stricter one-line rule.
    EXPECT_EQ(holdsControlCharacters(c.text), c.single);
    EXPECT_EQ(holdsControlCharacters(c.text, TextLines::multi), c.multi);
  }
}

TEST(TextValidation, TheRefusalNamesTheField) {
  const QString field = QStringLiteral("اسم المورد");
  EXPECT_EQ(controlCharactersProblem(QStringLiteral("a\tb"), field), QStringLiteral("لا يُسمح برموز غير مرئية في اسم المورد"));
  EXPECT_EQ(controlCharactersProblem(QStringLiteral("ab"), field), std::nullopt);
  try {
    refuseControlCharacters(std::optional<QString>(QStringLiteral("x") + QChar(0)), field);
    ADD_FAILURE() << "a NUL passed";
  } catch (const ValidationException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("لا يُسمح برموز غير مرئية في اسم المورد"));
    EXPECT_EQ(e.code(), "VALIDATION_ERROR");
  }
  // An absent value has nothing to check and passes.
  EXPECT_NO_THROW(refuseControlCharacters(std::optional<QString>(), field));
}

}  // namespace
}  // namespace orvanta
