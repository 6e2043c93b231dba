// Entry point of the engine tests: the real WebKit engine on local pages and loopback servers.
#include <gtest/gtest.h>
#include <gtkmm/application.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gtk_init(&argc, &argv);
  auto application = Gtk::Application::create("", Gio::APPLICATION_NON_UNIQUE);
  return RUN_ALL_TESTS();
}
