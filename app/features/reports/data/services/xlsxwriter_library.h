#pragma once

// The functions of libxlsxwriter the spreadsheet export calls, from the library opened on the
// first export rather than at every start.

#include <xlsxwriter.h>

namespace orvanta {

struct XlsxWriterFunctions {
  decltype(&::workbook_new) workbook_new;
  decltype(&::workbook_add_worksheet) workbook_add_worksheet;
  decltype(&::workbook_add_format) workbook_add_format;
  decltype(&::workbook_close) workbook_close;
  decltype(&::worksheet_right_to_left) worksheet_right_to_left;
  decltype(&::worksheet_activate) worksheet_activate;
  decltype(&::worksheet_write_string) worksheet_write_string;
  decltype(&::worksheet_set_row) worksheet_set_row;
  decltype(&::worksheet_set_column) worksheet_set_column;
  decltype(&::format_set_align) format_set_align;
  decltype(&::format_set_text_wrap) format_set_text_wrap;
  decltype(&::format_set_bold) format_set_bold;
  decltype(&::format_set_italic) format_set_italic;
  decltype(&::format_set_font_size) format_set_font_size;
  decltype(&::format_set_font_color) format_set_font_color;
  decltype(&::lxw_strerror) lxw_strerror;
};

// Opens libxlsxwriter on the first call (from any thread); throws std::runtime_error with the
// export's Arabic failure text when it cannot, the reason going to the log.
const XlsxWriterFunctions& xlsxWriter();

}  // namespace orvanta
