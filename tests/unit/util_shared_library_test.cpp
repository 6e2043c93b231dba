// Libraries opened when first needed: their functions are found and work, and a missing library
// or function gives a reason that names it.
#include <gtest/gtest.h>

#include <cstring>

#include "util/shared_library.h"

TEST(SharedLibrary, FindsAndCallsAFunctionOfALoadedLibrary) {
  util::SharedLibrary zlib("libz.so.1");
  const char* (*version)() = nullptr;
  ASSERT_TRUE(zlib.Find("zlibVersion", version)) << zlib.Error();
  EXPECT_EQ(std::strncmp(version(), "1.", 2), 0);
  EXPECT_EQ(zlib.Error(), "");
}

TEST(SharedLibrary, AMissingLibraryOrFunctionIsNamedInTheReason) {
  util::SharedLibrary missing("libkx-no-such-library.so.7");
  int (*function)() = nullptr;
  EXPECT_FALSE(missing.Find("anything", function));
  EXPECT_EQ(function, nullptr);
  EXPECT_NE(missing.Error().find("libkx-no-such-library.so.7 could not be loaded"),
            std::string::npos)
      << missing.Error();

  util::SharedLibrary zlib("libz.so.1");
  EXPECT_FALSE(zlib.Find("kx_no_such_function", function));
  EXPECT_EQ(zlib.Error(), "libz.so.1 has no function kx_no_such_function");
}
