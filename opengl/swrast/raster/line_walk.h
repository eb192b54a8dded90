// Stepping along a line, a pixel at a time.
#pragma once

#include <cmath>
#include <cstdint>

#include "opengl/state/span.h"
#include "opengl/state/vertex.h"

namespace zrv::gl {

// A segment by its major axis, which is the one along which it goes further; y wins a tie.
struct LineAxes {
  LineAxes(const SwVertex& first, const SwVertex& second)
      : delta{second.win[kX] - first.win[kX], second.win[kY] - first.win[kY]},
        major(std::fabs(delta[kY]) >= std::fabs(delta[kX]) ? kY : kX),
        minor(major == kY ? kX : kY),
        majorLength(std::fabs(delta[major])) {}

  int32_t Sign(Axis axis) const { return delta[axis] > 0.0f ? 1 : -1; }
  double Slope() const { return double{delta[minor]} / majorLength; }

  // How far the centre of a column or row lies from a coordinate, in the direction of travel.
  float OffsetTo(int32_t pixel, float from) const {
    return (static_cast<float>(pixel) + 0.5f - from) * static_cast<float>(Sign(major));
  }

  Vec2 delta;
  Axis major;
  Axis minor;
  float majorLength;
};

// A place on a run of pixels: whole along the major axis, in fixed point along the minor one.
class LineWalk {
 public:
  LineWalk(const LineAxes& axes, int32_t major, double minor)
      : yMajor_(axes.major == kY),
        major_(major),
        majorStep_(axes.Sign(axes.major)),
        minor_(static_cast<int64_t>(minor * kOne)),
        slope_(static_cast<int64_t>(axes.Slope() * kOne)) {}

  PixelPosition Pixel() const {
    const auto minor = static_cast<int32_t>(minor_ >> kFractionBits);
    return yMajor_ ? PixelPosition{minor, major_} : PixelPosition{major_, minor};
  }

  void Advance(int32_t steps) {
    major_ += steps * majorStep_;
    minor_ += steps * slope_;
  }

  // To the parallel run beside this one.
  void NextRun() { minor_ += kOne; }

 private:
  static constexpr int kFractionBits = 31;
  static constexpr int64_t kOne = int64_t{1} << kFractionBits;

  bool yMajor_;
  int32_t major_;
  int32_t majorStep_;
  int64_t minor_;
  int64_t slope_;
};

}  // namespace zrv::gl
