/*
 * Drives the archive encoder and decoder with real files and compares the result, or the code of
 * the refusal, with what is expected. Most tests start from a valid archive built by the
 * hand-written fixture, change one thing and look at the code that comes back, so they do not
 * depend on the program's own encoder. The tests that do encode with the program read its output
 * back with both the decoder and the fixture's reader. The last test covers the date parser alone.
 */
#include "core/backup/backup_archive.h"

#include "core/backup/iso_date_time.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/utils/ordered_json.h"
#include "support/temp_data_folder.h"
#include "core/backup/archive_fixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::Images;
using testing::Json;

// Holds a small valid database and one image, from which the tests build their archives.
// Everything is made anew for each test, inside a temporary folder.
class BackupArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString db = folder_.file(QStringLiteral("source.db"));
    // A real SQLite file is needed here, because the decoder refuses a payload whose database part
    // is something else.
    testing::executeOnFile(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1);");
    database_ = testing::readBytes(db);
    image_ = QByteArray("png bytes of one image");
    images_ = {{testing::imageName(image_), image_}};
  }

  // The counter gives every archive its own file name, so a test can write several without
  // overwriting an earlier one.
  QString write(const QByteArray& bytes) {
    const QString path = folder_.file(QStringLiteral("archive-%1.qorb").arg(++count_));
    testing::writeBytes(path, bytes);
    return path;
  }

  // Reduces a decode to one word, "OK" or the code of the problem, so that a table can list
  // accepted and refused archives side by side.
  QString codeOf(const QByteArray& bytes, const std::optional<QString>& passphrase = std::nullopt) {
    const DecodeResult result = decodeBackupArchive(write(bytes), passphrase);
    if (const auto* problem = std::get_if<BackupProblem>(&result)) return problem->code();
    return QStringLiteral("OK");
  }

  // The edit is applied after the hash and the length were taken from the payload, so only the
  // header changes. The manifest carries no "manifestSha256", so an edit is judged on its own and
  // not reported as a checksum mismatch of the header.
  QByteArray v3(const std::function<void(Json&)>& edit = {}) {
    const QByteArray payload = testing::container(database_, images_);
    Json manifest = testing::manifestFor(3, payload, images_);
    if (edit) edit(manifest);
    return testing::archiveBytes(manifest, payload);
  }

  testing::TempDataFolder folder_;
  QByteArray database_;
  QByteArray image_;
  Images images_;
  int count_ = 0;
};

TEST_F(BackupArchiveTest, EncodedArchiveDecodesToTheSameManifestDatabaseAndImages) {
  BackupManifest manifest;
  // The 250 milliseconds make the test notice an encoder that drops fractions of a second; the
  // written text is checked further down.
  manifest.createdAt = DateTime::local(2026, 3, 14, 10, 0, 0, 250);
  manifest.rowCounts = {{QStringLiteral("t"), 1}};
  manifest.kind = BackupKind::scheduled;
  manifest.preferences = {{QStringLiteral("taxRate"), 0.14}, {QStringLiteral("cafeName"), QStringLiteral("صالة")}};
  const QByteArray second("another image");
  // The two images cover both accepted forms of a name, the bare hash and the one under
  // "resource_images/".
  const BackupMedia media = {{QString::fromStdString(testing::imageName(image_)), image_},
                             {QString::fromStdString(testing::imageName(second, "resource_images/")), second}};
  const QByteArray payload = encodeBackupContainer(database_, media);
  for (const auto& [name, bytes] : media) manifest.mediaEntries.push_back(describeBackupMedia(name, bytes));
  // The payload has to be complete before the manifest can be finished, since its hash and its
  // length go into the header.
  manifest.payloadSha256 = testing::sha256Hex(payload);
  manifest.payloadBytes = payload.size();

  const DecodeResult result = decodeBackupArchive(write(encodeBackupArchive(manifest, payload)), std::nullopt);
  // The message is evaluated only if the assertion fails, and then the result does hold a
  // BackupProblem, so std::get does not throw.
  ASSERT_TRUE(std::holds_alternative<DecodedArchive>(result)) << std::get<BackupProblem>(result).code().toStdString();
  const auto& decoded = std::get<DecodedArchive>(result);
  EXPECT_EQ(decoded.manifest, manifest);
  EXPECT_EQ(decoded.databaseBytes, database_);
  EXPECT_EQ(decoded.media, media);
  EXPECT_EQ(decoded.preferences, manifest.preferences);

  // The independent reader sees the keys in the written order and the container laid out.
  const auto read = testing::splitArchive(encodeBackupArchive(manifest, payload));
  // The JSON type keeps members in the order they were read, so this list is the order in the file
  // and not an alphabetical one.
  std::vector<std::string> keys;
  for (const auto& item : read.manifest.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"formatVersion", "appVersion", "schemaVersion", "createdAt", "payloadSha256",
                                            "payloadBytes", "rowCounts", "kind", "preferences", "mediaCount", "mediaBytes",
                                            "mediaEntries", "missingMedia", "missingMediaCount", "manifestSha256"}));
  EXPECT_EQ(read.manifest["createdAt"], "2026-03-14T10:00:00.250");
  // The seal is the hash of the line without its own member.
  Json unsealed = read.manifest;
  // Dumping the rest again gives back the written text only because the member order is kept and
  // the encoder writes compact JSON.
  unsealed.erase("manifestSha256");
  EXPECT_EQ(read.manifest["manifestSha256"], testing::sha256Hex(QByteArray::fromStdString(unsealed.dump())).toStdString());
  const auto container = testing::splitContainer(read.payload);
  EXPECT_TRUE(container.wellFormed);
  EXPECT_EQ(container.database, database_);
  EXPECT_EQ(container.images.size(), 2u);
}

// The header of an archive written now is covered by its own checksum; one written before,
// without it, still reads, edited header and all.
TEST_F(BackupArchiveTest, TheManifestIsCoveredByItsOwnChecksum) {
  BackupManifest manifest;
  manifest.createdAt = DateTime::local(2026, 3, 14, 10, 0);
  manifest.rowCounts = {{QStringLiteral("t"), 1}};
  manifest.preferences = {{QStringLiteral("taxRate"), 0.14}};
  const QByteArray payload = encodeBackupContainer(database_, {});
  manifest.payloadSha256 = testing::sha256Hex(payload);
  manifest.payloadBytes = payload.size();
  const QByteArray written = encodeBackupArchive(manifest, payload);
  const qsizetype split = written.indexOf('\n');
  const QByteArray line = written.left(split);
  // The seal is everything from the comma before the member to the closing brace, 19 + 64 + 2 = 85
  // characters. The line without it, with a brace put back, is the header as it was before
  // sealing.
  const QByteArray seal = line.mid(line.indexOf(",\"manifestSha256\""));
  const QByteArray bare = line.left(line.size() - seal.size()) + '}';
  // The rest starts at the newline itself, so a replaced header keeps its separator and the
  // untouched payload.
  const auto withLine = [&](const QByteArray& header) { return header + written.mid(split); };
  // "0.14" and "5.00" are equally long, so the edit changes the content of the line but not its
  // length.
  const auto edited = [](QByteArray text) { return text.replace("\"taxRate\":0.14", "\"taxRate\":5.00"); };
  // Skips the colon and the opening quote, then takes the 64 hex digits of the SHA-256.
  const QByteArray hex = seal.mid(seal.indexOf(":\"") + 2, 64);
  struct Case {
    const char* name;
    QByteArray header;
    const char* code;
  };
  // A seal counts only in the exact form the encoder writes: lower-case hex, once, as the last
  // member. The case with the seal moved first drops its leading comma and its brace and puts it
  // right after the opening brace. Without a seal nothing covers the header, so even the edited
  // one reads.
  const Case cases[] = {
      {"as written", line, "OK"},
      {"a preference edited", edited(line), "CHECKSUM_MISMATCH"},
      {"the seal's hash in capitals", QByteArray(line).replace(hex, hex.toUpper()), "CHECKSUM_MISMATCH"},
      {"the seal moved first", "{" + seal.mid(1, seal.size() - 2) + "," + bare.mid(1), "CHECKSUM_MISMATCH"},
      {"the seal twice", line.left(line.size() - 1) + seal, "CHECKSUM_MISMATCH"},
      {"written before the seal", bare, "OK"},
      {"written before the seal, then edited", edited(bare), "OK"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codeOf(withLine(c.header)), QString::fromLatin1(c.code)) << c.name;
  }
  // Proves that the replacement found its text; otherwise the edited cases would have tested an
  // unchanged line.
  ASSERT_NE(edited(line), line);
}

TEST_F(BackupArchiveTest, DecodingToAFileWritesTheDatabaseThere) {
  const QString target = folder_.file(QStringLiteral("payload.db"));
  const DecodeResult result = decodeBackupArchiveToFile(write(v3()), std::nullopt, target);
  ASSERT_TRUE(std::holds_alternative<DecodedArchive>(result));
  // The database went to the file, so the result does not carry a second copy in memory.
  EXPECT_TRUE(std::get<DecodedArchive>(result).databaseBytes.isEmpty());
  EXPECT_EQ(testing::readBytes(target), database_);
}

TEST_F(BackupArchiveTest, RefusedArchiveLeavesNoDatabaseFileBehind) {
  const QString target = folder_.file(QStringLiteral("payload.db"));
  const QByteArray notSqlite("not a database at all");
  // The container is well formed and its hash is right, so the decoder gets as far as the database
  // bytes before it refuses. That is the case in which a target file could be left over.
  const QByteArray payload = testing::container(notSqlite, {});
  const DecodeResult result =
      decodeBackupArchiveToFile(write(testing::archiveBytes(testing::manifestFor(3, payload), payload)), std::nullopt, target);
  EXPECT_EQ(std::get<BackupProblem>(result).code(), QStringLiteral("PAYLOAD_NOT_SQLITE"));
  EXPECT_FALSE(QFile::exists(target));
}

TEST_F(BackupArchiveTest, VersionOneAndTwoPayloadsAreTheDatabaseItself) {
  for (int version : {1, 2}) {
    // Here the payload is the bare database, without the container header or any images.
    Json manifest = testing::manifestFor(version, database_);
    // A text in this place would be refused in version 3, so success shows that the older versions
    // do not look at the key.
    manifest["mediaEntries"] = "ignored in old versions";
    const DecodeResult result = decodeBackupArchive(write(testing::archiveBytes(manifest, database_)), std::nullopt);
    ASSERT_TRUE(std::holds_alternative<DecodedArchive>(result)) << version;
    EXPECT_EQ(std::get<DecodedArchive>(result).databaseBytes, database_);
    EXPECT_TRUE(std::get<DecodedArchive>(result).media.empty());
  }
}

TEST_F(BackupArchiveTest, FileLevelRefusals) {
  EXPECT_EQ(std::get<BackupProblem>(decodeBackupArchive(folder_.file(QStringLiteral("none.qorb")), std::nullopt)).code(),
            QStringLiteral("BACKUP_UNREADABLE"));
  EXPECT_EQ(codeOf(QByteArray()), QStringLiteral("BACKUP_UNREADABLE"));
  // Neither of these two has a newline. At 65,536 bytes the file simply has no separator; with one
  // byte more the header is already past its limit, and the code changes.
  EXPECT_EQ(codeOf(QByteArray(65'536, 'a')), QStringLiteral("BACKUP_UNREADABLE"));
  EXPECT_EQ(codeOf(QByteArray(65'537, 'a')), QStringLiteral("MANIFEST_TOO_LARGE"));

  // The separator must lie within the first 65,536 bytes: a 65,535-byte manifest line is read,
  // a 65,536-byte one is too large.
  const auto padded = [&](size_t lineLength) {
    const QByteArray payload = testing::container(database_, images_);
    Json manifest = testing::manifestFor(3, payload, images_);
    manifest["padding"] = "";
    // The length is measured with the padding member present but empty. Each 'p' then adds exactly
    // one character, because it needs no escaping, so the line comes out at lineLength, which must
    // not be below this base.
    const size_t base = manifest.dump().size();
    manifest["padding"] = std::string(lineLength - base, 'p');
    return testing::archiveBytes(manifest, payload);
  };
  // With a line of 65,535 bytes the newline is the 65,536th byte, the last one that may hold it.
  EXPECT_EQ(codeOf(padded(65'535)), QStringLiteral("OK"));
  EXPECT_EQ(codeOf(padded(65'536)), QStringLiteral("MANIFEST_TOO_LARGE"));
}

TEST_F(BackupArchiveTest, ManifestRefusals) {
  struct Case {
    const char* name;
    std::function<void(Json&)> edit;
    const char* code;
  };
  // Each case edits a fresh valid manifest. Types count as well as values: 3.0 is refused as a
  // format version although it equals 3. Format 4 with bad row counts is malformed and not
  // unknown, so the shape is checked before the version. Schemas 15 and 30 are read, while 14 and
  // 31 are refused. An absent or null kind and an unknown key do no harm.
  const std::vector<Case> cases = {
      {"appVersion missing", [](Json& m) { m.erase("appVersion"); }, "MANIFEST_MALFORMED"},
      {"appVersion empty", [](Json& m) { m["appVersion"] = ""; }, "MANIFEST_MALFORMED"},
      {"schemaVersion text", [](Json& m) { m["schemaVersion"] = "30"; }, "MANIFEST_MALFORMED"},
      {"formatVersion decimal", [](Json& m) { m["formatVersion"] = 3.0; }, "MANIFEST_MALFORMED"},
      {"payloadSha256 empty", [](Json& m) { m["payloadSha256"] = ""; }, "MANIFEST_MALFORMED"},
      {"payloadBytes negative", [](Json& m) { m["payloadBytes"] = -1; }, "MANIFEST_MALFORMED"},
      {"rowCounts a list", [](Json& m) { m["rowCounts"] = Json::array(); }, "MANIFEST_MALFORMED"},
      {"createdAt unparseable", [](Json& m) { m["createdAt"] = "yesterday"; }, "MANIFEST_MALFORMED"},
      {"createdAt impossible day", [](Json& m) { m["createdAt"] = "2026-02-30T10:00:00"; }, "MANIFEST_MALFORMED"},
      {"row count negative", [](Json& m) { m["rowCounts"]["t"] = -1; }, "MANIFEST_MALFORMED"},
      {"row count decimal", [](Json& m) { m["rowCounts"]["t"] = 1.5; }, "MANIFEST_MALFORMED"},
      {"kind unknown", [](Json& m) { m["kind"] = "weekly"; }, "MANIFEST_MALFORMED"},
      {"kind a number", [](Json& m) { m["kind"] = 1; }, "MANIFEST_MALFORMED"},
      {"preference an object", [](Json& m) { m["preferences"] = {{"taxRate", Json::object()}}; }, "MANIFEST_MALFORMED"},
      {"preferences a list", [](Json& m) { m["preferences"] = Json::array(); }, "MANIFEST_MALFORMED"},
      {"encryption a text", [](Json& m) { m["encryption"] = "aes"; }, "MANIFEST_MALFORMED"},
      {"format 4", [](Json& m) { m["formatVersion"] = 4; }, "FORMAT_UNKNOWN"},
      {"format 4 with bad rowCounts", [](Json& m) { m["formatVersion"] = 4; m["rowCounts"] = 3; }, "MANIFEST_MALFORMED"},
      {"format 0", [](Json& m) { m["formatVersion"] = 0; }, "FORMAT_UNKNOWN"},
      {"schema 14", [](Json& m) { m["schemaVersion"] = 14; }, "SCHEMA_TOO_OLD"},
      {"schema 31", [](Json& m) { m["schemaVersion"] = 31; }, "SCHEMA_TOO_NEW"},
      {"schema 15", [](Json& m) { m["schemaVersion"] = 15; }, "OK"},
      {"kind absent", [](Json& m) { m.erase("kind"); }, "OK"},
      {"kind null", [](Json& m) { m["kind"] = nullptr; }, "OK"},
      {"unknown key", [](Json& m) { m["extra"] = Json::array(); }, "OK"},
      {"payloadBytes one more", [](Json& m) { m["payloadBytes"] = m["payloadBytes"].get<int64_t>() + 1; }, "PAYLOAD_TRUNCATED"},
      {"checksum upper-case", [](Json& m) {
         std::string sha = m["payloadSha256"];
         // Digits stay as they are and only the letters change, so the value is the same number;
         // the decoder compares the text and refuses it.
         for (char& c : sha) c = static_cast<char>(std::toupper(c));
         m["payloadSha256"] = sha;
       }, "CHECKSUM_MISMATCH"},
  };
  for (const Case& c : cases) EXPECT_EQ(codeOf(v3(c.edit)), QString::fromLatin1(c.code)) << c.name;

  EXPECT_EQ(codeOf(QByteArray("{\"a\":\xff}\npayload")), QStringLiteral("MANIFEST_MALFORMED"));
  EXPECT_EQ(codeOf(QByteArray("{\"a\":\"\xc3\x28\"}\npayload")), QStringLiteral("MANIFEST_MALFORMED"));
  EXPECT_EQ(codeOf(QByteArray("{\"a\":\npayload")), QStringLiteral("MANIFEST_MALFORMED"));
  EXPECT_EQ(codeOf(QByteArray("[1,2]\npayload")), QStringLiteral("MANIFEST_MALFORMED"));
}

TEST_F(BackupArchiveTest, MediaRefusals) {
  struct Case {
    const char* name;
    std::function<void(Json&)> edit;
    const char* code;
  };
  // The name and the hash agree with each other, so an entry made here is wrong only in what the
  // case passes in or does with it.
  const auto entry = [](int64_t bytes, char fill) {
    const std::string sha(64, fill);
    return Json{{"name", sha + ".png"}, {"bytes", bytes}, {"sha256", sha}};
  };
  // Absent and null are treated alike for the list of missing images and for its count: both are
  // refused, unlike the optional "kind" of the manifest.
  const std::vector<Case> cases = {
      {"entries absent", [](Json& m) { m.erase("mediaEntries"); }, "MEDIA_INVALID"},
      {"entries an object", [](Json& m) { m["mediaEntries"] = Json::object(); }, "MEDIA_INVALID"},
      {"count 2 with one entry", [](Json& m) { m["mediaCount"] = 2; }, "MEDIA_INVALID"},
      {"count absent", [](Json& m) { m.erase("mediaCount"); }, "MEDIA_INVALID"},
      {"bytes sum wrong", [](Json& m) { m["mediaBytes"] = 1; }, "MEDIA_INVALID"},
      {"entry of 0 bytes", [&](Json& m) { m["mediaEntries"] = Json::array({entry(0, 'a')}); }, "MEDIA_INVALID"},
      {"entry of 5,242,881 bytes", [&](Json& m) { m["mediaEntries"] = Json::array({entry(5'242'881, 'a')}); }, "MEDIA_INVALID"},
      {"27 entries of 5,000,000 bytes", [&](Json& m) {
         Json list = Json::array();
         for (int i = 0; i < 27; ++i) {
           // The last two digits count in hex, so i = 17 ends in "11" and i = 26 in "1a". All
           // names differ, and each size is under the one refused in the case above, so what
           // remains is the total of 27 * 5,000,000 = 135,000,000 bytes. The edit leaves the count
           // and the sum as they were, so the code also shows that the total is judged before
           // those two.
           const std::string sha = std::string(62, 'a') + "0123456789abcdef"[i / 16] + "0123456789abcdef"[i % 16];
           list.push_back(Json{{"name", sha + ".jpg"}, {"bytes", 5'000'000}, {"sha256", sha}});
         }
         m["mediaEntries"] = list;
       }, "MEDIA_TOO_LARGE"},
      {"name twice", [&](Json& m) { m["mediaEntries"] = Json::array({entry(10, 'a'), entry(10, 'a')}); }, "MEDIA_INVALID"},
      {"name with upper-case hex", [&](Json& m) { m["mediaEntries"][0]["name"] = std::string(64, 'A') + ".png"; }, "MEDIA_INVALID"},
      {"name with a path", [&](Json& m) { m["mediaEntries"][0]["name"] = "../" + m["mediaEntries"][0]["name"].get<std::string>(); }, "MEDIA_INVALID"},
      {"product_images prefix", [&](Json& m) { m["mediaEntries"][0]["name"] = "product_images/" + m["mediaEntries"][0]["name"].get<std::string>(); }, "MEDIA_INVALID"},
      {"sha differs from name", [&](Json& m) { m["mediaEntries"][0]["sha256"] = std::string(64, 'b'); }, "MEDIA_INVALID"},
      {"missing list too long", [](Json& m) {
         Json list = Json::array();
         for (int i = 0; i < 51; ++i) list.push_back("media/product_images/" + std::string(64, 'c') + ".png");
         m["missingMedia"] = list;
       }, "MEDIA_INVALID"},
      {"missing not a reference", [](Json& m) { m["missingMedia"] = Json::array({"media/other/x.png"}); }, "MEDIA_INVALID"},
      {"missing count below list", [](Json& m) {
         m["missingMedia"] = Json::array({"media/product_images/" + std::string(64, 'c') + ".png"});
         // The count may not be lower than the number of listed references, here 0 against 1.
         m["missingMediaCount"] = 0;
       }, "MEDIA_INVALID"},
      {"missing list absent", [](Json& m) { m.erase("missingMedia"); }, "MEDIA_INVALID"},
      {"missing list null", [](Json& m) { m["missingMedia"] = nullptr; }, "MEDIA_INVALID"},
      {"missing count absent", [](Json& m) { m.erase("missingMediaCount"); }, "MEDIA_INVALID"},
      {"missing count null", [](Json& m) { m["missingMediaCount"] = nullptr; }, "MEDIA_INVALID"},
      {"missing count fractional", [](Json& m) { m["missingMediaCount"] = 1.5; }, "MEDIA_INVALID"},
      {"missing listed with a larger count", [](Json& m) {
         m["missingMedia"] = Json::array({"media/resource_images/" + std::string(64, 'c') + ".webp"});
         // The other way round is fine: the list may name only some of the missing images, here 1
         // of 70.
         m["missingMediaCount"] = 70;
       }, "OK"},
  };
  for (const Case& c : cases) EXPECT_EQ(codeOf(v3(c.edit)), QString::fromLatin1(c.code)) << c.name;
}

TEST_F(BackupArchiveTest, PayloadAndContainerRefusals) {
  QByteArray archive = v3();
  // A payload longer than the manifest says gets the same code as one that is too short.
  EXPECT_EQ(codeOf(archive + 'x'), QStringLiteral("PAYLOAD_TRUNCATED"));
  QByteArray changed = archive;
  // Flipping the lowest bit keeps the length, so only the hash can notice the change.
  changed[changed.size() - 1] = static_cast<char>(changed.back() ^ 1);
  EXPECT_EQ(codeOf(changed), QStringLiteral("CHECKSUM_MISMATCH"));

  // The payload and the images are given separately: the payload is stored as it is, while the
  // images fill the media entries of the manifest. A case can therefore let the two disagree.
  struct Case {
    const char* name;
    QByteArray payload;
    Images images;
    const char* code;
  };
  QByteArray extra = testing::container(database_, images_) + 'x';
  QByteArray magic = testing::container(database_, images_);
  magic[3] = 'X';
  QByteArray nonAscii = testing::container(database_, images_);
  // A magic with a byte outside ASCII gets a different code from one with merely a wrong letter,
  // so both are tested.
  nonAscii[2] = static_cast<char>(0xC9);
  QByteArray countTwo = testing::container(database_, images_);
  // The image count fills bytes 12 to 15 with its lowest byte last, so this turns 1 into 2 while
  // only one image follows.
  countTwo[15] = 2;
  QByteArray pastTheEnd = testing::container(database_, images_);
  pastTheEnd[8] = 0x20;  // 536,870,912 + the low bytes of the real length
  QByteArray manyImages = testing::container(database_, images_);
  manyImages[14] = 0x01;  // 257 images
  // The 64-bit length form: D = 0xFFFFFFFF, then the length in 8 bytes after the image count.
  const auto wide = [&](uint64_t length) {
    QByteArray out("QRMEDIA3");
    testing::putU32(out, 0xFFFFFFFFu);
    testing::putU32(out, 0);
    // The upper half goes first: a length of 2^62 is written as 40000000 00000000.
    testing::putU32(out, static_cast<uint32_t>(length >> 32));
    testing::putU32(out, static_cast<uint32_t>(length));
    return out + database_;
  };
  // The 64-bit form is refused for a length that fits the short field, so a database has only one
  // valid header. A length of 0xFFFFFFFF is the smallest that needs the wide form; it passes that
  // rule and fails because the container is far shorter. The ten-byte container states its size,
  // since the text would otherwise end at the first null byte.
  const std::vector<Case> cases = {
      {"extra byte after the last image", extra, images_, "MEDIA_INVALID"},
      {"magic differs in one letter", magic, images_, "MEDIA_INVALID"},
      {"magic not ASCII", nonAscii, images_, "MANIFEST_MALFORMED"},
      {"image count differs", countTwo, images_, "MEDIA_INVALID"},
      {"database length past the container's end", pastTheEnd, images_, "MEDIA_INVALID"},
      {"more than 256 images", manyImages, images_, "MEDIA_TOO_LARGE"},
      {"64-bit length form for a length the short field holds", wide(static_cast<uint64_t>(database_.size())), {}, "MEDIA_INVALID"},
      {"64-bit length above what SQLite can hold", wide(uint64_t{1} << 62), {}, "MEDIA_TOO_LARGE"},
      {"64-bit length past the container's end", wide(0xFFFFFFFFu), {}, "MEDIA_INVALID"},
      {"short container", QByteArray("QRMEDIA3\0\0", 10), images_, "MEDIA_INVALID"},
      {"image bytes not their hash",
       testing::container(database_, {{testing::imageName(image_), QByteArray("xng bytes of one image")}}), images_,
       "MEDIA_INVALID"},
      {"database not SQLite", testing::container(QByteArray("plain text"), images_), images_, "PAYLOAD_NOT_SQLITE"},
  };
  for (const Case& c : cases) {
    // The hash is taken from the altered payload, so the checksum passes and the refusal comes
    // from the checks on the container.
    Json manifest = testing::manifestFor(3, c.payload, c.images);
    EXPECT_EQ(codeOf(testing::archiveBytes(manifest, c.payload)), QString::fromLatin1(c.code)) << c.name;
  }
}

TEST_F(BackupArchiveTest, ProtectedArchives) {
  const QByteArray plain = testing::container(database_, images_);
  // The passphrase is not ASCII, so the test also requires the decoder to turn it into UTF-8 as
  // encrypt() does.
  const auto sealed = testing::encrypt(plain, QStringLiteral("سر"));
  const auto protectedArchive = [&](const std::function<void(Json&)>& edit = {}) {
    // The hash covers the ciphertext. A damaged archive can therefore be told from a wrong
    // passphrase: below, it gives a checksum mismatch even though the passphrase is right.
    Json manifest = testing::manifestFor(3, sealed.ciphertext, images_);
    manifest["encryption"] = sealed.encryption;
    if (edit) edit(manifest);
    return testing::archiveBytes(manifest, sealed.ciphertext);
  };
  EXPECT_EQ(codeOf(protectedArchive()), QStringLiteral("PASSPHRASE_REQUIRED"));
  // A passphrase that is given but empty counts as none, so the user is asked for one and not told
  // that it is wrong.
  EXPECT_EQ(codeOf(protectedArchive(), QString()), QStringLiteral("PASSPHRASE_REQUIRED"));
  EXPECT_EQ(codeOf(protectedArchive(), QStringLiteral("wrong")), QStringLiteral("PASSPHRASE_WRONG"));
  EXPECT_EQ(codeOf(protectedArchive(), QStringLiteral("سر")), QStringLiteral("OK"));
  QByteArray damaged = protectedArchive();
  damaged[damaged.size() - 3] = static_cast<char>(damaged[damaged.size() - 3] ^ 0x10);
  EXPECT_EQ(codeOf(damaged, QStringLiteral("سر")), QStringLiteral("CHECKSUM_MISMATCH"));

  const DecodeResult opened = decodeBackupArchive(write(protectedArchive()), QStringLiteral("سر"));
  ASSERT_TRUE(std::holds_alternative<DecodedArchive>(opened));
  EXPECT_EQ(std::get<DecodedArchive>(opened).databaseBytes, database_);

  // Decoded into a file, the payload is decrypted through a scratch file beside it, which goes
  // again on every path; a wrong passphrase leaves neither file.
  const QString target = folder_.file(QStringLiteral("decrypted.db"));
  // Both attempts use the same archive and the same target, the wrong passphrase first, so the
  // second also shows that the first left nothing in its way.
  const QString archive = write(protectedArchive());
  EXPECT_EQ(std::get<BackupProblem>(decodeBackupArchiveToFile(archive, QStringLiteral("wrong"), target)).code(),
            QStringLiteral("PASSPHRASE_WRONG"));
  EXPECT_FALSE(QFile::exists(target));
  ASSERT_TRUE(std::holds_alternative<DecodedArchive>(decodeBackupArchiveToFile(archive, QStringLiteral("سر"), target)));
  EXPECT_EQ(testing::readBytes(target), database_);
  // QDir::Hidden also finds a scratch file whose name starts with a dot, which a plain listing
  // would pass over.
  EXPECT_EQ(QDir(folder_.path()).entryList({QStringLiteral("*.plain")}, QDir::Files | QDir::Hidden), QStringList());

  // The envelope is bounded: a crafted header can neither hang the key derivation nor pass a
  // short tag or nonce.
  struct Case {
    const char* name;
    std::function<void(Json&)> edit;
  };
  // The passphrase is right and the payload is unchanged, so each refusal comes from the envelope
  // alone. The accepted archive above has 1,000 iterations, a 16-byte salt, a 12-byte nonce and a
  // 16-byte tag; each length case shortens one of these.
  const std::vector<Case> bad = {
      {"iterations 0", [](Json& m) { m["encryption"]["iterations"] = 0; }},
      {"iterations above 10,000,000", [](Json& m) { m["encryption"]["iterations"] = 10'000'001; }},
      {"nonce of 8 bytes", [](Json& m) { m["encryption"]["nonce"] = QByteArray(8, 'n').toBase64().toStdString(); }},
      {"tag of 12 bytes", [](Json& m) { m["encryption"]["mac"] = QByteArray(12, 't').toBase64().toStdString(); }},
      {"salt of 8 bytes", [](Json& m) { m["encryption"]["salt"] = QByteArray(8, 's').toBase64().toStdString(); }},
      {"salt not base64", [](Json& m) { m["encryption"]["salt"] = "***"; }},
      {"kdf missing", [](Json& m) { m["encryption"].erase("kdf"); }},
  };
  for (const Case& c : bad) EXPECT_EQ(codeOf(protectedArchive(c.edit), QStringLiteral("سر")), QStringLiteral("MANIFEST_MALFORMED")) << c.name;
}

TEST_F(BackupArchiveTest, PreferencesAreFilteredThroughTheAllowlist) {
  const DecodeResult result = decodeBackupArchive(write(v3([](Json& m) {
    // One entry for each way out: a known key with the wrong type, an integer that becomes 14.0, a
    // key not on the list and a null.
    m["preferences"] = {{"cafeName", 5}, {"taxRate", 14}, {"unknownKey", "x"}, {"hourlyRatePiastres", nullptr}};
  })), std::nullopt);
  ASSERT_TRUE(std::holds_alternative<DecodedArchive>(result));
  const auto& decoded = std::get<DecodedArchive>(result);
  EXPECT_EQ(decoded.preferences, (BusinessPreferenceMap{{QStringLiteral("taxRate"), 14.0}}));
  // The manifest keeps what the file said, so the unknown key and the wrongly typed one are still
  // there; only decoded.preferences is filtered.
  EXPECT_EQ(decoded.manifest.preferences.size(), 3u);  // the null one dropped
}

TEST_F(BackupArchiveTest, ContainerEncodingRefusesWhatDecodingWouldRefuse) {
  EXPECT_THROW((void)encodeBackupContainer(database_, {{QStringLiteral("not-a-hash.png"), image_}}), BackupProblem);
  // This name has the right shape, but 64 times 'a' is not the hash of the image, so the encoder
  // must compare it with the bytes.
  EXPECT_THROW((void)encodeBackupContainer(database_, {{QString(64, QLatin1Char('a')) + QStringLiteral(".png"), image_}}),
               BackupProblem);
  try {
    (void)describeBackupMedia(QString::fromStdString(testing::imageName(QByteArray("other"))), image_);
    // Reached only if nothing was thrown. The block is written out, without EXPECT_THROW, so that
    // the code of the problem can be checked too.
    ADD_FAILURE();
  } catch (const BackupProblem& problem) {
    EXPECT_EQ(problem.code(), QStringLiteral("MEDIA_INVALID"));
  }
}

// The database part has no limit of its own: a database up to 4,294,967,294 bytes keeps the
// 16-byte header of the first readers, a longer one is written with the 64-bit length after the
// image count. Sparse files of those lengths keep the check cheap; the sink stops the streaming
// once it has the header.
TEST_F(BackupArchiveTest, TheContainerHeaderWidensOnlyForDatabasesThe32BitLengthCannotHold) {
  // Thrown by the sink to leave the streaming early; it carries nothing and is caught a few lines
  // further down.
  struct Enough {};
  // Returns the header as hex. If a step fails it returns a short text instead, which matches no
  // expected value and so shows up in the failure message.
  const auto header = [&](int64_t length) -> QByteArray {
    const QString path = folder_.file(QStringLiteral("sparse-%1.db").arg(length));
    QFile file(path);
    // The resize sets the length without writing data, so on a file system with sparse files even
    // 4 GiB take next to no space.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(length)) return "no file";
    file.close();
    const BackupMedia none;
    const ContainerPlan plan = planBackupContainer(path, none);
    QByteArray head;
    try {
      streamBackupContainer(plan, [&](const char* data, size_t size) {
        head.append(data, static_cast<qsizetype>(size));
        // The longer header has 24 bytes, so that many are collected in either case; for the short
        // form the surplus is the start of the database and is cut off below.
        if (head.size() >= 24) throw Enough{};
      });
    } catch (const Enough&) {
    }
    QFile::remove(path);
    // 0xFFFFFFFF in the short field marks the wide form, so a database of exactly that length can
    // no longer use the short one. The limit is therefore >= and not >.
    const int64_t headerBytes = length >= 0xFFFFFFFFLL ? 24 : 16;
    if (plan.containerBytes() != headerBytes + length) return "wrong length";
    return head.left(headerBytes).toHex();
  };
  // 536,870,913 is 0x20000001 and follows the eight bytes of "QRMEDIA3". The next value is the
  // largest that fits the short field, and the third is the first to need the wide form. In the
  // last one the length spills into the upper half, as 00000001 00000010.
  EXPECT_EQ(header(536'870'913), QByteArray("51524d454449413320000001" "00000000"));
  EXPECT_EQ(header(0xFFFFFFFELL), QByteArray("51524d4544494133fffffffe" "00000000"));
  EXPECT_EQ(header(0xFFFFFFFFLL), QByteArray("51524d4544494133ffffffff" "00000000" "00000000ffffffff"));
  EXPECT_EQ(header(0x1'0000'0010LL), QByteArray("51524d4544494133ffffffff" "00000000" "0000000100000010"));
}

TEST(IsoDateTimeTest, ReadsTheStoredFormsAndRefusesOthers) {
  EXPECT_EQ(parseIsoDateTime(u"2026-03-14T10:00:00.250"), DateTime::local(2026, 3, 14, 10, 0, 0, 250));
  // Six decimals reach down to microseconds: .000123 is 0 milliseconds and 123 microseconds.
  EXPECT_EQ(parseIsoDateTime(u"2026-03-14T10:00:00.000123"), DateTime::local(2026, 3, 14, 10, 0, 0, 0, 123));
  EXPECT_EQ(parseIsoDateTime(u"2026-03-14T10:00:00Z"), DateTime::utc(2026, 3, 14, 10).toLocal());
  // 12:00 at two hours ahead of UTC is 10:00 UTC. Both sides are converted to local time, so the
  // result does not depend on the time zone of the machine.
  EXPECT_EQ(parseIsoDateTime(u"2026-03-14T12:00:00+02:00"), DateTime::utc(2026, 3, 14, 10).toLocal());
  EXPECT_EQ(parseIsoDateTime(u"2026-03-14"), DateTime::local(2026, 3, 14));
  // In turn: nothing at all, a month 13, an hour 25, the day written first, and a time with a
  // space and a stray letter around its offset.
  for (const char16_t* bad : {u"", u"2026-13-01", u"2026-03-14T25:00", u"14/03/2026", u"2026-03-14T10:00:00 +02:00x"}) {
    EXPECT_FALSE(parseIsoDateTime(bad)) << QString::fromUtf16(bad).toStdString();
  }
}

}  // namespace
}  // namespace orvanta
