/*
 * Turns the manifest line into a BackupManifest and judges the list of images, throwing a
 * BackupProblem at the first rule that fails. parseManifest() reads the required fields, then the
 * optional ones, and for version 3 the media list through parseBackupMediaEntries(). That reader,
 * the typed check and describeBackupMedia() all use checkEntry(), so an entry meets the same rules
 * when written as when read. The set of seen names and the running sum belong to the caller and
 * must live across one whole list.
 */
#include "core/backup/backup_archive_planner.h"

#include "core/backup/iso_date_time.h"
#include "core/backup/sha256.h"
#include "core/media/managed_media_store.h"
#include "core/utils/ordered_json.h"

#include <algorithm>

namespace orvanta {

namespace lim = backup_limits;

namespace {


std::vector<BackupMediaEntry> parseEntries(const OrderedJson* value) {
  // A missing media list counts as a media fault, not as a malformed manifest.
  if (value == nullptr) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
  return parseBackupMediaEntries(*value);
}

}  // namespace

std::optional<int64_t> BackupArchivePlanner::asInteger(const OrderedJson& value) {
  // The unsigned case has to come first: is_number_integer() is true for unsigned values as well,
  // and get<int64_t>() would turn one above 9,223,372,036,854,775,807 into a negative number. A
  // value written as 3.0 is a floating-point number and gives none.
  if (value.is_number_unsigned()) {
    const auto u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  return std::nullopt;
}

bool BackupArchivePlanner::isAscii(const QByteArray& bytes) {
  // The cast matters where char is signed: the byte 0xC3 would be negative there and pass as
  // smaller than 0x80.
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// "resource_images/ab12.png" gives "ab12.png" and then "ab12". A name without a slash is taken
// whole, and one without a dot is its own hash part.
QString BackupArchivePlanner::fileHashPart(const QString& name) {
  const QString file = name.section(QLatin1Char('/'), -1);
  return file.section(QLatin1Char('.'), 0, 0);
}

void BackupArchivePlanner::checkEntry(const BackupMediaEntry& entry, QSet<QString>& seen, int64_t& runningSum) {
  if (!isBackupMediaName(entry.name) || seen.contains(entry.name)) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
  if (entry.bytes < 1 || entry.bytes > lim::kImageBytes) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
  if (entry.sha256 != fileHashPart(entry.name)) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
  seen.insert(entry.name);
  // Cannot overflow, because the sum was within the limit before and one image adds at most
  // 5,242,880. 25 images of that size make 131,072,000 bytes and pass; a 26th makes 136,314,880
  // and is refused.
  runningSum += entry.bytes;
  if (runningSum > lim::kMediaBytes) BackupArchivePlanner::fail(BackupProblem::mediaTooLarge);
}

std::vector<BackupMediaEntry> BackupArchivePlanner::describeAll(const BackupMedia& media) {
  std::vector<BackupMediaEntry> entries;
  entries.reserve(media.size());
  for (const auto& [name, bytes] : media) {
    entries.push_back(BackupMediaEntry{name, bytes.size(), Sha256::hexOf(bytes)});
  }
  // The hashes were just computed from the bytes, so this also refuses an image whose name does
  // not carry the hash of its content.
  checkBackupMediaEntries(entries);
  return entries;
}

// Steps 4a to 4j.
BackupManifest BackupArchivePlanner::parseManifest(const QByteArray& line) {
  // The last argument switches exceptions off, so bad JSON comes back as a discarded value and is
  // refused as a BackupProblem like other faults instead of escaping as a parse error.
  const OrderedJson json = OrderedJson::parse(line.constData(), line.constData() + line.size(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) BackupArchivePlanner::fail(BackupProblem::manifestMalformed);
  BackupManifest manifest;

  // An absent key, a null and a value of the wrong type all give none, so the check of the
  // required fields treats them alike.
  const auto integer = [&](const char* key) -> std::optional<int64_t> {
    const OrderedJson* v = findMember(json, key);
    return v == nullptr ? std::nullopt : asInteger(*v);
  };
  const auto text = [&](const char* key) -> std::optional<QString> {
    const OrderedJson* v = findMember(json, key);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
  };

  const auto formatVersion = integer("formatVersion");
  const auto appVersion = text("appVersion");
  const auto schemaVersion = integer("schemaVersion");
  const auto createdAt = text("createdAt");
  const auto payloadSha256 = text("payloadSha256");
  const auto payloadBytes = integer("payloadBytes");
  if (!formatVersion || !appVersion || appVersion->isEmpty() || !schemaVersion || !createdAt || !payloadSha256 ||
      payloadSha256->isEmpty() || !payloadBytes) {
    BackupArchivePlanner::fail(BackupProblem::manifestMalformed);
  }
  if (*payloadBytes < 0) BackupArchivePlanner::fail(BackupProblem::manifestMalformed);
  const OrderedJson* rowCounts = findMember(json, "rowCounts");
  if (rowCounts == nullptr || !rowCounts->is_object()) BackupArchivePlanner::fail(BackupProblem::manifestMalformed);
  const auto created = parseIsoDateTime(*createdAt);
  if (!created) BackupArchivePlanner::fail(BackupProblem::manifestMalformed);
  for (const auto& [table, count] : rowCounts->items()) {
    const auto n = asInteger(count);
    if (!n || *n < 0) BackupArchivePlanner::fail(BackupProblem::manifestMalformed);
    manifest.rowCounts.emplace_back(QString::fromStdString(table), *n);
  }
  // An absent or null kind leaves the default, manual. An unknown name refuses the archive and
  // does not fall back to it.
  if (const OrderedJson* kind = findMember(json, "kind"); kind != nullptr && !kind->is_null()) {
    const auto parsed = kind->is_string() ? parseBackupKind(QString::fromStdString(kind->get<std::string>())) : std::nullopt;
    if (!parsed) BackupArchivePlanner::fail(BackupProblem::manifestMalformed);
    manifest.kind = *parsed;
  }
  if (const OrderedJson* preferences = findMember(json, "preferences");
      preferences != nullptr && !preferences->is_null()) {
    if (!preferences->is_object()) BackupArchivePlanner::fail(BackupProblem::manifestMalformed);
    for (const auto& [key, value] : preferences->items()) {
      const QString name = QString::fromStdString(key);
      if (value.is_array() || value.is_object()) BackupArchivePlanner::fail(BackupProblem::manifestMalformed);
      if (value.is_null()) continue;
      // The order of these tests decides the stored type: 5 is kept as a whole number, while 5.5,
      // or a whole number too large for 64 signed bits, falls through to double. A null was
      // skipped above, so that preference is simply absent.
      if (value.is_string()) {
        manifest.preferences.emplace_back(name, QString::fromStdString(value.get<std::string>()));
      } else if (value.is_boolean()) {
        manifest.preferences.emplace_back(name, value.get<bool>());
      } else if (const auto whole = asInteger(value)) {
        manifest.preferences.emplace_back(name, *whole);
      } else {
        manifest.preferences.emplace_back(name, value.get<double>());
      }
    }
  }
  if (const OrderedJson* encryption = findMember(json, "encryption"); encryption != nullptr && !encryption->is_null()) {
    if (!encryption->is_object()) BackupArchivePlanner::fail(BackupProblem::manifestMalformed);
    const auto field = [&](const char* key) -> std::optional<QString> {
      const OrderedJson* v = findMember(*encryption, key);
      if (v == nullptr || !v->is_string()) return std::nullopt;
      return QString::fromStdString(v->get<std::string>());
    };
    const OrderedJson* iterations = findMember(*encryption, "iterations");
    std::optional<int64_t> count;
    if (iterations != nullptr) count = asInteger(*iterations);
    BackupEncryption envelope;
    const auto algorithm = field("algorithm"), kdf = field("kdf"), salt = field("salt"), nonce = field("nonce"),
               mac = field("mac");
    if (!algorithm || !kdf || !count || *count <= 0 || !salt || !nonce || !mac) BackupArchivePlanner::fail(BackupProblem::manifestMalformed);
    // Measures the decoded bytes, not the text: a 12-byte nonce is 16 base64 characters and a
    // 16-byte tag is 24. Bad base64 gives -1, which fails each of the three length tests below.
    const auto decodedLength = [](const QString& text) -> qsizetype {
      const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
      return decoded ? decoded.decoded.size() : -1;
    };
    if (*count > lim::kMaxIterations || decodedLength(*salt) < lim::kMinSaltBytes ||
        decodedLength(*nonce) != lim::kNonceBytes || decodedLength(*mac) != lim::kTagBytes) {
      BackupArchivePlanner::fail(BackupProblem::manifestMalformed);
    }
    manifest.encryption = BackupEncryption{*algorithm, *kdf, *count, *salt, *nonce, *mac};
  }
  manifest.formatVersion = *formatVersion;
  manifest.appVersion = *appVersion;
  manifest.schemaVersion = *schemaVersion;
  manifest.createdAt = *created;
  manifest.payloadSha256 = *payloadSha256;
  manifest.payloadBytes = *payloadBytes;
  // Other version numbers, unknown ones included, pass without their media keys being looked at;
  // decode() judges the version once the manifest is parsed.
  if (*formatVersion == 3) {
    manifest.mediaEntries = parseEntries(findMember(json, "mediaEntries"));
    const auto mediaCount = integer("mediaCount");
    const OrderedJson* mediaBytesValue = findMember(json, "mediaBytes");
    const auto mediaBytes = mediaBytesValue == nullptr ? std::nullopt : asInteger(*mediaBytesValue);
    // The count and the byte total repeat what the list already says, and both must agree with it:
    // two entries of 1,000 and 500 bytes need mediaCount 2 and mediaBytes 1500.
    if (!mediaCount || !mediaBytes || *mediaCount != static_cast<int64_t>(manifest.mediaEntries.size()) ||
        *mediaBytes != manifest.mediaBytes()) {
      BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
    }
    // Every version-3 archive this program writes carries both, so one without them was not
    // written whole by it.
    const OrderedJson* missing = findMember(json, "missingMedia");
    if (missing == nullptr || !missing->is_array() || static_cast<int64_t>(missing->size()) > lim::kMissingListed) {
      BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
    }
    for (const OrderedJson& item : *missing) {
      if (!item.is_string()) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
      const QString reference = QString::fromStdString(item.get<std::string>());
      if (!ManagedMediaStore::isManagedReference(reference)) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
      manifest.missingMedia << reference;
    }
    const OrderedJson* missingCount = findMember(json, "missingMediaCount");
    const auto n = missingCount == nullptr ? std::nullopt : asInteger(*missingCount);
    // The count may be larger than the list, since at most 50 references are listed: 50 references
    // with a count of 120 pass, 3 references with a count of 2 do not.
    if (!n || *n < manifest.missingMedia.size()) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
    manifest.missingMediaCount = *n;
  }
  return manifest;
}

bool isBackupMediaName(const QString& name) {
  if (name.startsWith(QLatin1String("resource_images/"))) {
    return ManagedMediaStore::isManagedReferenceOf(ManagedMediaKind::resourceImage, QStringLiteral("media/") + name);
  }
  return ManagedMediaStore::isManagedReferenceOf(ManagedMediaKind::productImage, QStringLiteral("media/product_images/") + name);
}

std::vector<BackupMediaEntry> parseBackupMediaEntries(const OrderedJson& value) {
  if (!value.is_array() || static_cast<int64_t>(value.size()) > lim::kMediaEntries) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
  std::vector<BackupMediaEntry> entries;
  QSet<QString> seen;
  int64_t runningSum = 0;
  for (const OrderedJson& item : value) {
    if (!item.is_object()) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
    const OrderedJson* name = findMember(item, "name");
    const OrderedJson* sha = findMember(item, "sha256");
    const OrderedJson* bytes = findMember(item, "bytes");
    // None for a missing key as well as for a value that is not an integer; the test below covers
    // both.
    const auto size = bytes == nullptr ? std::nullopt : BackupArchivePlanner::asInteger(*bytes);
    if (name == nullptr || !name->is_string() || sha == nullptr || !sha->is_string() || !size) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
    BackupMediaEntry entry{QString::fromStdString(name->get<std::string>()), *size,
                           QString::fromStdString(sha->get<std::string>())};
    BackupArchivePlanner::checkEntry(entry, seen, runningSum);
    entries.push_back(std::move(entry));
  }
  return entries;
}

void checkBackupMediaEntries(const std::vector<BackupMediaEntry>& entries) {
  if (static_cast<int64_t>(entries.size()) > lim::kMediaEntries) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
  QSet<QString> seen;
  int64_t runningSum = 0;
  for (const BackupMediaEntry& entry : entries) BackupArchivePlanner::checkEntry(entry, seen, runningSum);
}

BackupMediaEntry describeBackupMedia(const QString& name, const QByteArray& bytes) {
  BackupMediaEntry entry{name, bytes.size(), Sha256::hexOf(bytes)};
  if (!isBackupMediaName(name) || entry.sha256 != BackupArchivePlanner::fileHashPart(name)) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
  // A fresh set and sum limit this to the entry's own rules; duplicates and the total size show
  // only when the whole list is checked.
  QSet<QString> seen;
  int64_t sum = 0;
  BackupArchivePlanner::checkEntry(entry, seen, sum);
  return entry;
}

int64_t ContainerPlan::containerBytes() const {
  // A database of 100,000 bytes and one image of 2,000 bytes under a 68-character name give 16 +
  // 100,000 + 8 + 68 + 2,000 = 102,092. The name is counted in characters, which equals its bytes
  // only because archive names are ASCII. The extra 8 bytes are the 64-bit length of a database
  // too large for the short field.
  int64_t total = 16 + (databaseBytes >= lim::kWideLengthMark ? 8 : 0) + databaseBytes;
  for (const BackupMediaEntry& entry : entries) total += 8 + entry.name.size() + entry.bytes;
  return total;
}

}  // namespace orvanta
