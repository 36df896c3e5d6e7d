#pragma once

#include "core/backup/backup_archive.h"
#include "core/backup/backup_problem.h"
#include "core/backup/business_preferences.h"
#include "core/backup/restore_layout.h"
#include "core/utils/date_time.h"
#include "core/utils/ordered_json_fwd.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orvanta {

// The hand-over from the run that prepared a restore to the start that carries it out: names the
// staged copy, the hash it had when validated, the backup's identity and what the start-up
// restore applies and verifies. Stored as compact JSON, keys in the order of the fields.
struct PendingRestoreMarker {
  QString id;
  QString stagedPath;  // absolute, normalised RestoreLayout::stagedFile(id)
  QString stagedSha256;
  DateTime createdAt;  // the backup's creation time
  QString appVersion;
  int64_t schemaVersion = 0;
  BackupKind kind = BackupKind::manual;
  BusinessPreferenceMap preferences;
  std::optional<QString> requestingUserId;
  DateTime requestedAt;  // local
  RowCounts rowCounts;
  std::vector<BackupMediaEntry> mediaEntries;
  QStringList missingMedia;

  [[nodiscard]] OrderedJson toJson() const;
  friend bool operator==(const PendingRestoreMarker&, const PendingRestoreMarker&) = default;
};

struct MarkerResolution {
  std::optional<PendingRestoreMarker> marker;
  bool quarantined = false;  // an unreadable marker file was set aside
  bool conflict = false;     // readable markers disagree; nothing was moved
};

// Writes the marker so that a crash leaves either none or a complete one, reads it back with
// strict checks, sets unreadable files aside and removes a marker with its companions.
class PendingRestoreStore {
 public:
  explicit PendingRestoreStore(RestoreLayout layout) : layout_(std::move(layout)) {}

  [[nodiscard]] const RestoreLayout& layout() const { return layout_; }

  // None on success; MARKER_INVALID for a bad id, ALREADY_PENDING when a marker or another ready
  // file exists, RESTORE_FAILED for a file-system fault (its own files removed).
  [[nodiscard]] std::optional<BackupProblem> write(const PendingRestoreMarker& marker) const;
  [[nodiscard]] MarkerResolution resolve() const;
  // Removes the marker, its ready and temporary files and the id's staged media folder.
  void deleteMarker(const PendingRestoreMarker& marker) const;
  [[nodiscard]] bool hasMarkerFile() const { return layout_.isPendingRestore(); }

  // The marker of a JSON object, or none when any condition fails.
  [[nodiscard]] std::optional<PendingRestoreMarker> parse(const OrderedJson& json) const;

 private:
  [[nodiscard]] std::optional<PendingRestoreMarker> read(const QString& file) const;
  void quarantine(const QString& file) const;
  [[nodiscard]] QStringList readyFiles() const;

  RestoreLayout layout_;
};

}  // namespace orvanta
