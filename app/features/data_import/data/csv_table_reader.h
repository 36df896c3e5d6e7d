#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace orvanta {

// Rows of trimmed cell texts, the header row first. Rows may differ in length.
using CsvTable = std::vector<QStringList>;

inline constexpr int kMaxImportDataRows = 10000;
// Far above what 10,000 rows of any real sheet take; a larger file is refused before it is read
// or decoded.
inline constexpr int64_t kMaxImportFileBytes = 32 * 1024 * 1024;

inline const QString kImportNotUtf8Code = QStringLiteral("IMPORT_NOT_UTF8");
inline const QString kImportEmptyCode = QStringLiteral("IMPORT_EMPTY");
inline const QString kImportTooLargeCode = QStringLiteral("IMPORT_TOO_LARGE");
inline const QString kImportFileUnreadableCode = QStringLiteral("IMPORT_FILE_UNREADABLE");

// A CSV file as a spreadsheet saves it: an optional UTF-8 byte-order mark, then strict UTF-8.
// The separator is the one a first line "sep=X" names, else the best scoring of comma,
// semicolon, tab and vertical bar over the first ten lines (comma when none occurs). A cell that
// begins with a double quote is quoted ("" inside stands for one; separators and line breaks
// inside belong to it); CR LF, CR and LF end rows. Cells are trimmed, rows left with nothing but
// empty cells are dropped.
//
// Throws ValidationException: IMPORT_NOT_UTF8 (bytes that are not UTF-8), IMPORT_EMPTY (no row
// left), IMPORT_TOO_LARGE (more than kMaxImportFileBytes bytes, or more than kMaxImportDataRows
// rows after the header; reading stops at the first row too many).
[[nodiscard]] CsvTable readCsvTable(const QByteArray& bytes);

// The bytes of the file at `path`. Its size is checked before anything is read: a file above
// kMaxImportFileBytes is refused with IMPORT_TOO_LARGE. A file that cannot be opened or read
// throws ValidationException IMPORT_FILE_UNREADABLE. Blocks: call it off the user-interface
// thread.
[[nodiscard]] QByteArray readImportFile(const QString& path);

}  // namespace orvanta
