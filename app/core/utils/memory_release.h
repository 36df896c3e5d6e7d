#pragma once

namespace orvanta {

// Hands the heap's free pages back to the system. Memory a large piece of work freed (a report's
// rows, a backup's buffers and decoded archive) otherwise mostly stays with the allocator, in
// every thread's arena, until the process ends. Safe on any thread; costs a few milliseconds.
void releaseFreedMemory();

}  // namespace orvanta
