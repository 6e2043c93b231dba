// Entry point of the unit tests: no display, no windows; every test installs the fakes it needs.
#include <gtest/gtest.h>

#include "support/test_environment.h"

int main(int argc, char** argv) {
  testsupport::UsePrivateEnvironment(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
