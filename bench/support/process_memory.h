#pragma once

// The benchmark process's own memory, read from /proc/self/status, and preferences that stay in
// memory, for the benchmarks that measure a backup or a restore.

#include "core/platform/platform_channels.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace orvanta {

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM"); 0 when it is not there.
inline long statusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  }
  return 0;
}

// Starts the high-water mark of the resident memory again at the resident size.
inline void resetPeakMemory() {
  std::ofstream reset("/proc/self/clear_refs");
  reset << "5";
}

class MemoryPreferences : public PreferencesChannel {
 public:
  PreferenceMap load() override { return {}; }
  void save(const PreferenceMap&) override {}
};

}  // namespace orvanta
