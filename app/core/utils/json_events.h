#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::json_events {

// Reads one JSON text strictly (any value at the top, only white space around it; texts in
// well-formed UTF-8 without raw control characters; a \u escape of a surrogate only as half of a
// pair) and reports what it reads to `handler` as it goes, without building a document:
//
//   null(), boolean(bool), integer(int64_t) for a negative integer, nonNegative(uint64_t) for
//   one of zero or more, otherNumber(std::string_view) for any other number (with a fraction or
//   an exponent, or an integer beyond 64 bits) as written, text(std::string_view) for a string
//   value and key(std::string_view) for a member's name (both decoded, valid only during the
//   call), startObject(), endObject(), startArray(), endArray().
//
// A handler method returning false stops the reading. On malformed input `error(offset, what)`
// is called with the byte offset of the fault. Returns true when the whole text was read.
//
// Containers are tracked on a stack of their own, so deep nesting cannot exhaust the call stack.
template <class Handler>
bool scan(std::string_view json, Handler& handler);

namespace detail {

// The decoded text of the string whose opening quote is before `at`: a view into the input when
// the string holds no escape, else into `buffer`. `at` ends after the closing quote. Null and
// `fault` set on an error.
const char* readString(std::string_view json, size_t& at, std::string& buffer, size_t& length, const char*& fault);

enum class NumberKind { integer, nonNegative, other };
struct Number {
  NumberKind kind = NumberKind::other;
  int64_t integer = 0;
  uint64_t nonNegative = 0;
  std::string_view written;
};
// The number starting at `at`; `at` ends after it. False on a malformed number.
bool readNumber(std::string_view json, size_t& at, Number& number);

inline void skipSpace(std::string_view json, size_t& at) {
  while (at < json.size()) {
    const char c = json[at];
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
    ++at;
  }
}

}  // namespace detail

template <class Handler>
bool scan(std::string_view json, Handler& handler) {
  enum : char { inObject = 'o', inArray = 'a' };
  std::vector<char> open;  // the containers the reading is in, innermost last
  std::string buffer;
  size_t at = 0;
  const auto fail = [&](size_t offset, const char* what) {
    handler.error(offset, what);
    return false;
  };

  // Reads one value, or opens a container and leaves its members to the loop below.
  const auto value = [&]() -> bool {
    detail::skipSpace(json, at);
    if (at >= json.size()) return fail(at, "a value was expected");
    const char c = json[at];
    switch (c) {
      case '{':
        ++at;
        open.push_back(inObject);
        return handler.startObject();
      case '[':
        ++at;
        open.push_back(inArray);
        return handler.startArray();
      case '"': {
        ++at;
        size_t length = 0;
        const char* fault = nullptr;
        const char* text = detail::readString(json, at, buffer, length, fault);
        if (text == nullptr) return fail(at, fault);
        return handler.text(std::string_view(text, length));
      }
      case 't':
        if (json.substr(at, 4) != "true") return fail(at, "an unknown word");
        at += 4;
        return handler.boolean(true);
      case 'f':
        if (json.substr(at, 5) != "false") return fail(at, "an unknown word");
        at += 5;
        return handler.boolean(false);
      case 'n':
        if (json.substr(at, 4) != "null") return fail(at, "an unknown word");
        at += 4;
        return handler.null();
      default: {
        detail::Number number;
        const size_t start = at;
        if (!detail::readNumber(json, at, number)) return fail(start, "a malformed number or an unexpected character");
        switch (number.kind) {
          case detail::NumberKind::integer:
            return handler.integer(number.integer);
          case detail::NumberKind::nonNegative:
            return handler.nonNegative(number.nonNegative);
          case detail::NumberKind::other:
            return handler.otherNumber(number.written);
        }
        return false;
      }
    }
  };

  // Reads `"name":` inside an object; the value follows.
  const auto member = [&]() -> bool {
    detail::skipSpace(json, at);
    if (at >= json.size() || json[at] != '"') return fail(at, "a member name was expected");
    ++at;
    size_t length = 0;
    const char* fault = nullptr;
    const char* name = detail::readString(json, at, buffer, length, fault);
    if (name == nullptr) return fail(at, fault);
    if (!handler.key(std::string_view(name, length))) return false;
    detail::skipSpace(json, at);
    if (at >= json.size() || json[at] != ':') return fail(at, "':' was expected");
    ++at;
    return value();
  };

  if (!value()) return false;
  // After a value: close containers, or go on to the next member or element.
  bool justOpened = !open.empty();
  while (!open.empty()) {
    detail::skipSpace(json, at);
    if (at >= json.size()) return fail(at, "the text ends inside a container");
    const char c = json[at];
    const bool object = open.back() == inObject;
    if (c == (object ? '}' : ']')) {
      ++at;
      open.pop_back();
      if (!(object ? handler.endObject() : handler.endArray())) return false;
      justOpened = false;
      continue;
    }
    if (!justOpened) {
      if (c != ',') return fail(at, object ? "',' or '}' was expected" : "',' or ']' was expected");
      ++at;
    }
    const size_t depth = open.size();
    if (!(object ? member() : value())) return false;
    justOpened = open.size() > depth;
  }
  detail::skipSpace(json, at);
  if (at != json.size()) return fail(at, "text after the value");
  return true;
}

}  // namespace orvanta::json_events
