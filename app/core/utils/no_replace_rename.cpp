/*
 * Thin wrappers over system calls that move a path without overwriting and flush a path to disk;
 * the first reports through errno, the second by exception.
 */
#include "core/utils/no_replace_rename.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace orvanta {

int renameNoReplace(const QByteArray& from, const QByteArray& to) {
#ifdef SYS_renameat2
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 1u /*RENAME_NOREPLACE*/));
#else
  errno = ENOSYS;
  return -1;
#endif
}

void fsyncPath(const QByteArray& path, int flags) {
  const int fd = ::open(path.constData(), flags | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "open");
  const int rc = ::fsync(fd);
  // close() may overwrite errno, so the error of fsync is kept first.
  const int saved = errno;
  ::close(fd);
  if (rc != 0) throw std::system_error(saved, std::generic_category(), "fsync");
}

}  // namespace orvanta
