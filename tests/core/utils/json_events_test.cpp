/*
 * Checks a JSON scanner that calls a handler for each event instead of building a tree. Recorder
 * turns the events into one string to compare. scan returns false in two cases: on a syntax error,
 * which it also reports through error, and when a handler method returns false, which it does not
 * report. What counts as valid JSON is measured against OrderedJson::accept.
 */
#include "core/utils/json_events.h"

#include "core/utils/ordered_json.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta {
namespace {

// Writes each event as a short word, so a whole reading compares as one string.
struct Recorder {
  std::string events;
  std::string fault;
  size_t stopAfter = std::string::npos;  // events before a handler refuses

  bool add(const std::string& event) {
    if (!events.empty()) events += ' ';
    events += event;
    // The event is recorded before the count is checked, so with stopAfter at 3 the third event
    // still appears and is the one refused. The default is the largest size_t, which these texts
    // cannot count down to zero.
    return --stopAfter != 0;
  }
  bool null() { return add("null"); }
  bool boolean(bool value) { return add(value ? "true" : "false"); }
  bool integer(int64_t value) { return add("i" + std::to_string(value)); }
  // Whole numbers without a minus come here, those with one go to integer. Numbers outside those
  // 64-bit ranges, or with a fraction or exponent, go to otherNumber as written, so no digits are
  // lost.
  bool nonNegative(uint64_t value) { return add("u" + std::to_string(value)); }
  bool otherNumber(std::string_view written) { return add("n" + std::string(written)); }
  bool text(std::string_view value) { return add("'" + std::string(value) + "'"); }
  bool key(std::string_view name) { return add(std::string(name) + ":"); }
  bool startObject() { return add("{"); }
  bool endObject() { return add("}"); }
  bool startArray() { return add("["); }
  bool endArray() { return add("]"); }
  // fault stays empty unless this is called, which lets the tests tell a syntax error from a
  // refusal.
  void error(size_t offset, const char* what) { fault = std::to_string(offset) + " " + what; }
};

TEST(JsonEvents, reportsEachValueInReadingOrder) {
  const struct {
    const char* json;
    const char* events;
  } cases[] = {
      {R"({"a":[1,-2,{"b":null}],"c":true,"d":"x"})", "{ a: [ u1 i-2 { b: null } ] c: true d: 'x' }"},
      {" \t\r\n[ ] ", "[ ]"},
      {"{}", "{ }"},
      {"[[[]],{}]", "[ [ [ ] ] { } ]"},
      {"false", "false"},
      {"\"\"", "''"},
      {"0", "u0"},
      {"-0", "i0"},
      {"-0.0", "n-0.0"},
      {"1.5e-3", "n1.5e-3"},
      {"2E+2", "n2E+2"},
      {"9223372036854775807", "u9223372036854775807"},
      {"18446744073709551615", "u18446744073709551615"},
      {"18446744073709551616", "n18446744073709551616"},
      {"-9223372036854775808", "i-9223372036854775808"},
      {"-9223372036854775809", "n-9223372036854775809"},
      {R"(["\"\\\/\b\f\n\r\t"])", "[ '\"\\/\b\f\n\r\t' ]"},
      {R"(["\u0041\u00e9\u0634\ud83d\ude00"])", "[ 'A\xC3\xA9\xD8\xB4\xF0\x9F\x98\x80' ]"},
      {"[\"\xD8\xB4\xD8\xA7\xD9\x8A \xF0\x9F\x98\x80\"]", "[ '\xD8\xB4\xD8\xA7\xD9\x8A \xF0\x9F\x98\x80' ]"},
      {R"({"a\nb":1})", "{ a\nb: u1 }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    Recorder recorder;
    EXPECT_TRUE(json_events::scan(c.json, recorder)) << recorder.fault;
    EXPECT_EQ(recorder.events, c.events);
  }
  // This case stands outside the table because a C string ends at its first NUL. The length 5
  // counts two quotes, a, the NUL and b.
  Recorder withNul;
  EXPECT_TRUE(json_events::scan(R"("a\u0000b")", withNul));
  EXPECT_EQ(withNul.events, std::string("'a\0b'", 5));
}

// The scanner accepts exactly the texts a conforming parser accepts.
TEST(JsonEvents, acceptsWhatTheGrammarAcceptsAndNothingElse) {
  // The byte strings probe UTF-8 at its edges: overlong forms such as C0 80, encoded surrogates
  // from ED A0 80, and F4 90 80 80, just past U+10FFFF, beside their nearest valid neighbours.
  // Escaped surrogates must come as a high and low pair.
  const std::string inputs[] = {
      "", " ", "{", "}", "[", "]", "[1,]", "[,1]", "{,}", R"({"a":1,})", R"({"a" 1})", R"({"a":})", "{1:2}",
      R"({"a":1 "b":2})", "[1 2]", "[1]]", "[1]x", "1 2", "01", "-", "-01", "1.", ".5", "1e", "1e+", "+1", "1.e3",
      "tru", "truex", "nul", "NaN", "Infinity", "'a'", "\"a", "\"\\x\"", "\"\\u12\"", "\"\\u12g4\"",
      R"("\ud800")", R"("\udc00")", R"("\ud800\u0041")", R"("\ud800x")", R"("\ud83d\ude00")", "\"a\tb\"",
      "\"a\nb\"", std::string("\"a\0b\"", 5), "\"\x7F\"", "\"\xC3\xA9\"", "\"\xC3\"", "\"\xC0\x80\"",
      "\"\xC1\xBF\"", "\"\xE0\x80\x80\"", "\"\xE0\xA0\x80\"", "\"\xED\xA0\x80\"", "\"\xED\x9F\xBF\"",
      "\"\xF0\x8F\xBF\xBF\"", "\"\xF0\x90\x80\x80\"", "\"\xF4\x8F\xBF\xBF\"", "\"\xF4\x90\x80\x80\"",
      "\"\xF5\x80\x80\x80\"", "\"\xFF\"", "\"\x80\"", "\xEF\xBB\xBF{}", "[\"\xE2\x82\"]", "{\"a\":[{\"b\":[]}]}",
      "[" + std::string(2000, '[') + std::string(2000, ']') + "]", std::string(3000, '['),
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(::testing::PrintToString(input));
    Recorder recorder;
    const bool scanned = json_events::scan(input, recorder);
    // nlohmann skips a leading byte-order mark; the scanner takes it for what it is.
    const bool bom = input.rfind("\xEF\xBB\xBF", 0) == 0;
    EXPECT_EQ(scanned, !bom && OrderedJson::accept(input));
    // error must be called on every rejected text and on no accepted one.
    EXPECT_EQ(recorder.fault.empty(), scanned);
  }
}

TEST(JsonEvents, namesWhereTheTextGoesWrong) {
  Recorder recorder;
  EXPECT_FALSE(json_events::scan(R"({"a":[1,2,x]})", recorder));
  // The offset counts from zero: the brace is 0, the bracket 5 and x 10. Events before the fault
  // have already been delivered, so a handler has to cope with a partial reading.
  EXPECT_EQ(recorder.fault, "10 a malformed number or an unexpected character");
  EXPECT_EQ(recorder.events, "{ a: [ u1 u2");
}

TEST(JsonEvents, stopsWhenTheHandlerRefuses) {
  Recorder recorder;
  recorder.stopAfter = 3;
  EXPECT_FALSE(json_events::scan("[1,2,3]", recorder));
  // The refusal comes at 2, so neither 3 nor the closing bracket is delivered.
  EXPECT_EQ(recorder.events, "[ u1 u2");
  EXPECT_TRUE(recorder.fault.empty());
}

}  // namespace
}  // namespace orvanta
