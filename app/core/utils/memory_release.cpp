/*
 * Trims the glibc heap; with another C library it does nothing.
 */
#include "core/utils/memory_release.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace orvanta {

void releaseFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace orvanta
