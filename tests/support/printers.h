#pragma once

// Test printers, so a failing assertion shows values instead of bytes.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>
#include <utility>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << "QByteArray(" << bytes.toStdString() << ')'; }
inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
