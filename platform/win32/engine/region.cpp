/*
 * Set algebra on pixel regions, all of it done by one routine, Combine, which the three operators
 * call with a different truth rule. Combine lays both regions on a common grid of their edges,
 * tests each cell, and joins the chosen cells back into bands. That joining is what gives equal
 * sets equal rectangles, so the defaulted comparison in the header depends on it.
 */
#include "platform/win32/engine/region.h"

#include <algorithm>
#include <set>

namespace sim {
namespace {

// The set sorts the coordinates and drops duplicates, so neighbouring edges differ and no cell is
// empty. Spans 0 to 10 and 5 to 20 give 0, 5, 10, 20.
std::vector<LONG> Edges(const Region& a, const Region& b, LONG RECT::*low, LONG RECT::*high) {
  std::set<LONG> edges;
  for (const Region* region : {&a, &b}) {
    for (const RECT& rect : region->Rectangles()) edges.insert({rect.*low, rect.*high});
  }
  return {edges.begin(), edges.end()};
}

bool Continues(const RECT& above, const RECT& below) {
  return above.left == below.left && above.right == below.right && above.bottom == below.top;
}

}  // namespace

// An empty or inverted rectangle gives the empty region, so no stored rectangle lacks area.
Region::Region(const RECT& rect) {
  if (rect.left < rect.right && rect.top < rect.bottom) rectangles_.push_back(rect);
}

RECT Region::Bounds() const {
  if (IsEmpty()) return {};
  // Band order puts the top in the first rectangle and the bottom in the last, but left and right
  // may come from any band.
  return {std::ranges::min(rectangles_, {}, &RECT::left).left, rectangles_.front().top,
          std::ranges::max(rectangles_, {}, &RECT::right).right, rectangles_.back().bottom};
}

Region Region::Moved(LONG dx, LONG dy) const {
  Region moved = *this;
  for (RECT& rect : moved.rectangles_) rect = sim::Moved(rect, dx, dy);
  return moved;
}

Region Region::operator&(const Region& other) const {
  return Combine(other, [](bool a, bool b) { return a && b; });
}

Region Region::operator|(const Region& other) const {
  return Combine(other, [](bool a, bool b) { return a || b; });
}

Region Region::operator-(const Region& other) const {
  return Combine(other, [](bool a, bool b) { return a && !b; });
}

bool Region::Contains(LONG x, LONG y) const {
  return std::ranges::any_of(rectangles_, [=](const RECT& rect) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
  });
}

// The edges of both regions cut the plane into cells, each of which lies wholly inside or outside either.
Region Region::Combine(const Region& other, Rule rule) const {
  const std::vector<LONG> xs = Edges(*this, other, &RECT::left, &RECT::right);
  const std::vector<LONG> ys = Edges(*this, other, &RECT::top, &RECT::bottom);

  Region result;
  std::span<RECT> bandAbove;
  for (size_t row = 0; row + 1 < ys.size(); ++row) {
    std::vector<RECT> band;
    for (size_t column = 0; column + 1 < xs.size(); ++column) {
      const RECT cell = {xs[column], ys[row], xs[column + 1], ys[row + 1]};
      // One corner decides for the whole cell.
      if (!rule(Contains(cell.left, cell.top), other.Contains(cell.left, cell.top))) continue;
      if (!band.empty() && band.back().right == cell.left) {
        band.back().right = cell.right;
      } else {
        band.push_back(cell);
      }
    }

    // A band with the same spans as the one above extends it downwards. {0,0,30,30} minus
    // {10,10,20,20} has no such pair and stays four rectangles: one above, two beside the hole,
    // one below.
    if (std::ranges::equal(bandAbove, band, Continues)) {
      for (RECT& rect : bandAbove) rect.bottom = ys[row + 1];
    } else {
      result.rectangles_.insert(result.rectangles_.end(), band.begin(), band.end());
      // The insertion may have moved the storage, so the span is taken afresh. An empty band
      // empties it too, which keeps shapes on either side of a gap apart.
      bandAbove = std::span(result.rectangles_).last(band.size());
    }
  }
  return result;
}

}  // namespace sim
