// Model-space geometry in hit-test mode: projected by the window's composite matrix, clipped against the view volume
// in clip space, mapped to GL window coordinates and handed to the hit tests.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "maxplugin/clip_codes.h"
#include "maxplugin/driver_window.h"

namespace zrv::max {

namespace {

using Clip = std::array<float, 4>;

struct ClipVertex {
  Clip clip;
  int edge = 1;  // Of the segment that starts here.
};

constexpr DWORD kPlanes[6] = {kBeyondLeft, kBeyondRight, kBeyondBottom, kBeyondTop, kBeyondNear, kBeyondFar};

float Distance(DWORD plane, const Clip& c) {
  const auto [x, y, z, w] = c;
  switch (plane) {
    case kBeyondLeft: return w + x;
    case kBeyondRight: return w - x;
    case kBeyondBottom: return w + y;
    case kBeyondTop: return w - y;
    case kBeyondNear: return w + z;
    default: return w - z;
  }
}

// Where the edge from s to n meets the plane.
Clip Intersect(DWORD plane, const Clip& s, const Clip& n) {
  const float ds = Distance(plane, s), dn = Distance(plane, n);
  const float t = dn / (dn - ds);
  Clip out{};
  for (size_t i = 0; i < 4; ++i) out[i] = t * s[i] + (1 - t) * n[i];
  return out;
}

bool Outside(DWORD plane, const Clip& c) { return (ClipCodeOf(c) & plane) != 0; }

// One plane of a closed or open list that ends with its closing copy.
std::vector<ClipVertex> ClipPolyline(DWORD plane, const std::vector<ClipVertex>& in) {
  std::vector<ClipVertex> out;
  for (size_t i = 0; i + 1 < in.size(); ++i) {
    const ClipVertex& s = in[i];
    const ClipVertex& n = in[i + 1];
    const bool sOut = Outside(plane, s.clip), nOut = Outside(plane, n.clip);
    if (sOut && nOut) continue;
    if (sOut) {
      out.push_back({Intersect(plane, s.clip, n.clip), s.edge});
      continue;
    }
    out.push_back(s);
    // The exit point joins nothing, so that it is not drawn to a later point of re-entry.
    if (nOut) out.push_back({Intersect(plane, s.clip, n.clip), 0});
  }
  return out;
}

std::vector<ClipVertex> ClipPolygon(DWORD plane, const std::vector<ClipVertex>& in) {
  std::vector<ClipVertex> out;
  for (size_t i = 0; i + 1 < in.size(); ++i) {
    const Clip& s = in[i].clip;
    const Clip& n = in[i + 1].clip;
    const bool sOut = Outside(plane, s), nOut = Outside(plane, n);
    if (sOut && nOut) continue;
    if (sOut) {
      out.push_back({Intersect(plane, s, n)});
      continue;
    }
    out.push_back({s});
    if (nOut) out.push_back({Intersect(plane, s, n)});
  }
  return out;
}

// Clips the list (given without its closing copy) against every plane that one of its vertices lies beyond; empty
// when nothing of it is left to test.
std::vector<ClipVertex> ClipToVolume(std::vector<ClipVertex> list, bool closing, size_t least, auto&& clipPlane) {
  DWORD all = ~0u, any = 0;
  for (const ClipVertex& v : list) {
    const DWORD code = ClipCodeOf(v.clip);
    all &= code;
    any |= code;
  }
  if (list.empty() || all != 0) return {};
  const auto addClosing = [&] { list.push_back(closing ? list.front() : list.back()); };
  addClosing();
  for (DWORD plane : kPlanes) {
    if ((any & plane) == 0) continue;
    list = clipPlane(plane, list);
    if (list.size() < least) return {};
    addClosing();
  }
  list.pop_back();
  return list;
}

}  // namespace

IPoint3 DriverWindow::ProjectClipped(const std::array<float, 4>& clip) const {
  const float w = clip[3] != 0 ? clip[3] : 1;
  const WindowMapping& map = viewport_.gl;
  IPoint3 p{};
  p.x = static_cast<int>(std::lround(clip[0] / w * map.scaleX + map.offsetX));
  p.y = static_cast<int>(std::lround(clip[1] / w * map.scaleY + map.offsetY));
  if (DepthWanted()) {
    p.z = static_cast<int>(std::lround(kDepthScale * ((transforms_.perspective ? clip[2] / w : clip[2]) + 1)));
  }
  p.x = std::clamp(p.x, viewport_.minX, std::max(viewport_.minX, viewport_.maxX));
  p.y = std::clamp(p.y, viewport_.minY, std::max(viewport_.minY, viewport_.maxY));
  return p;
}

void DriverWindow::HitTestModelPolyline(int count, const Point3* points, int closed, const int* edges) {
  if (count <= 0 || points == nullptr) return;
  std::vector<ClipVertex> list(static_cast<size_t>(count));
  const int segments = closed != 0 ? count : count - 1;
  for (int i = 0; i < count; ++i) {
    list[static_cast<size_t>(i)].clip = Project(points[i]);
    // Only the segments there are carry values; an open polyline's last point starts none.
    list[static_cast<size_t>(i)].edge = edges == nullptr ? 1 : i < segments ? edges[i] : 0;
  }
  const std::vector<ClipVertex> clipped = ClipToVolume(std::move(list), closed != 0, 1, ClipPolyline);
  if (clipped.empty()) return;
  std::vector<IPoint3> projected;
  std::vector<int> values;
  for (const ClipVertex& v : clipped) {
    projected.push_back(ProjectClipped(v.clip));
    values.push_back(v.edge);
  }
  RunPolylineRoutine(static_cast<int>(projected.size()), projected.data(), 0, closed, values.data());
}

void DriverWindow::HitTestModelPolygon(int count, const Point3* points) {
  if (count <= 0 || points == nullptr) return;
  std::vector<ClipVertex> list(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) list[static_cast<size_t>(i)].clip = Project(points[i]);
  const std::vector<ClipVertex> clipped = ClipToVolume(std::move(list), true, 3, ClipPolygon);
  if (clipped.empty()) return;
  std::vector<IPoint3> projected;
  for (const ClipVertex& v : clipped) projected.push_back(ProjectClipped(v.clip));
  Forward78(static_cast<int>(projected.size()), projected.data(), nullptr, nullptr, nullptr);
}

}  // namespace zrv::max
