#pragma once

#include "support/lounge_data_generator.h"

#include <QString>

#include <functional>
#include <memory>

namespace orvanta {

class AppDatabase;

// A generated lounge file in the benchmarks' scratch folder, built on the first run and kept for
// the next ones: the generator's lounge with `options`, then `extend` (may be empty) on the
// database worker. `relativePath` may name a subfolder, which is created. The file is built under
// a temporary name and renamed once complete, so an interrupted run never leaves a half-built
// file that a later run would take for a finished one. Prints a line when it builds.
[[nodiscard]] std::shared_ptr<AppDatabase> generatedBenchFile(const QString& relativePath, const LoungeDataOptions& options,
                                                              const std::function<void(AppDatabase&)>& extend = {});

}  // namespace orvanta
