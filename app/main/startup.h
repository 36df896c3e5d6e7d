#pragma once

#include "main/startup_sequence.h"

#include <QStringList>

#include <functional>

class QMainWindow;

namespace orvanta {

// Told which screen the window shows: "failure:<title>", "schema-downgrade:<stored>:<supported>"
// or "route:<location>" for every location of the working application.
using ScreenObserver = std::function<void(const QString& screen)>;

// Runs the start-up sequence inside the running OrvantaApplication and puts the screen it ends
// on into `window`, which is shown then. `arguments` are the command-line arguments without the
// program path; the relaunch flag is looked for among them. The platform channels must be
// registered before.
void startOrvanta(QMainWindow& window, const QStringList& arguments, ScreenObserver observer = {},
                  StartupGates gates = StartupGates::standard());

}  // namespace orvanta
