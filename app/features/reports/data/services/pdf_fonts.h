#pragma once

#include <QString>

namespace orvanta {

// The font family the report PDFs are drawn in: "Cairo", its regular and bold faces registered
// from `directory` once per process (the packaged names, or the names the install step fetches).
// Without them the system's Noto Sans Arabic stands in, with a warning. Throws std::runtime_error
// (an Arabic text naming the folder) when neither is there. Registers fonts, so the first call
// belongs on the thread that owns the application object.
[[nodiscard]] QString pdfFontFamily(const QString& directory);

}  // namespace orvanta
