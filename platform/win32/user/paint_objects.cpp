/*
 * Keeps the palettes, bitmaps and brushes behind GDI handles, the paint state and clip of each
 * device context, and the pixels of windows. The tables share mutex_, and public methods call each
 * other while holding it, so it must be a mutex that one thread can lock again. Handles are
 * entered in creators_ with the process that made them, which is how OnProcessEnd finds what was
 * left behind. Drawing reaches pixels through SurfaceOf, which leads from a context to its
 * selected bitmap or its window's surface. Bitmap resources are packed once and cached, and
 * DecodeBitmap turns such data into an Image.
 */
#include "platform/win32/user/paint_objects.h"

#include <restable.h>

#include <cstring>

#include "platform/win32/controls/dialogs.h"
#include "platform/win32/handles.h"
#include "platform/win32/user/gdi_objects.h"
#include "platform/win32/win32.h"

namespace sim {

HPALETTE PaintObjects::CreatePalette(std::vector<PALETTEENTRY> entries) {
  std::lock_guard lock(mutex_);
  const HPALETTE palette = palettes_.emplace(NewHandle<HPALETTE>(), std::move(entries)).first->first;
  creators_[palette] = GetCurrentProcessId();
  return palette;
}

// Returns a copy, so the caller can go on reading after the lock is released, even if the palette
// is deleted meanwhile.
std::optional<std::vector<PALETTEENTRY>> PaintObjects::PaletteOf(HPALETTE palette) {
  std::lock_guard lock(mutex_);
  const auto* found = FindIn(palettes_, palette);
  return found ? std::optional(*found) : std::nullopt;
}

HBITMAP PaintObjects::CreateBitmap(Image pixels) {
  std::lock_guard lock(mutex_);
  const HBITMAP bitmap = bitmaps_.emplace(NewHandle<HBITMAP>(), std::move(pixels)).first->first;
  creators_[bitmap] = GetCurrentProcessId();
  return bitmap;
}

// The section is filed under the handle of its bitmap, and the outer lock keeps others from seeing
// the bitmap before its section is there. Delete removes both.
HBITMAP PaintObjects::CreateSection(Image pixels, DibSection section) {
  std::lock_guard lock(mutex_);
  const HBITMAP bitmap = CreateBitmap(std::move(pixels));
  sections_.emplace(bitmap, std::move(section));
  return bitmap;
}

// Unlike the lookups that copy, this gives a pointer into the table, null for a bitmap that is no
// section. It must not be used once the bitmap is deleted.
const DibSection* PaintObjects::SectionOf(HBITMAP bitmap) {
  std::lock_guard lock(mutex_);
  return FindIn(sections_, bitmap);
}

// The pixels are stored as full words like those of other bitmaps; membership in monochrome_ is
// what marks the bitmap. They start at zero, which is black.
HBITMAP PaintObjects::CreateMonochromeBitmap(uint32_t width, uint32_t height) {
  std::lock_guard lock(mutex_);
  const HBITMAP bitmap = CreateBitmap({width, height, std::vector<uint32_t>(size_t{width} * height)});
  monochrome_.insert(bitmap);
  return bitmap;
}

// Depends on the bitmap selected at the moment, so the answer can change with each selection. The
// state is looked up with find so that asking does not create one.
bool PaintObjects::DrawsMonochrome(HDC dc) {
  std::lock_guard lock(mutex_);
  const auto state = states_.find(dc);
  return memoryDcs_.contains(dc) && state != states_.end() && monochrome_.contains(state->second.bitmap);
}

HBRUSH PaintObjects::CreateBrush(COLORREF colour) {
  std::lock_guard lock(mutex_);
  const HBRUSH brush = brushes_.emplace(NewHandle<HBRUSH>(), colour).first->first;
  creators_[brush] = GetCurrentProcessId();
  return brush;
}

std::optional<COLORREF> PaintObjects::ColourOf(HBRUSH brush) {
  std::lock_guard lock(mutex_);
  const auto* found = FindIn(brushes_, brush);
  return found ? std::optional(*found) : std::nullopt;
}

HBRUSH PaintObjects::CreatePatternBrush(HBITMAP bitmap) {
  std::lock_guard lock(mutex_);
  const Image* pixels = FindIn(bitmaps_, bitmap);
  // BrushPixel takes the width and height minus one as its highest index, which would wrap round
  // at zero, so an empty bitmap makes no brush.
  if (pixels == nullptr || pixels->width == 0 || pixels->height == 0) return nullptr;
  // The brush keeps its own copy: the bitmap may be deleted while the brush lives.
  const HBITMAP copy = CreateBitmap(*pixels);
  // The copy belongs to the brush and its handle is not given out. Left in creators_, it would be
  // counted as a forgotten bitmap at process end and could be deleted ahead of its brush.
  creators_.erase(copy);
  // The mark goes with the pixels, since BrushPixel looks for it on the copy.
  if (monochrome_.contains(bitmap)) monochrome_.insert(copy);
  const HBRUSH brush = patterns_.emplace(NewHandle<HBRUSH>(), copy).first->first;
  creators_[brush] = GetCurrentProcessId();
  return brush;
}

bool PaintObjects::IsPatternBrush(HBRUSH brush) {
  std::lock_guard lock(mutex_);
  return patterns_.contains(brush);
}

// Gives the pixel that a brush puts at a point, or nothing if no colour is known for the brush.
// Patterns repeat every 8 pixels, counted from the origin of the surface and not from the shape
// being filled.
std::optional<uint32_t> PaintObjects::BrushPixel(HDC dc, HBRUSH brush, LONG x, LONG y) {
  std::lock_guard lock(mutex_);
  if (const auto* pattern = FindIn(patterns_, brush)) {
    const Image& pixels = bitmaps_.at(*pattern);
    const uint32_t size = 8;
    const auto at = [&](LONG value, uint32_t extent) {
      // The remainder of a negative number is negative in C++, so 8 is added and the remainder
      // taken again: -3 gives 5. In a bitmap 4 wide, cell 6 is then held to the last column, 3.
      const auto cell = static_cast<uint32_t>(((value % LONG(size)) + LONG(size)) % LONG(size));
      return std::min(cell, extent - 1);
    };
    const uint32_t pixel = pixels.At(at(x, pixels.width), at(y, pixels.height));
    if (!monochrome_.contains(*pattern)) return pixel;
    const PaintState& state = StateOf(dc);
    // Monochrome patterns take the colours the context has now, not those at the creation of the
    // brush: white becomes the background colour and black the text colour.
    return pixel != 0 ? PixelOf(state.back) : PixelOf(state.text);
  }
  const COLORREF* solid = FindIn(brushes_, brush);
  std::optional<COLORREF> colour = solid != nullptr ? std::optional(*solid) : std::nullopt;
  if (!colour) colour = ColorOfBrush(brush);
  return colour ? std::optional(PixelOf(*colour)) : std::nullopt;
}

// No clip and an empty clip differ: without an entry drawing is unrestricted, while an empty
// region keeps every pixel as it was.
void PaintObjects::SetClip(HDC dc, std::optional<Region> clip) {
  std::lock_guard lock(mutex_);
  if (clip) {
    clips_[dc] = std::move(*clip);
  } else {
    clips_.erase(dc);
  }
}

std::optional<Region> PaintObjects::ClipOf(HDC dc) {
  std::lock_guard lock(mutex_);
  const Region* found = FindIn(clips_, dc);
  return found ? std::optional(*found) : std::nullopt;
}

// Clips after the fact: the drawing has been done on the whole surface, and the pixels outside the
// region are put back from before. The context must have a clip, before must have the size of
// surface, and the caller must hold mutex_, as no lock is taken here.
void PaintObjects::KeepOutsideClip(HDC dc, Image& surface, const Image& before) {
  const Region& clip = clips_.at(dc);
  Region outside = Region({0, 0, LONG(surface.width), LONG(surface.height)}) - clip;
  for (const RECT& rect : outside.Rectangles()) {
    for (LONG y = rect.top; y < rect.bottom; ++y) {
      for (LONG x = rect.left; x < rect.right; ++x) {
        const size_t at = size_t(y) * surface.width + size_t(x);
        surface.pixels[at] = before.pixels[at];
      }
    }
  }
}

// The handle does not tell its kind, so each table is tried; erasing a handle that a table lacks
// does nothing. False means that no palette, bitmap or brush had it.
bool PaintObjects::Delete(HGDIOBJ object) {
  std::lock_guard lock(mutex_);
  creators_.erase(object);
  sections_.erase(static_cast<HBITMAP>(object));
  monochrome_.erase(static_cast<HBITMAP>(object));
  if (const auto pattern = patterns_.find(static_cast<HBRUSH>(object)); pattern != patterns_.end()) {
    // The brush's private copy goes first, because its handle is found nowhere but in this entry.
    monochrome_.erase(pattern->second);
    bitmaps_.erase(pattern->second);
    patterns_.erase(pattern);
    return true;
  }
  return palettes_.erase(static_cast<HPALETTE>(object)) != 0 || bitmaps_.erase(static_cast<HBITMAP>(object)) != 0 ||
         brushes_.erase(static_cast<HBRUSH>(object)) != 0;
}

// Gives 0 for handles not held here, and also for the context of a window, since only memory
// contexts are listed.
DWORD PaintObjects::TypeOf(HGDIOBJ object) {
  std::lock_guard lock(mutex_);
  if (palettes_.contains(static_cast<HPALETTE>(object))) return OBJ_PAL;
  if (bitmaps_.contains(static_cast<HBITMAP>(object))) return OBJ_BITMAP;
  if (brushes_.contains(static_cast<HBRUSH>(object)) || patterns_.contains(static_cast<HBRUSH>(object))) {
    return OBJ_BRUSH;
  }
  if (memoryDcs_.contains(static_cast<HDC>(object))) return OBJ_MEMDC;
  return 0;
}

void PaintObjects::OnProcessEnd(const Process& process) {
  std::lock_guard lock(mutex_);
  size_t palettes = 0, brushes = 0, bitmaps = 0;
  // The handles are gathered first because Delete erases from creators_, which would break the
  // loop over it. The types are also counted before deletion, as TypeOf needs the objects to be in
  // their tables.
  std::vector<HGDIOBJ> left;
  for (const auto& [object, creator] : creators_) {
    if (creator != process.Id()) continue;
    left.push_back(object);
    const DWORD type = TypeOf(object);
    palettes += type == OBJ_PAL;
    brushes += type == OBJ_BRUSH;
    bitmaps += type == OBJ_BITMAP;
  }
  for (const HGDIOBJ object : left) Delete(object);
  const auto note = [&](size_t count, const char* what) {
    if (count != 0) NoteFreedAtExit(process, std::to_string(count) + what);
  };
  note(palettes, " palette(s)");
  note(brushes, " brush(es)");
  note(bitmaps, " bitmap(s)");
}

// The first bitmap comes with the context and was not asked for by the program, so it is taken out
// of creators_ and is not reported at process end.
void PaintObjects::MakeMemoryDc(HDC dc, HBITMAP firstBitmap) {
  std::lock_guard lock(mutex_);
  creators_.erase(firstBitmap);
  memoryDcs_[dc] = true;
  states_[dc].bitmap = firstBitmap;
}

bool PaintObjects::IsMemoryDc(HDC dc) {
  std::lock_guard lock(mutex_);
  return memoryDcs_.contains(dc);
}

// Creates a state with default values on first use, for any handle. The reference leads into the
// table and must not be kept past ForgetDc.
PaintState& PaintObjects::StateOf(HDC dc) {
  std::lock_guard lock(mutex_);
  return states_[dc];
}

// The surface of a window is filed under the window, not the context, so what was drawn stays for
// the next context of that window. A selected bitmap stays too.
void PaintObjects::ForgetDc(HDC dc) {
  std::lock_guard lock(mutex_);
  states_.erase(dc);
  memoryDcs_.erase(dc);
  clips_.erase(dc);
}

// Takes no lock, so the caller must hold mutex_ for as long as it uses the pointer. Null means
// that there is nothing to draw on: the selected bitmap is gone, or the context is unknown or has
// no window.
Image* PaintObjects::SurfaceOf(HDC dc) {
  if (memoryDcs_.contains(dc)) return FindIn(bitmaps_, states_[dc].bitmap);
  const std::optional<DeviceContext> found = Win32::Current().gdi().FindDc(dc);
  if (!found || found->window == nullptr) return nullptr;
  Image& surface = windowSurfaces_[found->window];
  RECT client{};
  GetClientRect(found->window, &client);
  const auto width = static_cast<uint32_t>(client.right), height = static_cast<uint32_t>(client.bottom);
  // When the client area has changed size, the old pixels are dropped and the surface starts again
  // in the button face colour. A new entry has to pass through here as well to get its pixels.
  if (surface.width != width || surface.height != height) {
    surface = {width, height, std::vector<uint32_t>(size_t{width} * height, PixelOf(SystemColor(COLOR_BTNFACE)))};
  }
  return &surface;
}

std::optional<Image> PaintObjects::BitmapPixels(HBITMAP bitmap) {
  std::lock_guard lock(mutex_);
  const Image* found = FindIn(bitmaps_, bitmap);
  return found ? std::optional(*found) : std::nullopt;
}

// The face is stored as it is, so it must already be a pixel value and not a COLORREF, whose red
// and blue are the other way round.
void PaintObjects::ResetWindowSurface(HWND window, uint32_t width, uint32_t height, uint32_t face) {
  std::lock_guard lock(mutex_);
  windowSurfaces_[window] = {width, height, std::vector<uint32_t>(size_t{width} * height, face)};
}

std::optional<Image> PaintObjects::WindowSurface(HWND window) {
  std::lock_guard lock(mutex_);
  const Image* found = FindIn(windowSurfaces_, window);
  return found ? std::optional(*found) : std::nullopt;
}

namespace {

// A biClrUsed of 0 stands for a full table: 2 entries at 1 bit, 16 at 4 bits, 256 at 8 bits.
// Deeper bitmaps are taken to have none.
size_t ColourTableSize(const BITMAPINFOHEADER& header) {
  if (header.biBitCount > 8) return 0;
  return header.biClrUsed != 0 ? header.biClrUsed : size_t{1} << header.biBitCount;
}

// Rows are padded to 4 bytes. A width of 5 at 24 bits is 120 bits, and (120 + 31) / 32 * 4 gives
// 16 bytes.
size_t RowBytes(const BITMAPINFOHEADER& header) { return (size_t(header.biWidth) * header.biBitCount + 31) / 32 * 4; }

}  // namespace

namespace {

// Joins header, colour table and pixel bits into one block, the layout that LoadBitmapA walks
// through. The table must directly follow the header at info, as both are copied in one go.
std::vector<uint8_t> Packed(const ResourceBitmap& bitmap) {
  const BITMAPINFOHEADER& header = bitmap.info->bmiHeader;
  const size_t colours = ColourTableSize(header) * sizeof(RGBQUAD);
  const size_t image = RowBytes(header) * size_t(header.biHeight < 0 ? -header.biHeight : header.biHeight);
  std::vector<uint8_t> packed(header.biSize + colours + image);
  std::memcpy(packed.data(), bitmap.info, header.biSize + colours);
  std::memcpy(packed.data() + header.biSize + colours, bitmap.bits, image);
  return packed;
}

}  // namespace

// The pointer leads into the cache and serves as the resource handle, so a cached entry must stay
// where it is. A miss is not remembered and searches the module's table again.
const std::vector<uint8_t>* PaintObjects::PackedResource(HINSTANCE module, WORD id) {
  std::lock_guard lock(mutex_);
  if (const auto* packed = FindIn(resources_, std::pair{module, id})) return packed;
  const ResourceTable* table = ResourcesOf(module);
  if (table == nullptr) return nullptr;
  for (UINT i = 0; i < table->bitmapCount; ++i) {
    const ResourceBitmap& bitmap = table->bitmaps[i];
    // A bitmap with a name is skipped even if its id matches; it can be found by name alone.
    if (bitmap.name != nullptr || bitmap.id != id) continue;
    return &resources_.emplace(std::pair{module, id}, Packed(bitmap)).first->second;
  }
  return nullptr;
}

const std::vector<uint8_t>* PaintObjects::PackedResource(HINSTANCE module, const std::string& name) {
  std::lock_guard lock(mutex_);
  if (const auto* packed = FindIn(namedResources_, std::pair{module, name})) return packed;
  const ResourceTable* table = ResourcesOf(module);
  if (table == nullptr) return nullptr;
  for (UINT i = 0; i < table->bitmapCount; ++i) {
    const ResourceBitmap& bitmap = table->bitmaps[i];
    // The comparison ignores case, while the cache key keeps the caller's spelling.
    if (bitmap.name == nullptr || lstrcmpiA(bitmap.name, name.c_str()) != 0) continue;
    return &namedResources_.emplace(std::pair{module, name}, Packed(bitmap)).first->second;
  }
  return nullptr;
}

// Accepts uncompressed bitmaps of 1, 4, 8 or 24 bits a pixel and returns nothing for other
// formats, an empty size or missing bits. The result has its top row first, whichever way the
// input is stored.
std::optional<Image> DecodeBitmap(const BITMAPINFO& info, const void* bits) {
  const BITMAPINFOHEADER& header = info.bmiHeader;
  const int depth = header.biBitCount;
  if ((depth != 1 && depth != 4 && depth != 8 && depth != 24) || header.biCompression != BI_RGB ||
      header.biWidth <= 0 || header.biHeight == 0 || bits == nullptr) {
    return std::nullopt;
  }
  const auto width = static_cast<uint32_t>(header.biWidth);
  const auto height = static_cast<uint32_t>(header.biHeight < 0 ? -header.biHeight : header.biHeight);
  const bool bottomUp = header.biHeight > 0;
  const size_t colours = ColourTableSize(header);
  const auto* rows = static_cast<const uint8_t*>(bits);
  Image image{width, height, std::vector<uint32_t>(size_t{width} * height)};
  for (uint32_t y = 0; y < height; ++y) {
    // A positive height means that the bottom row is stored first: with 3 rows, row 0 of the image
    // is read from stored row 2.
    const uint8_t* row = rows + RowBytes(header) * (bottomUp ? height - 1 - y : y);
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t pixel;
      if (depth == 24) {
        // The three bytes of a pixel are stored as blue, green, red.
        pixel = uint32_t{row[3 * x + 2]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x];
      } else {
        const size_t bit = size_t{x} * depth;
        // The leftmost pixel sits in the highest bits. At 4 bits, pixel 3 starts at bit 12, which
        // is byte 1 with a shift of 8 - 4 - 4 = 0, the lower half.
        const unsigned index = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
        // A table may be shorter than the depth allows, so an index beyond its end gives black
        // instead of reading into the pixel data.
        const RGBQUAD colour = index < colours ? info.bmiColors[index] : RGBQUAD{};
        pixel = uint32_t{colour.rgbRed} << 16 | uint32_t{colour.rgbGreen} << 8 | colour.rgbBlue;
      }
      image.pixels[size_t{y} * width + x] = pixel;
    }
  }
  return image;
}

}  // namespace sim
