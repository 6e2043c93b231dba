// Entry point of the engine tests: the real WebKit engine on local pages and loopback servers; no
// real program is started but those a test runs and ends itself.
#include <gtest/gtest.h>
#include <gtkmm/application.h>

#include "support/test_environment.h"

int main(int argc, char** argv) {
  testsupport::UsePrivateEnvironment(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();  // listing needs no display
  gtk_init(&argc, &argv);
  auto application = Gtk::Application::create("", Gio::APPLICATION_NON_UNIQUE);
  testsupport::RefuseRealLaunches();
  return RUN_ALL_TESTS();
}
