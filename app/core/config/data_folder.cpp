#include "core/config/data_folder.h"

#include <QDir>
#include <QStandardPaths>

#include <stdexcept>

namespace orvanta {

QString resolveDataFolder() {
  QString folder = qEnvironmentVariable("ORVANTA_DATA_DIR");
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (folder.isEmpty()) throw std::runtime_error("The application-support folder is unknown");
  if (!QDir().mkpath(folder)) throw std::runtime_error("Cannot create the data folder " + folder.toStdString());
  return QDir(folder).absolutePath();
}

}  // namespace orvanta
