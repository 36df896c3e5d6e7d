#include "core/config/data_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace orvanta {

namespace {

const QString kFolderName = QStringLiteral("Orvanta");
const QString kDatabaseFile = QStringLiteral("velmora.db");

}  // namespace

QString chooseDataFolder(const QString& genericDataLocation) {
  const QDir root(QDir(genericDataLocation).filePath(kFolderName));
  // Earlier builds nested the folder ("Orvanta/Orvanta", the organisation and the program
  // sharing a name). Data found there stays where it is and keeps being used, unless the
  // folder itself already holds a database.
  const QString nested = root.filePath(kFolderName);
  if (!QFileInfo::exists(root.filePath(kDatabaseFile)) && QFileInfo::exists(QDir(nested).filePath(kDatabaseFile))) {
    return QDir(nested).absolutePath();
  }
  return root.absolutePath();
}

std::optional<QString> dataFolderWriteProblem(const QString& folder) {
  const QString probe = QDir(folder).filePath(QStringLiteral(".write-probe-%1").arg(::getpid()));
  const QByteArray path = probe.toLocal8Bit();
  const auto failed = [&](const char* step) {
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(step), probe, QString::fromLocal8Bit(std::strerror(errno)));
  };
  ::unlink(path.constData());  // a probe a killed start left
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return failed("cannot create");
  const bool wrote = ::write(fd, "1", 1) == 1;
  std::optional<QString> problem;
  if (!wrote) problem = failed("cannot write");
  ::close(fd);
  if (::unlink(path.constData()) != 0 && !problem) problem = failed("cannot remove");
  return problem;
}

QString resolveDataFolder() {
  QString folder = qEnvironmentVariable("ORVANTA_DATA_DIR");
  if (folder.isEmpty()) {
    const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (generic.isEmpty()) throw std::runtime_error("The application-support folder is unknown");
    folder = chooseDataFolder(generic);
  }
  if (!QDir().mkpath(folder)) throw std::runtime_error("Cannot create the data folder " + folder.toStdString());
  return QDir(folder).absolutePath();
}

}  // namespace orvanta
