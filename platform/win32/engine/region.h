// A set of pixels, held as rectangles in bands from top to bottom and left to right. Equal sets have equal rectangles.
#pragma once

#include <windef.h>

#include <span>
#include <vector>

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace sim {

inline LONG Width(const RECT& rect) { return rect.right - rect.left; }
inline LONG Height(const RECT& rect) { return rect.bottom - rect.top; }

inline RECT Moved(const RECT& rect, LONG dx, LONG dy) {
  return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& rect);

  std::span<const RECT> Rectangles() const { return rectangles_; }
  bool IsEmpty() const { return rectangles_.empty(); }
  RECT Bounds() const;
  Region Moved(LONG dx, LONG dy) const;

  Region operator&(const Region& other) const;
  Region operator|(const Region& other) const;
  Region operator-(const Region& other) const;
  bool operator==(const Region&) const = default;

 private:
  using Rule = bool (*)(bool inThis, bool inOther);

  bool Contains(LONG x, LONG y) const;
  Region Combine(const Region& other, Rule rule) const;

  std::vector<RECT> rectangles_;
};

}  // namespace sim
