#pragma once

#include <QString>

namespace orvanta {

// The application-support folder that holds velmora.db, the media folders, backups, the restore
// area and the instance lock. ORVANTA_DATA_DIR overrides the operating system's folder (tests,
// portable installs). Creates the folder when missing; throws std::runtime_error when it cannot.
QString resolveDataFolder();

// The folder "Orvanta" under the user's data location (~/.local/share), or the nested
// "Orvanta/Orvanta" of earlier builds when only that one holds a database. Creates nothing.
[[nodiscard]] QString chooseDataFolder(const QString& genericDataLocation);

}  // namespace orvanta
