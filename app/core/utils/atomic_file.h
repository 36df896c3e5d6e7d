#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace orvanta {

class FileWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Replaces the file at `path` with `bytes` so that a crash or power cut at any moment leaves
// either the old content or the new, never a mix: the bytes go to a hidden temporary file
// beside it, are flushed to disk, and the temporary is renamed over the file; the folder is
// flushed after the rename. Throws FileWriteError, leaving the old file and no temporary behind.
void replaceFileAtomically(const QString& path, const QByteArray& bytes);

// Removes what replaceFileAtomically(path) leaves when the process is killed before its rename:
// the regular files ".<name>.tmp-XXXXXX" beside `path`, and nothing else (not a link, not a
// folder, not a file of another name). Only while no write of `path` can be running: at start-up,
// under the instance lock. Answers how many were removed; one that cannot be removed stays.
int removeInterruptedReplacements(const QString& path);

// A new file written in pieces that never replaces another: the bytes go to a hidden temporary
// file in the target's folder; commit() flushes it and moves it, without replacing, to the target
// or, when that name is taken, to the first free one of "<name>_2.<ext>", "<name>_3.<ext>", ...
// Until then, and whenever anything fails, no file under the target's name exists: the
// temporary is removed by commit's failure and by the destructor. Throws FileWriteError.
class NoReplaceFileWriter {
 public:
  explicit NoReplaceFileWriter(const QString& path);
  ~NoReplaceFileWriter();
  NoReplaceFileWriter(const NoReplaceFileWriter&) = delete;
  NoReplaceFileWriter& operator=(const NoReplaceFileWriter&) = delete;

  void append(const QByteArray& bytes);
  // Answers the path the file now has.
  QString commit();

 private:
  QString path_;
  QByteArray temporary_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace orvanta
