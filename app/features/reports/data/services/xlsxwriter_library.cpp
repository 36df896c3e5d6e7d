/*
 * Resolves each libxlsxwriter function named in the header's table into one struct and hands the
 * same struct to every caller.
 */
#include "features/reports/data/services/xlsxwriter_library.h"

#include "core/utils/logger.h"

#include <stdexcept>

namespace orvanta {

namespace {

XlsxWriterFunctions load() {
  const RuntimeLibrary library("libxlsxwriter.so.4");
  XlsxWriterFunctions f{};
#define ORVANTA_RESOLVE(name) library.resolve(f.name, #name);
  ORVANTA_XLSXWRITER_FUNCTIONS(ORVANTA_RESOLVE)
#undef ORVANTA_RESOLVE
  return f;
}

}  // namespace

const XlsxWriterFunctions& xlsxWriter() {
  // If the lambda throws, the static stays uninitialised, so the next call tries to load again.
  static const XlsxWriterFunctions functions = [] {
    try {
      return load();
    } catch (const std::exception& e) {
      Logger::error(QStringLiteral("The spreadsheet writer could not be loaded"), QString::fromLocal8Bit(e.what()));
      throw std::runtime_error("تعذّر تحميل مكتبة كتابة جداول البيانات");
    }
  }();
  return functions;
}

}  // namespace orvanta
