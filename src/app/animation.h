// The 20 x 20 activity clip beside the Stop button. The clips ("blink" while the page
// loads, "unsure" when idle, "rolly" while closing) are drawn by the program; only the first and
// the last move.
#pragma once

#include <gtkmm/drawingarea.h>

#include <string>

namespace app {

class Animation : public Gtk::DrawingArea {
 public:
  Animation();
  ~Animation() override { ticker_.disconnect(); }
  // Stops the running clip and starts the named one, repeating until replaced.
  void Play(const std::string& clip);
  void Stop();
  const std::string& Clip() const { return clip_; }
  // Whether the clip moves (the idle clip is a still picture).
  bool Moving() const { return ticker_.connected(); }

 private:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  std::string clip_;
  int frame_ = 0;
  sigc::connection ticker_;
};

}  // namespace app
