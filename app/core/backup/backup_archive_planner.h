#pragma once

#include "core/backup/backup_archive.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

// The archive's rules over bytes and values already in memory: the manifest line, the media
// entries and the container's layout. Reads and writes no file. Every refusal throws the
// BackupProblem the format names for it.
class BackupArchivePlanner {
 public:
  BackupArchivePlanner() = delete;

  static constexpr char kMagic[] = "QRMEDIA3";  // the container's first 8 bytes

  // Throws `problem`: the one way a reader, planner or writer refuses an archive.
  [[noreturn]] static void fail(BackupProblem problem) { throw problem; }

  // A JSON integer that fits in 64 bits; none for anything else.
  [[nodiscard]] static std::optional<int64_t> asInteger(const OrderedJson& value);
  [[nodiscard]] static bool isAscii(const QByteArray& bytes);
  // The hash part of an image name: its file name before the first dot.
  [[nodiscard]] static QString fileHashPart(const QString& name);
  // One entry's rules, shared by the JSON reader, the typed check and the container reader:
  // a managed name seen once, 1 byte to the image limit, the hash its name says, and a running
  // sum within the media limit.
  static void checkEntry(const BackupMediaEntry& entry, QSet<QString>& seen, int64_t& runningSum);
  // The entries describing `media` in order, checked as a whole.
  [[nodiscard]] static std::vector<BackupMediaEntry> describeAll(const BackupMedia& media);
  // The manifest line, field by field in the documented order (MANIFEST_MALFORMED, MEDIA_INVALID).
  [[nodiscard]] static BackupManifest parseManifest(const QByteArray& line);
};

}  // namespace orvanta
