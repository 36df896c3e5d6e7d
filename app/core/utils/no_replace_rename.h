#pragma once

#include <QByteArray>

namespace orvanta {

// rename(2) that refuses an existing target (renameat2 with RENAME_NOREPLACE): 0 on success,
// -1 with errno set (EEXIST when the target exists, ENOSYS where the call is missing).
int renameNoReplace(const QByteArray& from, const QByteArray& to);

// Opens `path` with `flags` (O_RDONLY for a file, O_RDONLY | O_DIRECTORY for a folder) and
// fsyncs it. Throws std::system_error.
void fsyncPath(const QByteArray& path, int flags);

}  // namespace orvanta
