/*
 * Opens the C library at run time, calls a function found in it by name, and checks the messages
 * thrown when a function or a library is absent.
 */
#include "core/utils/runtime_library.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>

namespace orvanta {
namespace {

// A library opened on first use names what is missing: the library, or the function in it.
TEST(RuntimeLibrary, OpensALibraryByItsVersionedNameAndNamesWhatIsMissing) {
  const RuntimeLibrary c("libc.so.6");
  // A function looked up by name brings no type with it, so this pointer must be declared with the
  // real signature of strlen.
  std::size_t (*length)(const char*) = nullptr;
  c.resolve(length, "strlen");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("Orvanta"), 7u);

  try {
    int (*absent)() = nullptr;
    c.resolve(absent, "orvanta_no_such_function");
    // Reached only if nothing was thrown.
    ADD_FAILURE() << "a missing function was resolved";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("libc.so.6 has no orvanta_no_such_function"), std::string::npos) << e.what();
  }
  try {
    const RuntimeLibrary missing("liborvanta-no-such-library.so.1");
    ADD_FAILURE() << "a missing library was opened";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot load liborvanta-no-such-library.so.1"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace orvanta
