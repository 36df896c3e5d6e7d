#pragma once

#include <QFuture>
#include <QString>

#include <optional>

class QWidget;

namespace orvanta {

// The camera scan action of the point of sale and the product dialog. This desktop system has
// no camera scanning: it completes at once with no code.
[[nodiscard]] inline QFuture<std::optional<QString>> showBarcodeCameraScanner(QWidget* /*context*/) {
  return QtFuture::makeReadyFuture(std::optional<QString>());
}

}  // namespace orvanta
