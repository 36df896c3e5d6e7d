/*
 * Checks that the helpers put a backslash before %, _ and the backslash itself, first as plain
 * strings and then against rows in SQLite. The second test joins kLikeEscapeClause to its query,
 * because LIKE in SQLite has no escape character unless the statement names one.
 */
#include "core/database/sql_like.h"

#include "support/dao_fixture.h"

namespace orvanta {
namespace {

TEST(SqlLike, EscapesTheWildcardsAndTheEscapeCharacter) {
  EXPECT_EQ(escapeLike(u"a_b%c\\d"), QStringLiteral("a\\_b\\%c\\\\d"));
  EXPECT_EQ(likePrefixPattern(u"key:1_"), QStringLiteral("key:1\\_%"));
  EXPECT_EQ(likeContainsPattern(u"50%"), QStringLiteral("%50\\%%"));
}

class SqlLikeOnFile : public testing::DaoTest {};

TEST_F(SqlLikeOnFile, KeyPatternsMatchTheKeyLiterallyInTheEngine) {
  sql("CREATE TABLE keys (k TEXT NOT NULL)");
  // The keys include near misses: an unescaped _ in note:a_b: would also match note:axb:1, and an
  // unescaped % in note:100% would also match note:1000:2.
  for (const char* key : {"note:a_b:1", "note:axb:1", "note:a_b", "note:100%:2", "note:1000:2", "note:a\\b:1"}) {
    sql("INSERT INTO keys (k) VALUES (?)", {key});
  }
  auto matching = [&](const QString& pattern) {
    return sync([&](AppDatabase& d) {
      QStringList found;
      for (const SqlRow& row : d.select("SELECT k FROM keys WHERE k LIKE ? " + std::string(kLikeEscapeClause) + " ORDER BY k",
                                        {pattern})) {
        found << row.at(0).toText();
      }
      return found;
    });
  };
  struct Case {
    QString pattern;
    QStringList found;
  };
  const std::vector<Case> cases = {
      {likePrefixPattern(u"note:a_b:"), {"note:a_b:1"}},
      {likePrefixPattern(u"note:100%"), {"note:100%:2"}},
      {likePrefixPattern(u"note:a\\b"), {"note:a\\b:1"}},
      {likeContainsPattern(u"_b"), {"note:a_b", "note:a_b:1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(matching(c.pattern), c.found) << c.pattern.toStdString();
}

}  // namespace
}  // namespace orvanta
