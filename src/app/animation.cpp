/*
 * Paints one of three named clips by hand in a 20 x 20 drawing area. Play stops whatever runs and
 * keeps the clip's name. For a clip with a frame time, it also starts a Glib timeout that steps
 * frame_ round eight frames and asks for a redraw. on_draw looks the name up again on each paint
 * and draws the shape for the current frame. Stop disconnects the timeout, clears the name and
 * returns to frame 0, so an unknown name leaves the area blank.
 */
#include "app/animation.h"

#include <glibmm/main.h>

#include <array>
#include <cmath>

namespace app {
namespace {

constexpr int kSize = 20;
constexpr int kFrames = 8;

struct Colour {
  double r, g, b;
};

struct ClipArt {
  const char* name;
  int frame_ms;
  Colour colour;
};

// blink: a pulsing green lamp; unsure: a grey ring at rest (nothing moves while nothing
// happens); rolly: a ball rolling away. A clip of no frame time is a still picture.
constexpr std::array<ClipArt, 3> kClips{{
    {"blink", 120, {0.10, 0.65, 0.20}},
    {"unsure", 0, {0.45, 0.45, 0.50}},
    {"rolly", 80, {0.75, 0.25, 0.15}},
}};

const ClipArt* FindClip(const std::string& name) {
  for (const auto& clip : kClips) {
    if (name == clip.name) return &clip;
  }
  return nullptr;
}

}  // namespace

Animation::Animation() { set_size_request(kSize, kSize); }

void Animation::Play(const std::string& clip) {
  Stop();
  const ClipArt* art = FindClip(clip);
  if (!art) return;
  clip_ = clip;
  queue_draw();
  if (art->frame_ms == 0) return;
  ticker_ = Glib::signal_timeout().connect(
      [this] {
        // Frames run 0 to 7 and wrap; returning true keeps the timeout going.
        frame_ = (frame_ + 1) % kFrames;
        queue_draw();
        return true;
      },
      art->frame_ms);
}

void Animation::Stop() {
  ticker_.disconnect();
  clip_.clear();
  frame_ = 0;
  queue_draw();
}

bool Animation::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const ClipArt* art = FindClip(clip_);
  if (!art) return true;
  const double phase = static_cast<double>(frame_) / kFrames;
  const double centre = kSize / 2.0;
  cr->set_source_rgb(art->colour.r, art->colour.g, art->colour.b);
  if (clip_ == "blink") {
    // The radius swells from 3 at frame 0 to 8 at frame 4 and falls back, about 4.9 at frame 7.
    cr->arc(centre, centre, 3.0 + 5.0 * std::sin(phase * M_PI), 0, 2 * M_PI);
    cr->fill();
  } else if (clip_ == "unsure") {
    cr->set_line_width(3);
    const double start = phase * 2 * M_PI;
    cr->arc(centre, centre, 7, start, start + 1.5 * M_PI);
    cr->stroke();
  } else {
    cr->arc(3 + phase * (kSize - 6), centre + 4 * std::sin(phase * 2 * M_PI), 3, 0, 2 * M_PI);
    cr->fill();
  }
  return true;
}

}  // namespace app
