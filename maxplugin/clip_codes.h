// The clip codes that the host reads for a point in clip space: a bit for each side of the view volume that the point
// lies beyond. The hit tests clip against the same sides.
#pragma once

#include <windows.h>

#include <array>

namespace zrv::max {

inline constexpr DWORD kBeyondLeft = 256;  // x < -w
inline constexpr DWORD kBeyondRight = 512;
inline constexpr DWORD kBeyondBottom = 1024;  // y < -w
inline constexpr DWORD kBeyondTop = 2048;
inline constexpr DWORD kBeyondNear = 4096;  // z < -w
inline constexpr DWORD kBeyondFar = 8192;

inline DWORD ClipCodeOf(const std::array<float, 4>& clip) {
  const auto [x, y, z, w] = clip;
  DWORD code = 0;
  if (x < -w) code |= kBeyondLeft;
  if (x > w) code |= kBeyondRight;
  if (y < -w) code |= kBeyondBottom;
  if (y > w) code |= kBeyondTop;
  if (z < -w) code |= kBeyondNear;
  if (z > w) code |= kBeyondFar;
  return code;
}

}  // namespace zrv::max
