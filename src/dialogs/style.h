// Fonts and colours of the dialogs' controls, set per widget through CSS.
#pragma once

#include <gtkmm/widget.h>
#include <pangomm/fontdescription.h>

#include <string>

namespace dialogs {

struct FontSpec {
  std::string family = "Sans";
  int points = 9;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::string colour;  // CSS colour; "" keeps the theme's

  // The CSS declarations for this font ("font-family: …; font-size: …pt; …").
  std::string Css() const;
  Pango::FontDescription Description() const;
};

// Replaces the widget's own style with these declarations (for the widget itself).
void SetWidgetStyle(Gtk::Widget& widget, const std::string& declarations,
                    const std::string& selector = "*");
void SetWidgetFont(Gtk::Widget& widget, const FontSpec& font, const std::string& selector = "*");

}  // namespace dialogs
