/*
 * Turns a FontSpec into CSS declarations or a Pango font description, and applies CSS to a single
 * widget. SetWidgetFont feeds FontSpec::Css into SetWidgetStyle. SetWidgetStyle keeps the widget's
 * current provider in the widget's qdata, so the next call can remove it.
 */
#include "dialogs/style.h"

#include <gtkmm/cssprovider.h>


namespace dialogs {

std::string FontSpec::Css() const {
  // For Sans, 9 points and bold this gives: font-family: "Sans"; font-size: 9pt; font-weight:
  // bold; font-style: normal; text-decoration-line: none;
  std::string css = "font-family: \"" + family + "\"; font-size: " + std::to_string(points) +
                    "pt; font-weight: " + (bold ? "bold" : "normal") +
                    "; font-style: " + (italic ? "italic" : "normal") +
                    "; text-decoration-line: " + (underline ? "underline" : "none") + ";";
  if (!colour.empty()) css += " color: " + colour + ";";
  return css;
}

Pango::FontDescription FontSpec::Description() const {
  Pango::FontDescription description;
  description.set_family(family);
  // Pango sizes are in 1/Pango::SCALE of a point, so 9 points become 9 * 1024 = 9216.
  description.set_size(points * Pango::SCALE);
  description.set_weight(bold ? Pango::WEIGHT_BOLD : Pango::WEIGHT_NORMAL);
  description.set_style(italic ? Pango::STYLE_ITALIC : Pango::STYLE_NORMAL);
  return description;
}

void SetWidgetStyle(Gtk::Widget& widget, const std::string& declarations,
                    const std::string& selector) {
  // One provider per widget, replaced on every change, so that styles do not pile up.
  static const Glib::Quark key("kx-dialog-style");
  auto context = widget.get_style_context();
  // Removes the provider stored by the previous call before adding the new one.
  if (auto* old = static_cast<GtkCssProvider*>(g_object_get_qdata(G_OBJECT(widget.gobj()), key))) {
    gtk_style_context_remove_provider(context->gobj(), GTK_STYLE_PROVIDER(old));
  }
  auto provider = Gtk::CssProvider::create();
  // The declarations are wrapped in a rule for the selector, e.g. "* { font-family: ... }".
  provider->load_from_data(selector + " { " + declarations + " }");
  context->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The qdata holds its own reference. Replacing the data, or destroying the widget, runs
  // g_object_unref on the old provider.
  g_object_set_qdata_full(G_OBJECT(widget.gobj()), key, g_object_ref(provider->gobj()),
                          g_object_unref);
}

void SetWidgetFont(Gtk::Widget& widget, const FontSpec& font, const std::string& selector) {
  SetWidgetStyle(widget, font.Css(), selector);
}

}  // namespace dialogs
