#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// Typed and imported texts refuse NUL and the other control characters (Unicode category Cc): a
// NUL cuts a text short for SQLite's own functions (length, trim, lower) and for a print
// command's arguments, and the others draw as nothing or break a receipt line. The line and
// paragraph separators U+2028 and U+2029 are refused with them. A multi-line field (notes) keeps
// its line feeds and carriage returns; a tab is refused there too.

enum class TextLines { single, multi };

[[nodiscard]] bool holdsControlCharacters(QStringView text, TextLines lines = TextLines::single);

// "لا يُسمح برموز غير مرئية في <field>", the field named as its form labels it ("اسم المورد").
[[nodiscard]] QString controlCharactersMessage(const QString& field);

// The message above when `text` holds such a character, else none.
[[nodiscard]] std::optional<QString> controlCharactersProblem(QStringView text, const QString& field,
                                                             TextLines lines = TextLines::single);

// Throws ValidationException (code "VALIDATION_ERROR") with the message above when `text` holds
// such a character; an absent text passes.
void refuseControlCharacters(const QString& text, const QString& field, TextLines lines = TextLines::single);
void refuseControlCharacters(const std::optional<QString>& text, const QString& field,
                             TextLines lines = TextLines::single);

}  // namespace orvanta
