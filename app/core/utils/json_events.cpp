/*
 * Reads the two kinds of JSON token that need real work, strings and numbers, for scan, which
 * handles punctuation and the fixed words itself. Both readers advance the caller's position `at`
 * as they consume bytes. A string stays a view into the input until its first backslash; from
 * there readString collects it in `buffer`, where readEscape adds decoded characters and
 * sequenceLength vets the raw multi-byte ones.
 */
#include "core/utils/json_events.h"

#include <limits>

namespace orvanta::json_events::detail {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence of two or more bytes at `at`, or 0. Overlong
// forms, encoded surrogates and code points past U+10FFFF are ill-formed.
size_t sequenceLength(std::string_view json, size_t at) {
  // A read past the end gives 0, which is neither a lead nor a continuation byte, so a sequence
  // cut off by the end of the text fails without a length check of its own.
  const auto byte = [&](size_t i) { return at + i < json.size() ? static_cast<unsigned char>(json[at + i]) : 0; };
  const unsigned char lead = byte(0);
  const unsigned char second = byte(1);
  // C0 and C1 are left out because they could only encode values below 0x80, which fit one byte.
  if (lead >= 0xC2 && lead <= 0xDF) return isContinuation(second) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // The second byte's range is narrowed at the edges: E0 9F BF would be U+07FF, which fits two
    // bytes, and ED A0 80 would be the first surrogate, U+D800.
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return second >= low && second <= high && isContinuation(byte(2)) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // F0 90 80 80 is U+10000, the first code point that needs four bytes, and F4 8F BF BF is
    // U+10FFFF, the last there is.
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return second >= low && second <= high && isContinuation(byte(2)) && isContinuation(byte(3)) ? 4 : 0;
  }
  return 0;
}

// The four hex digits at `at` as a number, or -1.
int hexQuad(std::string_view json, size_t at) {
  if (at + 4 > json.size()) return -1;
  int value = 0;
  for (size_t i = 0; i < 4; ++i) {
    const char c = json[at + i];
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return -1;
    }
    value = value * 16 + digit;
  }
  return value;
}

// Expects a code point up to 0x10FFFF that is no surrogate; readEscape ensures both. For example
// 0xE9 becomes C3 A9.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The escape after the backslash at `at` appended to `out`; `at` ends after it.
const char* readEscape(std::string_view json, size_t& at, std::string& out) {
  ++at;
  if (at >= json.size()) return "the text ends inside a string";
  const char c = json[at];
  if (c != 'u') {
    // The one-letter escapes, each standing for one character.
    static constexpr std::string_view kLetters = "\"\\/bfnrt";
    // Paired with kLetters by index, so both must keep the same order: 'n' is at index 5 in one
    // and the newline at index 5 in the other.
    static constexpr std::string_view kMeaning = "\"\\/\b\f\n\r\t";
    const size_t which = kLetters.find(c);
    if (which == std::string_view::npos) return "an unknown escape";
    out.push_back(kMeaning[which]);
    ++at;
    return nullptr;
  }
  const int first = hexQuad(json, at + 1);
  if (first < 0) return "\\u without four hex digits";
  // Steps over the 'u' and its four digits.
  at += 5;
  uint32_t cp = static_cast<uint32_t>(first);
  if (cp >= 0xDC00 && cp <= 0xDFFF) return "a lone low surrogate";
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    // The low half must follow at once. A missing escape and bad digits both give -1, which fails
    // the range test below just as a wrong value does.
    const int second = json.substr(at, 2) == "\\u" ? hexQuad(json, at + 2) : -1;
    if (second < 0xDC00 || second > 0xDFFF) return "a high surrogate without its low half";
    // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(second) - 0xDC00);
    at += 6;
  }
  appendUtf8(out, cp);
  return nullptr;
}

}  // namespace

const char* readString(std::string_view json, size_t& at, std::string& buffer, size_t& length, const char*& fault) {
  const size_t start = at;
  bool escaped = false;
  while (at < json.size()) {
    // Unsigned, since with a signed char the bytes from 0x80 up would be negative and fail the
    // control character test.
    const auto c = static_cast<unsigned char>(json[at]);
    if (c == '"') {
      ++at;
      if (!escaped) {
        length = at - 1 - start;
        return json.data() + start;
      }
      length = buffer.size();
      return buffer.data();
    }
    if (c == '\\') {
      if (!escaped) {
        // Replaces what an earlier string left in the buffer with the plain text read so far.
        buffer.assign(json.data() + start, at - start);
        escaped = true;
      }
      if ((fault = readEscape(json, at, buffer)) != nullptr) return nullptr;
      // readEscape has already moved past the escape, so an escaped quote is never taken for the
      // closing one.
      continue;
    }
    if (c < 0x20) {
      fault = "a raw control character in a string";
      return nullptr;
    }
    size_t run = 1;
    if (c >= 0x80 && (run = sequenceLength(json, at)) == 0) {
      fault = "ill-formed UTF-8 in a string";
      return nullptr;
    }
    if (escaped) buffer.append(json.data() + at, run);
    at += run;
  }
  fault = "the text ends inside a string";
  return nullptr;
}

bool readNumber(std::string_view json, size_t& at, Number& number) {
  const size_t start = at;
  const auto digit = [&] { return at < json.size() && json[at] >= '0' && json[at] <= '9'; };
  const bool negative = at < json.size() && json[at] == '-';
  if (negative) ++at;
  if (!digit()) return false;
  uint64_t magnitude = 0;
  bool overflow = false;
  // A leading zero stands alone: "012" is read as 0, and scan then rejects the "12" after it.
  if (json[at] == '0') {
    ++at;
  } else {
    while (digit()) {
      const auto d = static_cast<uint64_t>(json[at] - '0');
      // Tested before multiplying, since unsigned arithmetic wraps silently. The loop goes on
      // after an overflow so that `written` covers all the digits.
      if (magnitude > (std::numeric_limits<uint64_t>::max() - d) / 10) overflow = true;
      magnitude = magnitude * 10 + d;
      ++at;
    }
  }
  bool whole = true;
  if (at < json.size() && json[at] == '.') {
    ++at;
    if (!digit()) return false;
    while (digit()) ++at;
    whole = false;
  }
  if (at < json.size() && (json[at] == 'e' || json[at] == 'E')) {
    ++at;
    if (at < json.size() && (json[at] == '+' || json[at] == '-')) ++at;
    if (!digit()) return false;
    while (digit()) ++at;
    whole = false;
  }
  number.written = json.substr(start, at - start);
  constexpr uint64_t kLowestMagnitude = uint64_t{1} << 63;
  // The form decides, not the value: 1.0 and 1e3 are `other`. "-0" keeps its sign branch and
  // becomes the integer 0.
  if (!whole || overflow || (negative && magnitude > kLowestMagnitude)) {
    number.kind = NumberKind::other;
  } else if (negative) {
    number.kind = NumberKind::integer;
    // The lowest value is set directly because its magnitude, 2^63, has no positive int64_t to
    // negate.
    number.integer = magnitude == kLowestMagnitude ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
  } else {
    number.kind = NumberKind::nonNegative;
    number.nonNegative = magnitude;
  }
  return true;
}

}  // namespace orvanta::json_events::detail
