#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// The application-support folder that holds velmora.db, the media folders, backups, the restore
// area and the instance lock. ORVANTA_DATA_DIR overrides the operating system's folder (tests,
// portable installs). Creates the folder when missing; throws std::runtime_error when it cannot.
QString resolveDataFolder();

// Creates, writes and removes a hidden probe file in `folder`. SQLite keeps its journal beside the
// database and every replaced file goes through a temporary there, so a folder that takes no new
// file fails every write even when velmora.db itself is writable. The reason (for the log) when
// the probe fails, none when it passes.
[[nodiscard]] std::optional<QString> dataFolderWriteProblem(const QString& folder);
// What the start-up failure screen says when that probe fails.
inline const QString kDataFolderReadOnlyMessage = QStringLiteral(
    "لا يمكن الكتابة في مجلد بيانات Orvanta (المجلد للقراءة فقط)، فلن يُحفظ أي عمل. اسمح بالكتابة في المجلد ثم أعد "
    "تشغيل Orvanta.");

// The folder "Orvanta" under the user's data location (~/.local/share), or the nested
// "Orvanta/Orvanta" of earlier builds when only that one holds a database. Creates nothing.
[[nodiscard]] QString chooseDataFolder(const QString& genericDataLocation);

}  // namespace orvanta
