#include "features/reports/data/services/xlsxwriter_library.h"

#include "core/utils/logger.h"
#include "core/utils/runtime_library.h"

#include <stdexcept>

namespace orvanta {

namespace {

XlsxWriterFunctions load() {
  const RuntimeLibrary library("libxlsxwriter.so.4");
  XlsxWriterFunctions f{};
#define ORVANTA_RESOLVE(name) library.resolve(f.name, #name)
  ORVANTA_RESOLVE(workbook_new);
  ORVANTA_RESOLVE(workbook_add_worksheet);
  ORVANTA_RESOLVE(workbook_add_format);
  ORVANTA_RESOLVE(workbook_close);
  ORVANTA_RESOLVE(worksheet_right_to_left);
  ORVANTA_RESOLVE(worksheet_activate);
  ORVANTA_RESOLVE(worksheet_write_string);
  ORVANTA_RESOLVE(worksheet_set_row);
  ORVANTA_RESOLVE(worksheet_set_column);
  ORVANTA_RESOLVE(format_set_align);
  ORVANTA_RESOLVE(format_set_text_wrap);
  ORVANTA_RESOLVE(format_set_bold);
  ORVANTA_RESOLVE(format_set_italic);
  ORVANTA_RESOLVE(format_set_font_size);
  ORVANTA_RESOLVE(format_set_font_color);
  ORVANTA_RESOLVE(lxw_strerror);
#undef ORVANTA_RESOLVE
  return f;
}

}  // namespace

const XlsxWriterFunctions& xlsxWriter() {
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
