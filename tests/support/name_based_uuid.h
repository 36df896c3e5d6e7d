#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <cstdint>

namespace orvanta::testing {

// A version 5 UUID computed from first principles (RFC 4122 section 4.3), to check the
// library's: SHA-1 over the namespace's 16 bytes in network order followed by the name; the first
// 16 bytes of the digest; version 5 in the high nibble of byte 6; the variant bits 10 at the top
// of byte 8; written as lower-case 8-4-4-4-12 hexadecimal.
inline QString independentUuidV5(const QString& namespaceText, const QByteArray& name) {
  const QByteArray ns = QByteArray::fromHex(QString(namespaceText).remove(QLatin1Char('-')).toLatin1());
  QCryptographicHash sha1(QCryptographicHash::Sha1);
  sha1.addData(ns);
  sha1.addData(name);
  QByteArray bytes = sha1.result().left(16);
  bytes[6] = static_cast<char>((static_cast<uint8_t>(bytes[6]) & 0x0F) | 0x50);
  bytes[8] = static_cast<char>((static_cast<uint8_t>(bytes[8]) & 0x3F) | 0x80);
  const QString h = QString::fromLatin1(bytes.toHex());
  return h.mid(0, 8) + QLatin1Char('-') + h.mid(8, 4) + QLatin1Char('-') + h.mid(12, 4) + QLatin1Char('-') +
         h.mid(16, 4) + QLatin1Char('-') + h.mid(20, 12);
}

}  // namespace orvanta::testing
