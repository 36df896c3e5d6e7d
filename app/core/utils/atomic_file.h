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

}  // namespace orvanta
