/*
 * Checks how passwords are turned into bytes, hashed with Argon2id, stored as text and verified
 * again. Expected hashes come from the separate argon2 program, run with a fixed salt, so the
 * hasher is not measured against itself. Small helpers wait for futures and turn a thrown
 * AppException into its code, which lets tables compare outcomes as plain text. Further tests
 * cover digit folding, hashes over the older low-byte form of a password, and malformed stored
 * text. The argon2 program has to be installed for the tests that use it.
 */
#include "core/error/exceptions.h"
#include "core/utils/logger.h"
#include "core/utils/password_hasher.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

namespace orvanta {
namespace {

// A salt the command-line program takes as an argument: printable ASCII, 16 bytes.
const QByteArray kSalt = QByteArrayLiteral("0123456789ABCDEF");

// An independent Argon2id computation with the same costs: the reference program, given its
// arguments as a list and the secret on standard input.
QByteArray referenceArgon2id(const QByteArray& secret, const QByteArray& salt) {
  QProcess argon2;
  argon2.start(QStringLiteral("argon2"), {QString::fromLatin1(salt), QStringLiteral("-id"), QStringLiteral("-t"),
                                          QStringLiteral("3"), QStringLiteral("-k"), QStringLiteral("65536"),
                                          QStringLiteral("-p"), QStringLiteral("4"), QStringLiteral("-l"),
                                          QStringLiteral("32"), QStringLiteral("-r")});
  // The empty result also makes a comparison with a real hash fail, so a missing program cannot
  // look like agreement.
  if (!argon2.waitForStarted(10000)) {
    ADD_FAILURE() << "the argon2 program is missing (scripts/install-deps installs it)";
    return {};
  }
  // The program reads the secret until end of input, so the write channel must be closed after
  // writing or it would keep waiting until the timeout. Passing the secret this way, with no line
  // break added, keeps the hashed bytes exact.
  argon2.write(secret);
  argon2.closeWriteChannel();
  argon2.waitForFinished(60000);
  EXPECT_EQ(argon2.exitCode(), 0) << argon2.readAllStandardError().toStdString();
  // With -r the program prints just the hash as hexadecimal digits and a line break, so decoding
  // gives the 32 raw bytes asked for with -l.
  return QByteArray::fromHex(argon2.readAllStandardOutput().trimmed());
}

// Waits the way the user-interface thread does: without blocking in result(), which would let Qt
// run a task that has not started yet on the waiting thread itself.
template <class T>
T awaitLikeTheUi(QFuture<T> future) {
  // qWaitFor() keeps handling events while it polls, for at most 120 seconds. After a timeout the
  // failure is recorded, but result() below still blocks until the future ends.
  EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 120000));
  return future.result();
}

// The stored text begins with '$', so splitting at '$' gives an empty field 0, then the algorithm,
// version, costs and salt as 1 to 4, and the hash as 5.
QString hashField(const QString& hashText) { return hashText.section(QLatin1Char('$'), 5, 5); }

// Reading result() rethrows an exception stored in the future, which is how a failure on another
// thread arrives here. Exceptions of other types are not caught and fail the test.
template <class T>
QString failureCode(QFuture<T> future) {
  try {
    (void)future.result();
  } catch (const AppException& e) {
    return e.code();
  }
  return QStringLiteral("none");
}

// The counterpart of failureCode() for a direct call. The returned value is dropped, so "none"
// means that nothing was thrown, whether the answer was true or false.
template <class Body>
QString codeOf(Body body) {
  try {
    (void)body();
  } catch (const AppException& e) {
    return e.code();
  }
  return QStringLiteral("none");
}

TEST(PasswordHasher, HashesAgreeWithAnIndependentArgon2idOverTheUtf8Password) {
  struct Case {
    const char* typed;
    const char* secret;  // what is hashed: UTF-8 of the digit-normalised password
  };
  for (const Case& c : {Case{"password123", "password123"}, Case{"كلمةسر٤٥٦", "كلمةسر456"},
                        Case{"۱۲۳abc", "123abc"}}) {
    const QString typed = QString::fromUtf8(c.typed);
    const QString text = PasswordHasher::hashPasswordWithSalt(typed, kSalt);
    EXPECT_EQ(PasswordHasher::passwordBytes(typed), QByteArray(c.secret)) << c.typed;
    // Fields 0 to 4 cover everything before the hash. The salt is written as hexadecimal of its
    // ASCII bytes: '0' becomes 30 and 'F' becomes 46.
    EXPECT_EQ(text.section(QLatin1Char('$'), 0, 4), "$argon2id$v=19$m=65536,t=3,p=4$30313233343536373839414243444546");
    // Both sides are compared as decoded bytes, so the letter case of the hexadecimal digits plays
    // no part.
    EXPECT_EQ(QByteArray::fromHex(hashField(text).toLatin1()), referenceArgon2id(c.secret, kSalt)) << c.typed;
  }
}

TEST(PasswordHasher, NewHashesHaveTheStoredFormAndARandomSaltAndAreMadeOffTheCallingThread) {
  std::mutex m;
  QThread* hashingThread = nullptr;
  // The sink runs on the thread that logs, so the message written during hashing reveals which
  // thread does the work. The mutex guards the pointer because two threads are involved.
  Logger::setSinkForTesting([&](const LogRecord& r) {
    std::lock_guard lock(m);
    if (r.message == QLatin1String("Hashing password with Argon2id")) hashingThread = QThread::currentThread();
  });
  const PasswordHasher hasher;
  const QString first = awaitLikeTheUi(hasher.hashPassword(QStringLiteral("s3cret-pass")));
  const QString second = awaitLikeTheUi(hasher.hashPassword(QStringLiteral("s3cret-pass")));
  // The sink holds references to the local mutex and pointer, so it must be removed before they go
  // out of scope.
  Logger::setSinkForTesting(nullptr);

  const QRegularExpression form(QStringLiteral("^\\$argon2id\\$v=19\\$m=65536,t=3,p=4\\$[0-9A-F]{32}\\$[0-9A-F]{64}$"));
  EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
  // The length is fixed: 9 for "$argon2id", 5 for "$v=19", 16 for the costs with their '$', 33 for
  // the salt and 65 for the hash, together 128.
  EXPECT_EQ(first.size(), 128);
  // The password is the same both times, so the difference comes from the salt.
  EXPECT_NE(first, second);
  EXPECT_NE(hashingThread, nullptr);
  EXPECT_NE(hashingThread, QThread::currentThread());
  EXPECT_TRUE(hasher.verifyPassword(QStringLiteral("s3cret-pass"), first).result());
  EXPECT_TRUE(hasher.verifyPassword(QStringLiteral("s3cret-pass"), second).result());
  EXPECT_FALSE(hasher.verifyPassword(QStringLiteral("s3cret-pasS"), first).result());
  // The error has to travel inside the future. Thrown by hashPassword() itself, it would escape
  // failureCode(), whose argument is evaluated before its try block is entered.
  EXPECT_EQ(failureCode(hasher.hashPassword(QString())), "EMPTY_PASSWORD");
}

TEST(PasswordHasher, DigitsVerifyInEveryScriptAndLowerCaseHexIsAccepted) {
  const QString ascii = PasswordHasher::hashPasswordWithSalt(QStringLiteral("pin2468x"), kSalt);
  const QString arabic = PasswordHasher::hashPasswordWithSalt(QString::fromUtf8("pin٢٤٦٨x"), kSalt);
  for (const char* typed : {"pin2468x", "pin٢٤٦٨x", "pin۲۴۶۸x"}) {
    EXPECT_TRUE(PasswordHasher::verifyPasswordNow(QString::fromUtf8(typed), ascii)) << typed;
    EXPECT_TRUE(PasswordHasher::verifyPasswordNow(QString::fromUtf8(typed), arabic)) << typed;
  }
  EXPECT_FALSE(PasswordHasher::verifyPasswordNow(QStringLiteral("pin2469x"), ascii));
  // The prefix is lower case already and this salt encodes to decimal digits alone, so toLower()
  // can change nothing but letters in the hash field.
  EXPECT_TRUE(PasswordHasher::verifyPasswordNow(QStringLiteral("pin2468x"), ascii.toLower()));
}

// Only digits fold: a separator is a character of the password like any other, in both
// directions.
TEST(PasswordHasher, SeparatorsAreKeptAsTyped) {
  struct Case {
    const char* hashed;
    const char* typed;
    bool verifies;
  };
  const Case cases[] = {
      {"pass.1word", "pass٫1word", false},
      {"pass٫1word", "pass.1word", false},
      {"pass٫1word", "pass٫١word", true},
      {"pass,1word", "pass٬1word", false},
      {"pass٬1word", "pass,1word", false},
      {"pass،1word", "pass,1word", false},
  };
  for (const Case& c : cases) {
    const QString hash = PasswordHasher::hashPasswordWithSalt(QString::fromUtf8(c.hashed), kSalt);
    EXPECT_EQ(PasswordHasher::verifyPasswordNow(QString::fromUtf8(c.typed), hash), c.verifies)
        << c.hashed << " / " << c.typed;
  }
  // The digit after the separator becomes 3, while the separator keeps its own UTF-8 bytes.
  EXPECT_EQ(PasswordHasher::passwordBytes(QString::fromUtf8("a٫٣")), QString::fromUtf8("a٫3").toUtf8());
}

TEST(PasswordHasher, PasswordsThatShareLowBytesNoLongerCollide) {
  const QString arabic = QString::fromUtf8("مرحبا بك");
  QString twin;  // each unit cut to its low byte: the Latin-1 text the old byte form confused it with
  // For example, U+0645 becomes U+0045, the letter E, while the space stays as it is.
  for (const QChar c : arabic) twin += QChar(c.unicode() & 0xFF);
  // These two checks establish the premise: the texts differ, yet their legacy bytes are equal.
  // Without them the refusal at the end would prove nothing about collisions.
  ASSERT_NE(twin, arabic);
  ASSERT_EQ(PasswordHasher::legacyPasswordBytes(arabic), PasswordHasher::legacyPasswordBytes(twin));

  const QString hash = PasswordHasher::hashPasswordWithSalt(arabic, kSalt);
  EXPECT_TRUE(PasswordHasher::verifyPasswordNow(arabic, hash));
  EXPECT_FALSE(PasswordHasher::verifyPasswordNow(twin, hash));
}

TEST(PasswordHasher, HashesWrittenByOlderInstallationsStillVerify) {
  struct Case {
    const char* typed;
    QByteArray oldSecret;  // the low byte of each UTF-16 unit, of the normalised or the typed text
  };
  // The second and third rows type the same password but hold different old secrets. The digit
  // U+0664 has the low byte 64 as typed, but 34 once folded to '4', so verification has to accept
  // both forms.
  const Case cases[] = {
      {"كلمة456", PasswordHasher::legacyPasswordBytes(QString::fromUtf8("كلمة456"))},
      {"كلمة٤٥٦", PasswordHasher::legacyPasswordBytes(QString::fromUtf8("كلمة456"))},
      {"كلمة٤٥٦", PasswordHasher::legacyPasswordBytes(QString::fromUtf8("كلمة٤٥٦"))},  // before digits were normalised
      // The Arabic decimal separator was never folded: its low byte is 'k'.
      {"pass٫١word", PasswordHasher::legacyPasswordBytes(QString::fromUtf8("pass٫1word"))},
  };
  for (const Case& c : cases) {
    // The old hash is built by the reference program from the legacy bytes, so the test does not
    // depend on the hasher still being able to write such hashes.
    const QString stored = PasswordHasher::hashText(kSalt, referenceArgon2id(c.oldSecret, kSalt));
    EXPECT_TRUE(PasswordHasher::verifyPasswordNow(QString::fromUtf8(c.typed), stored)) << c.typed;
    // Accepting the older forms must not loosen the match: this password differs from the first
    // three rows in its last digit alone.
    EXPECT_FALSE(PasswordHasher::verifyPasswordNow(QString::fromUtf8("كلمة457"), stored)) << c.typed;
  }
}

TEST(PasswordHasher, MalformedInputsFailWithTheirCodes) {
  // Well-formed text with a made-up hash: it passes the format checks and "pw" simply does not
  // match it.
  const QString good = PasswordHasher::hashText(kSalt, QByteArray(32, 'x'));
  const QString salt = QString::fromLatin1(kSalt.toHex());
  struct Case {
    const char* name;
    QString password;
    QString hash;
    const char* code;  // "none": answers false
  };
  // A wrong number of fields or another algorithm name is a format error, and a salt that cannot
  // be decoded or used is a verify error. A hash field of the wrong length is merely a mismatch.
  // The costs may even read "x" without causing a format error.
  const Case cases[] = {
      {"empty password", QString(), good, "EMPTY_PASSWORD"},
      {"empty hash", QStringLiteral("pw"), QString(), "EMPTY_HASH"},
      {"five fields", QStringLiteral("pw"), QStringLiteral("$argon2id$v=19$m=65536,t=3,p=4$") + salt, "INVALID_HASH_FORMAT"},
      {"seven fields", QStringLiteral("pw"), good + QStringLiteral("$00"), "INVALID_HASH_FORMAT"},
      {"argon2i", QStringLiteral("pw"), QString(good).replace("argon2id", "argon2i"), "INVALID_HASH_FORMAT"},
      {"odd salt digits", QStringLiteral("pw"), QStringLiteral("$argon2id$v=19$m=1,t=1,p=1$ABC$00"), "PASSWORD_VERIFY_ERROR"},
      {"salt not hexadecimal", QStringLiteral("pw"), QStringLiteral("$argon2id$v=19$x$") + salt.left(30) + "ZZ$00", "PASSWORD_VERIFY_ERROR"},
      {"salt too short for Argon2", QStringLiteral("pw"), QStringLiteral("$argon2id$v=19$x$00112233$00"), "PASSWORD_VERIFY_ERROR"},
      {"hash shorter than 32 bytes", QStringLiteral("pw"), QStringLiteral("$argon2id$v=19$x$") + salt + "$00FF", "none"},
      {"empty hash field", QStringLiteral("pw"), QStringLiteral("$argon2id$v=19$x$") + salt + "$", "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codeOf([&] { return PasswordHasher::verifyPasswordNow(c.password, c.hash); }), c.code) << c.name;
  }
  // "$a$b" splits into three fields instead of six, and the asynchronous call reports this through
  // its future.
  EXPECT_EQ(failureCode(PasswordHasher().verifyPassword(QStringLiteral("pw"), QStringLiteral("$a$b"))),
            "INVALID_HASH_FORMAT");
  EXPECT_FALSE(PasswordHasher().verifyPassword(QStringLiteral("pw"), good).result());
}

// Covers a difference in the last byte, in the first byte and in length alone. Two empty arrays
// count as equal, and a shared prefix such as "abc" in "abcd" does not.
TEST(PasswordHasher, ConstantTimeComparison) {
  EXPECT_TRUE(constantTimeEquals(QByteArray("abc"), QByteArray("abc")));
  EXPECT_TRUE(constantTimeEquals(QByteArray(), QByteArray()));
  EXPECT_FALSE(constantTimeEquals(QByteArray("abc"), QByteArray("abd")));
  EXPECT_FALSE(constantTimeEquals(QByteArray("xbc"), QByteArray("abc")));
  EXPECT_FALSE(constantTimeEquals(QByteArray("abc"), QByteArray("abcd")));
}

}  // namespace
}  // namespace orvanta
