#pragma once

#include <QString>

#include <stdexcept>

namespace orvanta {

// An error of the storage below the repositories. what() keeps the storage's own English text
// for diagnostics; failureFromException tells a user of a refused value in Arabic instead
// (the operation's name and kRefusedValueMessage).
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;

  // Whether the storage refused the values written (a text past its stored length, a required
  // value missing, a CHECK, NOT NULL, UNIQUE or FOREIGN KEY rule of the file) rather than failing
  // itself.
  [[nodiscard]] virtual bool refusedValue() const = 0;
};

// What a user reads, after the operation's name, when the storage refused a value that no check
// of the form or the repository caught first.
inline const QString kRefusedValueMessage =
    QStringLiteral("إحدى القيم أطول من المسموح أو غير مقبولة، راجع البيانات ثم أعد المحاولة");

}  // namespace orvanta
