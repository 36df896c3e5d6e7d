#pragma once

#include "main/startup.h"

class QWidget;

namespace orvanta {

// Hooks that only tests and benchmarks switch on, through the environment:
//   ORVANTA_TEST_SCREEN_REPORT=<file>  append one line per screen the window shows;
//   ORVANTA_TEST_EXIT_AFTER_MS=<n>     quit <n> ms after start;
//   ORVANTA_EXIT_AFTER_FIRST_PAINT=1   quit once the window has painted its first screen
//                                      ("usable": the sign-in or first-administrator screen);
//   ORVANTA_TEST_REPORT_FIRST_PAINT=1  with the above, print "first-paint <nanoseconds>" (the
//                                      monotonic clock once that paint is done) before quitting;
//   ORVANTA_TEST_CLOSE_WINDOW_WHEN_USABLE=1  close the window once the sign-in or the
//                                            first-administrator screen has painted.
// Nothing is read or written when they are not set.
ScreenObserver installTestHooks(QWidget& window);

}  // namespace orvanta
