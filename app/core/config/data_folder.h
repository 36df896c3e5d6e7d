#pragma once

#include <QString>

namespace orvanta {

// The application-support folder that holds velmora.db, the media folders, backups, the restore
// area and the instance lock. ORVANTA_DATA_DIR overrides the operating system's folder (tests,
// portable installs). Creates the folder when missing; throws std::runtime_error when it cannot.
QString resolveDataFolder();

}  // namespace orvanta
