/*
 * Draws a window and its visible children into an image in memory. PictureOf sizes the image, adds
 * a title bar where one belongs and starts DrawWindow, which picks a drawing by window class and
 * then calls itself for the children. All drawing goes through one Canvas, whose clip rectangle is
 * narrowed for each window, so a helper that narrows it must put it back. Controls that paint
 * themselves are asked to by messages, and their surface is copied in. TabRowOf works out where
 * the tabs lie, both for the drawing here and for callers outside.
 */
#include "platform/win32/controls/picture.h"

#include <commctrl.h>
#include <wingdi_paint.h>
#include <wingdi_shapes.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "platform/win32/controls/controls.h"
#include "platform/win32/controls/dialogs.h"
#include "platform/win32/controls/image_lists.h"
#include "platform/win32/engine/region.h"
#include "platform/win32/user/font_face.h"
#include "platform/win32/user/gdi_objects.h"
#include "platform/win32/user/paint_objects.h"
#include "platform/win32/user/window_manager.h"
#include "platform/win32/win32.h"

namespace sim {
namespace {

constexpr int kTitleHeight = 20;
constexpr int kLineHeight = 14;
constexpr int kBoxSize = 12;

// A COLORREF is 0x00BBGGRR.
uint32_t Pixel(COLORREF color) { return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF); }

// Colours are kept as 0x00RRGGBB, the form the image's pixels take, so Pixel swaps red and blue: a
// COLORREF of 0x00123456 becomes 0x563412.
const uint32_t kFace = Pixel(SystemColor(COLOR_BTNFACE));
const uint32_t kShadow = Pixel(SystemColor(COLOR_BTNSHADOW));
const uint32_t kLight = 0xFFFFFF;
const uint32_t kInk = 0x000000;
const uint32_t kGreyInk = Pixel(SystemColor(COLOR_GRAYTEXT));
const uint32_t kField = 0xFFFFFF;
const uint32_t kSelection = Pixel(SystemColor(COLOR_HIGHLIGHT));
const uint32_t kTitle = 0x0A246A;

// Writes into an image that it refers to but does not own, so the image must outlive it and its
// pixels must already be allocated. Right and bottom edges are exclusive throughout. The clip
// rectangle starts as the whole image and must stay within it, since it is the only guard on the
// pixel index.
class Canvas {
 public:
  explicit Canvas(Image& image)
      : image_(image), clip_{0, 0, static_cast<LONG>(image.width), static_cast<LONG>(image.height)} {}

  void Fill(RECT rect, uint32_t color) {
    // Where the two do not overlap, IntersectRect leaves an empty rectangle and the loops below
    // write nothing.
    IntersectRect(&rect, &rect, &clip_);
    for (LONG y = rect.top; y < rect.bottom; ++y) {
      for (LONG x = rect.left; x < rect.right; ++x) image_.pixels[size_t(y) * image_.width + size_t(x)] = color;
    }
  }

  void Frame(const RECT& rect, uint32_t topLeft, uint32_t bottomRight) {
    Fill({rect.left, rect.top, rect.right, rect.top + 1}, topLeft);
    Fill({rect.left, rect.top, rect.left + 1, rect.bottom}, topLeft);
    // The bottom and right edges come last, so they own the two corners that they share with the
    // top and left edges.
    Fill({rect.left, rect.bottom - 1, rect.right, rect.bottom}, bottomRight);
    Fill({rect.right - 1, rect.top, rect.right, rect.bottom}, bottomRight);
  }

  static int TextWidth(std::string_view text) {
    int width = 0;
    for (char character : text) {
      // Text skips the same character; if the two differed, centred and right-aligned texts would
      // be out of place.
      if (character != '&') width += static_cast<int>(DrawGlyph(static_cast<uint8_t>(character), {}).width);
    }
    return width;
  }

  // Draws one line of text with its top at y, from x; '&' marks a shortcut and is not drawn.
  void Text(int x, int y, std::string_view text, uint32_t color) {
    for (char character : text) {
      if (character == '&') continue;
      const GlyphBitmap glyph = DrawGlyph(static_cast<uint8_t>(character), {});
      for (uint32_t row = 0; row < glyph.height; ++row) {
        for (uint32_t column = 0; column < glyph.width; ++column) {
          // Only the set pixels of a glyph are written, so the background shows between the
          // strokes.
          if (glyph.At(column, row)) Put(x + static_cast<int>(column), y + static_cast<int>(row), color);
        }
      }
      x += static_cast<int>(glyph.width);
    }
  }

  // Text inside a rectangle, aligned and centred upright, cut at its edges.
  void TextIn(const RECT& rect, std::string_view text, UINT alignment, uint32_t color) {
    // The clip is narrowed to the part of the rectangle that is already visible, and put back at
    // the end.
    const RECT saved = std::exchange(clip_, Clip(rect));
    const int width = TextWidth(text);
    // A text 30 wide in a rectangle from 0 to 100 starts at 35 when centred, at 68 when
    // right-aligned and at 2 otherwise. A centred text that is too wide starts left of the
    // rectangle and is cut at both ends.
    const int x = alignment == DT_CENTER  ? (rect.left + rect.right - width) / 2
                  : alignment == DT_RIGHT ? rect.right - width - 2
                                          : rect.left + 2;
    // The line counts as 10 pixels high: between 0 and 20 it starts at 5.
    Text(x, (rect.top + rect.bottom - 10) / 2, text, color);
    clip_ = saved;
  }

  // Copies the pixels with their top left corner at (x, y), but for those of the colour to leave out.
  void Blit(int x, int y, const Image& image, std::optional<uint32_t> leaveOut = std::nullopt) {
    for (uint32_t row = 0; row < image.height; ++row) {
      for (uint32_t column = 0; column < image.width; ++column) {
        const uint32_t pixel = image.At(column, row);
        // An empty optional is unequal to every pixel, so without a colour to leave out the whole
        // image is copied.
        if (pixel != leaveOut) Put(x + static_cast<int>(column), y + static_cast<int>(row), pixel);
      }
    }
  }

  // Gives the part of a rectangle that the present clip lets through, and changes nothing itself.
  RECT Clip(RECT rect) const {
    IntersectRect(&rect, &rect, &clip_);
    return rect;
  }
  // Replaces the clip and does not narrow it. For an area inside the present one, pass the
  // rectangle through Clip first, or drawing could spill over the parent's edges.
  void SetClip(const RECT& rect) { clip_ = rect; }
  const RECT& ClipRect() const { return clip_; }

 private:
  void Put(int x, int y, uint32_t color) {
    // The test comes before the casts below, where a negative coordinate would wrap to a huge
    // index.
    if (x < clip_.left || y < clip_.top || x >= clip_.right || y >= clip_.bottom) return;
    image_.pixels[size_t(y) * image_.width + size_t(x)] = color;
  }

  Image& image_;
  RECT clip_;
};

// The text's lines: its own line breaks, and a break before each word that would reach past the width.
std::vector<std::string> LinesOf(const std::string& text, int width) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The end of the text counts as a start too, so an empty text gives one empty line and a text
  // that ends in a line break gives an empty last line.
  while (start <= text.size()) {
    // With no further break, find answers npos, which the minimum turns into the end of the text.
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string line;
    size_t word = start;
    while (word < end) {
      const size_t space = std::min(text.find(' ', word), end);
      const std::string next = text.substr(word, space - word);
      // A line takes words as long as they fit: where "one two" fits and "one two six" does not,
      // the lines are "one two" and "six". A single word wider than the width is never split; it
      // stays whole on its own line.
      if (!line.empty() && Canvas::TextWidth(line + " " + next) > width) {
        lines.push_back(std::exchange(line, next));
      } else {
        line += (line.empty() ? "" : " ") + next;
      }
      word = space + 1;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string TitleOf(HWND window) {
  // A title longer than 511 characters is cut, as the last place holds the terminating zero.
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// A tab scrolled out of its row has no place.
bool Hidden(const RECT& place) { return place.right <= place.left; }

// A child takes the layout of its parent, as the system's controls do.
bool LaysOutRightToLeft(HWND window) {
  for (HWND each = window; each != nullptr; each = GetParent(each)) {
    if ((GetWindowLongA(each, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0) return true;
    // The window's own flag is tested before this stop. For a window that is not a child,
    // GetParent may answer its owner, whose layout must not count.
    if ((GetWindowLongPtrA(each, GWL_STYLE) & WS_CHILD) == 0) break;
  }
  return false;
}

// Dark edges at the top left and light ones at the bottom right make the area look pressed in;
// Raised swaps the two.
void Sunken(Canvas& canvas, const RECT& rect, uint32_t inside) {
  canvas.Fill(rect, inside);
  canvas.Frame(rect, kShadow, kLight);
}

void Raised(Canvas& canvas, const RECT& rect) {
  canvas.Fill(rect, kFace);
  canvas.Frame(rect, kLight, kShadow);
}

void DrawButton(Canvas& canvas, HWND button, const RECT& rect, uint32_t ink) {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(button, GWL_STYLE));
  const auto* state = StateOf<ButtonState>(button);
  const std::string text = TitleOf(button);
  // The button types are numbers within this mask, not single bits, so they have to be compared
  // whole.
  const DWORD type = style & BS_TYPEMASK;
  const bool checked = state != nullptr && state->check == BST_CHECKED;
  const bool mirrored = LaysOutRightToLeft(button);
  switch (type) {
    case BS_OWNERDRAW: {
      // The owner draws it, as the system asks it to when the button is shown.
      RECT client{};
      GetClientRect(button, &client);
      PaintObjects& paint = Win32::Current().paint();
      // The surface is reset to the control's size before the message, so that the owner paints on
      // a fresh face colour and nothing older shows through.
      paint.ResetWindowSurface(button, static_cast<uint32_t>(client.right), static_cast<uint32_t>(client.bottom),
                               kFace);
      SendMessageA(button, WM_PAINT, 0, 0);
      if (const std::optional<Image> surface = paint.WindowSurface(button)) canvas.Blit(rect.left, rect.top, *surface);
      return;
    }
    case BS_GROUPBOX: {
      // The frame starts 5 pixels down, so that its top line runs behind the title and not above
      // it.
      canvas.Frame({rect.left, rect.top + 5, rect.right, rect.bottom}, kShadow, kShadow);
      const int width = Canvas::TextWidth(text) + 4;
      const int left = mirrored ? rect.right - 6 - width : rect.left + 6;
      // Clears the frame's line behind the title. For a group at 10 with a text 40 wide the gap
      // runs from 16 to 60 and the text starts at 18; laid out from right to left with its right
      // edge at 200, the gap starts at 150.
      canvas.Fill({left, rect.top, left + width, rect.top + 11}, kFace);
      canvas.Text(left + 2, rect.top, text, ink);
      return;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      // From right to left the box is at the right, its text before it.
      const int top = (rect.top + rect.bottom - kBoxSize) / 2;
      const LONG boxLeft = mirrored ? rect.right - kBoxSize : rect.left;
      const RECT box = {boxLeft, top, boxLeft + kBoxSize, top + kBoxSize};
      const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
      Sunken(canvas, box, kField);
      if (checked && radio) canvas.Fill({box.left + 4, box.top + 4, box.right - 4, box.bottom - 4}, ink);
      if (checked && !radio) {
        // Two diagonals make a cross: one runs from column 3 to column 8 of the box while the
        // other runs back from 8 to 3.
        for (int i = 3; i < kBoxSize - 3; ++i) {
          canvas.Fill({box.left + i, box.top + i, box.left + i + 1, box.top + i + 1}, ink);
          canvas.Fill({box.right - 1 - i, box.top + i, box.right - i, box.top + i + 1}, ink);
        }
      }
      if (mirrored) {
        canvas.TextIn({rect.left, rect.top, rect.right - kBoxSize - 2, rect.bottom}, text, DT_RIGHT, ink);
      } else {
        canvas.TextIn({rect.left + kBoxSize + 2, rect.top, rect.right, rect.bottom}, text, DT_LEFT, ink);
      }
      return;
    }
    default: {
      // Types not named above are drawn as push buttons. Without a state the button counts as not
      // pushed.
      const bool pushed = state != nullptr && state->pushed;
      canvas.Fill(rect, kFace);
      canvas.Frame(rect, pushed ? kShadow : kLight, pushed ? kLight : kShadow);
      if (type == BS_DEFPUSHBUTTON)
        canvas.Frame({rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1}, kInk, kInk);
      canvas.TextIn(rect, text, DT_CENTER, ink);
    }
  }
}

void DrawItemList(Canvas& canvas, HWND list, const RECT& rect, bool combo, uint32_t ink) {
  const auto* state = StateOf<ItemListState>(list);
  if (state == nullptr) return;
  if (combo) {
    // A combo box's window can be taller than its field, to hold the list that drops down, so at
    // most the top 20 rows are drawn as the field.
    const RECT field = {rect.left, rect.top, rect.right, std::min<LONG>(rect.bottom, rect.top + 20)};
    Sunken(canvas, field, kField);
    const RECT arrow = {field.right - 16, field.top + 2, field.right - 2, field.bottom - 2};
    Raised(canvas, arrow);
    // Four rows, 8, 6, 4 and 2 pixels wide, form a triangle that points down.
    for (int i = 0; i < 4; ++i) {
      canvas.Fill({arrow.left + 3 + i, arrow.top + 6 + i, arrow.right - 3 - i, arrow.top + 7 + i}, ink);
    }
    // A negative selection means that nothing is chosen, and the field stays empty.
    if (state->selection >= 0) {
      canvas.TextIn({field.left, field.top, arrow.left, field.bottom}, state->items[size_t(state->selection)].text,
                    DT_LEFT, ink);
    }
    return;
  }
  Sunken(canvas, rect, kField);
  int y = rect.top + 2;
  // Drawing starts at the first item and stops at the bottom edge; a last line that only partly
  // fits is cut by the clip.
  for (size_t index = 0; index < state->items.size() && y < rect.bottom; ++index, y += kLineHeight) {
    const RECT line = {rect.left + 2, y, rect.right - 2, y + kLineHeight};
    const bool chosen = static_cast<int>(index) == state->selection;
    if (chosen) canvas.Fill(line, kSelection);
    canvas.TextIn(line, state->items[index].text, DT_LEFT, chosen ? kLight : ink);
  }
}

void DrawTrackBar(Canvas& canvas, HWND bar, const RECT& rect) {
  const auto* state = StateOf<TrackBarState>(bar);
  if (state == nullptr) return;
  // The groove lies a little above the centre, which leaves room for the tick marks along the
  // bottom.
  const int middle = (rect.top + rect.bottom) / 2 - 3;
  const RECT groove = {rect.left + 8, middle - 2, rect.right - 8, middle + 2};
  Sunken(canvas, groove, kField);
  // At least 1, because xOf divides by it and the least and greatest value may be equal.
  const int span = std::max(1, state->maximum - state->minimum);
  // Laid out from right to left, the bar's least value is at its right end.
  const bool mirrored = LaysOutRightToLeft(bar);
  const auto xOf = [&](int value) {
    // Taking one off the width puts the greatest value on the groove's last pixel. In a groove 101
    // wide with values from 0 to 10, the value 5 lies 50 pixels along.
    const int along = (Width(groove) - 1) * (value - state->minimum) / span;
    return mirrored ? groove.right - 1 - along : groove.left + along;
  };
  for (int value = state->minimum; value <= state->maximum; value += state->ticFrequency) {
    canvas.Fill({xOf(value), rect.bottom - 6, xOf(value) + 1, rect.bottom - 2}, kInk);
    // A range wider than 200 gets only its first tick, at the least value.
    if (state->maximum - state->minimum > 200) break;
  }
  const int x = xOf(state->position);
  // The thumb is 11 pixels wide and 17 high, with the position at its centre.
  Raised(canvas, {x - 5, middle - 8, x + 6, middle + 9});
}

void DrawArrow(Canvas& canvas, const RECT& button, bool pointsLeft, bool usable) {
  Raised(canvas, button);
  const uint32_t ink = usable ? kInk : kGreyInk;
  const int middle = (button.top + button.bottom) / 2;
  // Four columns, 1, 3, 5 and 7 pixels high, grow from the tip; the tip is at the left or the
  // right, as the arrow points.
  for (int i = 0; i < 4; ++i) {
    const int x = pointsLeft ? button.left + 5 + i : button.right - 6 - i;
    canvas.Fill({x, middle - i, x + 1, middle + i + 1}, ink);
  }
}

void DrawTabs(Canvas& canvas, HWND tabs, const RECT& rect, uint32_t ink) {
  const auto* state = StateOf<TabState>(tabs);
  if (state == nullptr) return;
  const TabRow row = TabRowOf(tabs);
  // A tab control that answers its background-erase message itself keeps what lies behind it.
  const RECT body = {rect.left, rect.top + (state->tabs.empty() ? 0 : kTabRowHeight), rect.right, rect.bottom};
  // A result other than zero means that the control dealt with its background itself, so only the
  // border is drawn and the pixels inside it are kept.
  if (SendMessageA(tabs, WM_ERASEBKGND, reinterpret_cast<WPARAM>(GetDC(tabs)), 0) != 0) {
    canvas.Frame(body, kLight, kShadow);
  } else {
    Raised(canvas, body);
  }
  for (size_t index = 0; index < state->tabs.size(); ++index) {
    // TabRowOf gives one place for each tab, hidden ones included, so the same index serves both
    // lists. The places are relative to the control and have to be moved to where it lies in the
    // picture.
    const RECT place = Moved(row.tabs[index], rect.left, rect.top);
    if (Hidden(place)) continue;
    const bool chosen = static_cast<int>(index) == state->selection;
    // The chosen tab is drawn larger than its place: 2 pixels to each side, 3 upward and 1
    // downward.
    const RECT tab = {place.left - (chosen ? 2 : 0), place.top - (chosen ? 3 : 0), place.right + (chosen ? 2 : 0),
                      place.bottom + (chosen ? 1 : 0)};
    canvas.Fill(tab, kFace);
    canvas.Frame({tab.left, tab.top, tab.right, tab.bottom + 2}, kLight, kShadow);
    // Paints over the body's top edge below the chosen tab.
    if (chosen) canvas.Fill({tab.left + 1, tab.bottom - 1, tab.right - 1, tab.bottom + 1}, kFace);
    canvas.TextIn({tab.left, tab.top, tab.right, tab.bottom}, state->tabs[index].text, DT_CENTER, ink);
  }
  if (row.back && row.forward) {
    const bool mirrored = LaysOutRightToLeft(tabs);
    const auto shown = [&](size_t index) { return !Hidden(row.tabs[index]); };
    // Back can be used while the first tab is out of sight, forward while the last one is. In a
    // mirrored row the two arrows also point the other way.
    DrawArrow(canvas, Moved(*row.back, rect.left, rect.top), !mirrored, !shown(0));
    DrawArrow(canvas, Moved(*row.forward, rect.left, rect.top), mirrored, !shown(state->tabs.size() - 1));
  }
}

void DrawTree(Canvas& canvas, HWND tree, const RECT& rect, uint32_t ink) {
  const auto* state = StateOf<TreeState>(tree);
  if (state == nullptr) return;
  Sunken(canvas, rect, kField);
  ImageLists& imageLists = Win32::Current().imageLists();
  // A row is as high as a line of text or as a picture with 2 pixels to spare, whichever is more;
  // without an image list the text decides.
  const int rowHeight = std::max<int>(kLineHeight, imageLists.SizeOf(state->images).value_or(SIZE{0, 0}).cy + 2);
  int y = rect.top + 2;
  // The function calls itself for open branches. All depths share y, so each row drawn moves
  // everything after it down, whatever its level. The root itself is not drawn; its children stand
  // at depth 0.
  const std::function<void(const TreeNode&, int)> draw = [&](const TreeNode& node, int depth) {
    for (const auto& child : node.children) {
      if (y >= rect.bottom) return;
      const int x = rect.left + 4 + depth * 14;
      if (!child->children.empty()) {
        const int boxTop = y + (rowHeight - 9) / 2;
        const RECT box = {x, boxTop, x + 9, boxTop + 9};
        canvas.Frame(box, kShadow, kShadow);
        canvas.Fill({box.left + 2, box.top + 4, box.right - 2, box.top + 5}, ink);
        // The stroke across is always there and makes a minus; a closed branch gets the upright
        // stroke as well, which makes it a plus.
        if ((child->state & TVIS_EXPANDED) == 0)
          canvas.Fill({box.left + 4, box.top + 2, box.left + 5, box.bottom - 2}, ink);
      }
      // The selection is the address of a node, so items with equal texts are still told apart.
      const bool chosen = child.get() == state->selection;
      int textLeft = x + 12;
      if (const std::optional<Image> picture =
              imageLists.ImageAt(state->images, chosen ? child->selectedImage : child->image)) {
        canvas.Blit(textLeft, y + (rowHeight - static_cast<int>(picture->height)) / 2, *picture, kTransparentPixel);
        textLeft += static_cast<int>(picture->width) + 2;
      } else if (const std::optional<SIZE> size = imageLists.SizeOf(state->images)) {
        textLeft += size->cx + 2;  // An item without a picture keeps the column of the texts.
      }
      const RECT line = {textLeft, y, std::min<LONG>(rect.right - 2, textLeft + 4 + Canvas::TextWidth(child->text)),
                         y + rowHeight};
      if (chosen) canvas.Fill(line, kSelection);
      canvas.TextIn(line, child->text, DT_LEFT, chosen ? kLight : ink);
      y += rowHeight;
      if ((child->state & TVIS_EXPANDED) != 0) draw(*child, depth + 1);
    }
  };
  const RECT saved = canvas.ClipRect();
  // One pixel less on each side keeps the rows from painting over the sunken edge.
  canvas.SetClip(canvas.Clip({rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}));
  draw(state->root, 0);
  canvas.SetClip(saved);
}

void DrawListView(Canvas& canvas, HWND list, const RECT& rect, uint32_t ink) {
  const auto* state = StateOf<ListViewState>(list);
  if (state == nullptr) return;
  Sunken(canvas, rect, kField);
  const RECT saved = canvas.ClipRect();
  canvas.SetClip(canvas.Clip({rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}));
  int y = rect.top + 1;
  // Headings need both a style that allows them and at least one column.
  const bool headings = (GetWindowLongPtrA(list, GWL_STYLE) & LVS_NOCOLUMNHEADER) == 0 && !state->columns.empty();
  if (headings) {
    int x = rect.left + 1;
    for (const auto& [heading, width] : state->columns) {
      Raised(canvas, {x, y, x + width, y + kLineHeight + 2});
      canvas.TextIn({x, y, x + width, y + kLineHeight + 2}, heading, DT_LEFT, ink);
      x += width;
    }
    y += kLineHeight + 2;
  }
  for (const ListViewRow& row : state->rows) {
    if (y >= rect.bottom) break;
    const bool chosen = (row.state & LVIS_SELECTED) != 0;
    // The selection's colour spans the whole list, not just the columns that have texts.
    if (chosen) canvas.Fill({rect.left + 1, y, rect.right - 1, y + kLineHeight}, kSelection);
    int x = rect.left + 1;
    for (size_t column = 0; column < row.texts.size(); ++column) {
      // A text beyond the last column gets the width of the whole list, so a list without columns
      // still shows its rows' first texts.
      const int width = column < state->columns.size() ? state->columns[column].second : Width(rect);
      canvas.TextIn({x, y, x + width, y + kLineHeight}, row.texts[column], DT_LEFT, chosen ? kLight : ink);
      x += width;
    }
    y += kLineHeight;
  }
  canvas.SetClip(saved);
}

// What a window painted, as the screen shows it: a mirrored window's surface turned over from left to right.
std::optional<Image> ShownSurface(HWND window) {
  std::optional<Image> surface = Win32::Current().paint().WindowSurface(window);
  // Only the window's own flag counts here, not a parent's as in LaysOutRightToLeft.
  if (!surface || (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) == 0) return surface;
  for (uint32_t row = 0; row < surface->height; ++row) {
    const auto begin = surface->pixels.begin() + static_cast<ptrdiff_t>(size_t{row} * surface->width);
    // Each row is turned over by itself, so pixels a b c d become d c b a and the rows keep their
    // order.
    std::reverse(begin, begin + surface->width);
  }
  return surface;
}

// A dialog inside another, such as a sheet's page, may paint its own background and texts: it is asked to, as the
// system would when the page is shown, and what it painted is drawn under its controls.
void DrawPaintedDialog(Canvas& canvas, HWND dialog, const RECT& rect) {
  RECT client{};
  GetClientRect(dialog, &client);
  PaintObjects& paint = Win32::Current().paint();
  // The order matters: the reset gives a clean surface of the right size, the erase message may
  // paint the background, and the paint message then draws over it.
  paint.ResetWindowSurface(dialog, static_cast<uint32_t>(client.right), static_cast<uint32_t>(client.bottom), kFace);
  const HDC dc = GetDC(dialog);
  SendMessageA(dialog, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  SendMessageA(dialog, WM_PAINT, 0, 0);
  ReleaseDC(dialog, dc);
  if (const std::optional<Image> surface = ShownSurface(dialog)) canvas.Blit(rect.left, rect.top, *surface);
}

// A button or static whose window procedure was replaced draws itself: it is asked to paint, as the system would, and
// what it painted inside its window region (or its rectangle) is drawn.
bool PaintsItself(HWND window) {
  return Win32::Current().windows().With(window, [](Window& each) {
    // The procedure now set for the window is compared with the one its class was registered with;
    // they differ once the window has been subclassed.
    return each.longs[GWLP_WNDPROC] != reinterpret_cast<LONG_PTR>(each.windowClass.procedure);
  });
}

void DrawSelfPainted(Canvas& canvas, HWND window, const RECT& rect) {
  RECT client{};
  GetClientRect(window, &client);
  PaintObjects& paint = Win32::Current().paint();
  // What the control leaves unpainted shows what lies behind it; no drawing makes a pixel with its top byte set.
  constexpr uint32_t kUnpainted = 0xFF000000;
  paint.ResetWindowSurface(window, static_cast<uint32_t>(client.right), static_cast<uint32_t>(client.bottom),
                           kUnpainted);
  const HDC dc = GetDC(window);
  SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  SendMessageA(window, WM_PAINT, 0, 0);
  ReleaseDC(window, dc);
  const std::optional<Image> surface = ShownSurface(window);
  if (!surface) return;
  const std::optional<Region> shape = Win32::Current().gdi().WindowRegion(window);
  // A window without a region shows its whole surface.
  const Region visible = shape ? *shape : Region({0, 0, LONG(surface->width), LONG(surface->height)});
  // The canvas clips only to rectangles, so a shape is drawn as its rectangles, one after another.
  // The full surface is copied each time, and the clip lets through just that part.
  for (const RECT& part : visible.Rectangles()) {
    const RECT saved = canvas.ClipRect();
    canvas.SetClip(canvas.Clip(Moved(part, rect.left, rect.top)));
    canvas.Blit(rect.left, rect.top, *surface, kUnpainted);
    canvas.SetClip(saved);
  }
}

void DrawWindow(Canvas& canvas, HWND window, POINT origin) {
  // Returning here leaves out the children too, so nothing inside a hidden window is drawn.
  if ((GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE) == 0) return;
  RECT screen{};
  GetWindowRect(window, &screen);
  // The origin is the screen point that falls on the picture's top left corner: with an origin of
  // (100, 80), a window at (130, 95) is drawn at (30, 15).
  const RECT rect = Moved({0, 0, Width(screen), Height(screen)}, screen.left - origin.x, screen.top - origin.y);
  const RECT saved = canvas.ClipRect();
  // Clips nest, so a child is cut at the edges of every window around it.
  canvas.SetClip(canvas.Clip(rect));
  const std::string kind = ClassOf(window);
  const auto is = [&](const char* name) { return lstrcmpiA(kind.c_str(), name) == 0; };
  const uint32_t ink = IsWindowEnabled(window) ? kInk : kGreyInk;
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));

  // Classes are compared without regard to case. A class that matches no branch draws nothing
  // itself, but its children are still drawn.
  if (is(kDialogClass)) {
    canvas.Fill(rect, kFace);
    if (GetParent(window) != nullptr) DrawPaintedDialog(canvas, window, rect);
  } else if ((is(WC_BUTTONA) || is(WC_STATICA)) && PaintsItself(window)) {
    DrawSelfPainted(canvas, window, rect);
  } else if (is(WC_BUTTONA)) {
    DrawButton(canvas, window, rect, ink);
  } else if (is(WC_STATICA)) {
    const DWORD type = style & SS_TYPEMASK;
    if (type == SS_BITMAP) {
      const auto bitmap = reinterpret_cast<HBITMAP>(SendMessageA(window, STM_GETIMAGE, IMAGE_BITMAP, 0));
      const std::optional<Image> picture =
          bitmap != nullptr ? Win32::Current().paint().BitmapPixels(bitmap) : std::nullopt;
      if (picture) {
        canvas.Blit(rect.left, rect.top, *picture);
      } else {
        canvas.Frame(rect, kShadow, kShadow);
      }
    } else {
      // A static's text breaks between words onto as many lines as its height holds.
      // From right to left a text starts at the static's right edge, as the system lays it out mirrored.
      const bool mirrored = LaysOutRightToLeft(window);
      // Mirroring swaps left and right: a plain text goes to the right edge, an SS_RIGHT text to
      // the left, and a centred text stays centred.
      const UINT alignment = type == SS_CENTER ? DT_CENTER : (type == SS_RIGHT) != mirrored ? DT_RIGHT : DT_LEFT;
      LONG top = rect.top;
      for (const std::string& line : LinesOf(TitleOf(window), Width(rect) - 4)) {
        // The first line is drawn even in a static too low for it. Later lines must fit whole: in
        // a height of 30, lines at 0 and 14 are drawn, and a third, which would end at 42, is not.
        if (top > rect.top && top + kLineHeight > rect.bottom) break;
        canvas.TextIn({rect.left, top, rect.right, top + std::min<LONG>(Height(rect), kLineHeight)}, line, alignment,
                      ink);
        top += kLineHeight;
      }
    }
  } else if (is(WC_EDITA)) {
    // A disabled field takes the face colour, so it differs from a usable one even when empty.
    Sunken(canvas, rect, IsWindowEnabled(window) ? kField : kFace);
    canvas.TextIn(rect, TitleOf(window), DT_LEFT, ink);
  } else if (is(WC_COMBOBOXA) || is(WC_LISTBOXA)) {
    DrawItemList(canvas, window, rect, is(WC_COMBOBOXA), ink);
  } else if (is(TRACKBAR_CLASSA)) {
    DrawTrackBar(canvas, window, rect);
  } else if (is(WC_TABCONTROLA)) {
    DrawTabs(canvas, window, rect, ink);
  } else if (is(WC_TREEVIEWA)) {
    DrawTree(canvas, window, rect, ink);
  } else if (is(WC_LISTVIEWA)) {
    DrawListView(canvas, window, rect, ink);
  }
  // The foremost child is drawn last, over the others.
  const std::vector<HWND> children = ChildrenInOrder(window);
  for (auto child = children.rbegin(); child != children.rend(); ++child) DrawWindow(canvas, *child, origin);
  // The next sibling needs the parent's clip, not this window's.
  canvas.SetClip(saved);
}

}  // namespace

TabRow TabRowOf(HWND tabs) {
  TabRow row;
  const auto* state = StateOf<TabState>(tabs);
  if (state == nullptr) return row;
  RECT client{};
  GetClientRect(tabs, &client);
  const int width = Width(client);
  std::vector<int> widths;
  int total = 0;
  // Each tab is as wide as its text plus 16; emplace_back hands back the new width, which goes
  // straight into the total.
  for (const ListItem& tab : state->tabs) total += widths.emplace_back(Canvas::TextWidth(tab.text) + 16);
  constexpr int kEdge = 2, kArrow = 16;
  int room = width - 2 * kEdge;
  size_t first = 0;
  if (total > room) {
    // The tabs scroll: the arrows take the end of the row, and the row starts late enough to show the chosen tab.
    room -= 2 * kArrow;
    // No selection, -1, counts as the first tab, so the row then starts at its beginning.
    const size_t chosen = static_cast<size_t>(std::max(state->selection, 0));
    int upToChosen = 0;
    for (size_t index = 0; index <= chosen && index < widths.size(); ++index) upToChosen += widths[index];
    while (first < chosen && upToChosen > room) upToChosen -= widths[first++];
    row.back = RECT{width - kEdge - 2 * kArrow, 1, width - kEdge - kArrow, 1 + kArrow};
    row.forward = RECT{width - kEdge - kArrow, 1, width - kEdge, 1 + kArrow};
  }
  int x = kEdge;
  for (size_t index = 0; index < widths.size(); ++index) {
    const bool shown = index >= first && x + widths[index] <= kEdge + room;
    // A tab that is not shown still gets an entry, an empty rectangle, so that places and tabs
    // keep the same indexes.
    row.tabs.push_back(shown ? RECT{x, 3, x + widths[index], kTabRowHeight} : RECT{});
    if (shown) x += widths[index];
  }
  if (LaysOutRightToLeft(tabs)) {
    const auto mirror = [width](RECT& place) {
      // In a width of 200 a tab from 2 to 82 moves to 118 to 198. The right edge becomes the left
      // one, so the two must change places or the tab would count as hidden.
      if (!Hidden(place)) place = {width - place.right, place.top, width - place.left, place.bottom};
    };
    for (RECT& place : row.tabs) mirror(place);
    if (row.back) mirror(*row.back);
    if (row.forward) mirror(*row.forward);
  }
  return row;
}

Image PictureOf(HWND window) {
  RECT screen{};
  if (!GetWindowRect(window, &screen)) return {};
  // WS_CAPTION is made of two bits, one of which is WS_BORDER, so the whole mask is compared; a
  // window with just a border gets no title.
  const bool titled = GetParent(window) == nullptr && (GetWindowLongPtrA(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
  const int top = titled ? kTitleHeight : 0;
  Image image{static_cast<uint32_t>(Width(screen)), static_cast<uint32_t>(Height(screen) + top), {}};
  // The pixels must be there before the canvas draws, as it writes straight into them.
  image.pixels.assign(size_t{image.width} * image.height, kFace);
  Canvas canvas(image);
  if (titled) {
    canvas.Fill({0, 0, Width(screen), kTitleHeight}, kTitle);
    canvas.TextIn({4, 0, Width(screen), kTitleHeight}, TitleOf(window), DT_LEFT, kLight);
  }
  // Keeps the window's own drawing out of the title bar.
  canvas.SetClip({0, top, Width(screen), Height(screen) + top});
  // Moving the origin up by the title's height moves the window down: with its top at 50 on the
  // screen and a title of 20, the origin is 30 and the window starts at row 20.
  DrawWindow(canvas, window, {screen.left, screen.top - top});
  return image;
}

}  // namespace sim
