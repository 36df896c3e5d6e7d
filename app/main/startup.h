#pragma once

namespace orvanta {

// Runs the application's start-up sequence inside an existing QApplication and shows its first
// screen. Returns the exit code of the event loop.
int runOrvanta(int argc, char** argv);

}  // namespace orvanta
