#include "core/config/data_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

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
