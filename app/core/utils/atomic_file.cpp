#include "core/utils/atomic_file.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace orvanta {

namespace {

[[noreturn]] void fail(const QString& what, int error) {
  throw FileWriteError((what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error))).toStdString());
}

void writeAll(int fd, const QByteArray& bytes, const QString& path) {
  qsizetype written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(QStringLiteral("Cannot write ") + path, errno);
    }
    written += n;
  }
}

}  // namespace

void replaceFileAtomically(const QString& path, const QByteArray& bytes) {
  const QFileInfo target(path);
  const QString folder = target.absolutePath();
  QByteArray temporary = QDir(folder).filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".tmp-XXXXXX")).toLocal8Bit();

  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) fail(QStringLiteral("Cannot create a temporary file in ") + folder, errno);
  const QString temporaryPath = QString::fromLocal8Bit(temporary);
  try {
    writeAll(fd, bytes, temporaryPath);
    if (::fsync(fd) != 0) fail(QStringLiteral("Cannot flush ") + temporaryPath, errno);
    if (::close(fd) != 0) {
      ::unlink(temporary.constData());
      fail(QStringLiteral("Cannot close ") + temporaryPath, errno);
    }
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.constData());
    throw;
  }

  const QByteArray finalPath = target.absoluteFilePath().toLocal8Bit();
  if (::rename(temporary.constData(), finalPath.constData()) != 0) {
    const int error = errno;
    ::unlink(temporary.constData());
    fail(QStringLiteral("Cannot move the new content into ") + path, error);
  }

  // The rename is only durable once the folder's entry is on disk.
  const int dir = ::open(folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace orvanta
