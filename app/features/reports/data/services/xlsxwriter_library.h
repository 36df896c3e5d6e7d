#pragma once

// The functions of libxlsxwriter the spreadsheet export calls, from the library opened on the
// first export rather than at every start.

#include "core/utils/runtime_library.h"

#include <xlsxwriter.h>

namespace orvanta {

// Each function once: the table's fields and what opening the library resolves both come from it.
#define ORVANTA_XLSXWRITER_FUNCTIONS(X)                                                               \
  X(workbook_new) X(workbook_add_worksheet) X(workbook_add_format) X(workbook_close)                 \
  X(worksheet_right_to_left) X(worksheet_activate) X(worksheet_write_string) X(worksheet_set_row)    \
  X(worksheet_set_column) X(format_set_align) X(format_set_text_wrap) X(format_set_bold)            \
  X(format_set_italic) X(format_set_font_size) X(format_set_font_color) X(lxw_strerror)

struct XlsxWriterFunctions {
  ORVANTA_XLSXWRITER_FUNCTIONS(ORVANTA_RUNTIME_FUNCTION_FIELD)
};

// Opens libxlsxwriter on the first call (from any thread); throws std::runtime_error with the
// export's Arabic failure text when it cannot, the reason going to the log.
const XlsxWriterFunctions& xlsxWriter();

}  // namespace orvanta
