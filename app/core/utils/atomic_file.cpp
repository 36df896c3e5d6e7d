/*
 * Writes files by way of a hidden temporary in the target's own folder, which is flushed and then
 * renamed. replaceFileAtomically puts whole content over a name; NoReplaceFileWriter takes pieces
 * through append and looks for a free name in commit. Both write through writeAllBytes and report
 * system errors as FileWriteError. removeInterruptedReplacements finds leftovers by their name
 * form, so that form must stay the same in all three places.
 */
#include "core/utils/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvanta {

namespace {

[[noreturn]] void throwWriteError(const QString& what, int error) {
  throw FileWriteError((what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error))).toStdString());
}

void writeAllBytes(int fd, const QByteArray& bytes, const QString& path) {
  qsizetype written = 0;
  while (written < bytes.size()) {
    // write may take fewer bytes than it was given, so the loop goes on from what was written; a
    // call interrupted by a signal is simply repeated.
    const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
    if (n < 0) {
      if (errno == EINTR) continue;
      throwWriteError(QStringLiteral("Cannot write ") + path, errno);
    }
    written += n;
  }
}

// Failures are not reported: when the callers get here, the file already has its final name.
void syncFolder(const QString& folder) {
  const int dir = ::open(folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// rename(2) that fails with EEXIST instead of replacing an existing file.
int renameNoReplaceOrLink(const QByteArray& from, const QByteArray& to) {
#ifdef SYS_renameat2
  const int rc = static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(),
                                            1u /*RENAME_NOREPLACE*/));
  // ENOSYS means the kernel lacks the call, EINVAL that the file system does not know the flag;
  // both go on to the hard link. Other errors, EEXIST among them, go back to the caller in errno.
  if (rc == 0 || (errno != ENOSYS && errno != EINVAL)) return rc;
#endif
  // A file system without renameat2: a hard link is made only when the name is free.
  if (::link(from.constData(), to.constData()) != 0) return -1;
  ::unlink(from.constData());
  return 0;
}

}  // namespace

// The path is made absolute at once, so a later change of the working directory does not move the
// target.
NoReplaceFileWriter::NoReplaceFileWriter(const QString& path) : path_(QFileInfo(path).absoluteFilePath()) {
  const QFileInfo target(path_);
  temporary_ = QDir(target.absolutePath())
                   .filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".tmp-XXXXXX"))
                   .toLocal8Bit();
  // mkostemp writes the chosen characters over the X's in this buffer, so from here on temporary_
  // holds the real name.
  fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) throwWriteError(QStringLiteral("Cannot create a temporary file in ") + target.absolutePath(), errno);
}

// Also cleans up after a commit that threw, since committed_ is then still false.
NoReplaceFileWriter::~NoReplaceFileWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temporary_.constData());
}

void NoReplaceFileWriter::append(const QByteArray& bytes) {
  if (fd_ < 0) throwWriteError(QStringLiteral("Cannot write ") + path_, EBADF);
  writeAllBytes(fd_, bytes, QString::fromLocal8Bit(temporary_));
}

QString NoReplaceFileWriter::commit() {
  if (fd_ < 0) throwWriteError(QStringLiteral("Cannot write ") + path_, EBADF);
  const QString temporaryPath = QString::fromLocal8Bit(temporary_);
  // Flushed before the rename, so that the final name cannot reach the disk ahead of the content.
  if (::fsync(fd_) != 0) throwWriteError(QStringLiteral("Cannot flush ") + temporaryPath, errno);
  const int fd = fd_;
  // Cleared before the close, whatever its result: the number may soon belong to another open
  // file, which the destructor must not close. A later append or commit then fails with EBADF.
  fd_ = -1;
  if (::close(fd) != 0) throwWriteError(QStringLiteral("Cannot close ") + temporaryPath, errno);

  const QFileInfo target(path_);
  // Only the last extension is split off: "a.tar.gz" is followed by "a.tar_2.gz".
  const QString base = target.completeBaseName();
  const QString suffix = target.suffix().isEmpty() ? QString() : QStringLiteral(".") + target.suffix();
  for (int n = 1;; ++n) {
    const QString candidate =
        n == 1 ? path_ : QDir(target.absolutePath()).filePath(base + QStringLiteral("_%1").arg(n) + suffix);
    if (renameNoReplaceOrLink(temporary_, candidate.toLocal8Bit()) == 0) {
      committed_ = true;
      syncFolder(target.absolutePath());
      return candidate;
    }
    // Only a taken name leads to the next number; with another error, such as a full disk, the
    // loop would never end.
    if (errno != EEXIST) throwWriteError(QStringLiteral("Cannot move the new file to ") + candidate, errno);
  }
}

void replaceFileAtomically(const QString& path, const QByteArray& bytes) {
  const QFileInfo target(path);
  const QString folder = target.absolutePath();
  QByteArray temporary = QDir(folder).filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".tmp-XXXXXX")).toLocal8Bit();

  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) throwWriteError(QStringLiteral("Cannot create a temporary file in ") + folder, errno);
  const QString temporaryPath = QString::fromLocal8Bit(temporary);
  try {
    writeAllBytes(fd, bytes, temporaryPath);
    if (::fsync(fd) != 0) throwWriteError(QStringLiteral("Cannot flush ") + temporaryPath, errno);
    if (::close(fd) != 0) {
      ::unlink(temporary.constData());
      throwWriteError(QStringLiteral("Cannot close ") + temporaryPath, errno);
    }
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.constData());
    throw;
  }

  const QByteArray finalPath = target.absoluteFilePath().toLocal8Bit();
  // Both names lie in one folder and so on one file system, where rename replaces the old file in
  // a single step.
  if (::rename(temporary.constData(), finalPath.constData()) != 0) {
    // Saved first, because unlink may change errno.
    const int error = errno;
    ::unlink(temporary.constData());
    throwWriteError(QStringLiteral("Cannot move the new content into ") + path, error);
  }

  // The rename is only durable once the folder's entry is on disk.
  syncFolder(folder);
}

int removeInterruptedReplacements(const QString& path) {
  const QFileInfo target(path);
  // mkostemp's six characters are letters and digits.
  const QRegularExpression temporary(QStringLiteral("^\\.") + QRegularExpression::escape(target.fileName()) +
                                     QStringLiteral("\\.tmp-[A-Za-z0-9]{6}$"));
  const QDir folder(target.absolutePath());
  int removed = 0;
  // The temporaries start with a dot, so they are listed only with QDir::Hidden.
  for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    if (entry.isSymLink() || !temporary.match(entry.fileName()).hasMatch()) continue;
    if (::unlink(entry.absoluteFilePath().toLocal8Bit().constData()) == 0) ++removed;
  }
  return removed;
}

}  // namespace orvanta
