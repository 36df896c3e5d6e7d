#pragma once

#include <QColor>
#include <QPixmap>

namespace orvanta {

// Drawn icons for the screens that show before any theme or icon set is loaded.
QPixmap errorOutlineIcon(int size, const QColor& color);
QPixmap lockIcon(int size, const QColor& color);

}  // namespace orvanta
