// Bitmaps loaded by LoadImageA: from .bmp files, the machine's own or the host's, or from a module's resources.
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "platform/machine/host_files.h"
#include "platform/win32/handles.h"
#include "platform/win32/user/paint_objects.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

// The file header: "BM", the file's size, two reserved words and where the pixels start.
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kPixelsOffsetField = 10;
constexpr size_t kInfoHeaderSize = sizeof(BITMAPINFOHEADER);
// More than any picture that a program loads, and little enough that sizes cannot overflow.
constexpr LONG kLargestSide = 1 << 15;

// A packed bitmap read from bytes that come from outside: its header without the later versions' fields, its
// colour table and where its rows lie, all checked to lie inside the bytes.
struct PackedBitmap {
  std::vector<uint8_t> info;  // A BITMAPINFOHEADER and the colour table.
  std::span<const uint8_t> rows;

  const BITMAPINFO& Info() const { return *reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

template <typename Value>
Value ReadAt(std::span<const uint8_t> bytes, size_t offset) {
  Value value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

LONG RowsOf(const BITMAPINFOHEADER& header) { return header.biHeight < 0 ? -header.biHeight : header.biHeight; }

size_t RowBytesOf(const BITMAPINFOHEADER& header) {
  return (size_t(header.biWidth) * size_t(header.biBitCount) + 31) / 32 * 4;
}

// `packed` starts with the info header; the rows start at `rowsOffset` of it, or right behind the colour table.
std::optional<PackedBitmap> ReadPacked(std::span<const uint8_t> packed, std::optional<size_t> rowsOffset) {
  if (packed.size() < kInfoHeaderSize) return std::nullopt;
  auto header = ReadAt<BITMAPINFOHEADER>(packed, 0);
  const size_t headerBytes = header.biSize;
  const int depth = header.biBitCount;
  if (headerBytes < kInfoHeaderSize || headerBytes > packed.size() || header.biCompression != BI_RGB ||
      (depth != 1 && depth != 4 && depth != 8 && depth != 24) || header.biWidth <= 0 || header.biWidth > kLargestSide ||
      header.biHeight == 0 || header.biHeight > kLargestSide || header.biHeight < -kLargestSide) {
    return std::nullopt;
  }
  const size_t mostColours = depth > 8 ? 0 : size_t{1} << depth;
  const size_t colours = header.biClrUsed != 0 && depth <= 8 ? header.biClrUsed : mostColours;
  const size_t tableBytes = colours * sizeof(RGBQUAD);
  if (colours > mostColours || packed.size() - headerBytes < tableBytes) return std::nullopt;
  const size_t rowsBytes = RowBytesOf(header) * size_t(RowsOf(header));
  const size_t start = rowsOffset.value_or(headerBytes + tableBytes);
  if (start > packed.size() || packed.size() - start < rowsBytes) return std::nullopt;

  PackedBitmap bitmap;
  header.biSize = kInfoHeaderSize;
  bitmap.info.resize(kInfoHeaderSize + std::max(tableBytes, sizeof(RGBQUAD)));
  std::memcpy(bitmap.info.data(), &header, kInfoHeaderSize);
  std::memcpy(bitmap.info.data() + kInfoHeaderSize, packed.data() + headerBytes, tableBytes);
  bitmap.rows = packed.subspan(start, rowsBytes);
  return bitmap;
}

// A .bmp file: its file header, then a packed bitmap whose rows lie where the file header says.
std::optional<PackedBitmap> ReadBitmapFile(std::span<const uint8_t> file) {
  if (file.size() < kFileHeaderSize || file[0] != 'B' || file[1] != 'M') return std::nullopt;
  const auto rowsOffset = ReadAt<DWORD>(file, kPixelsOffsetField);
  if (rowsOffset < kFileHeaderSize) return std::nullopt;
  return ReadPacked(file.subspan(kFileHeaderSize), rowsOffset - kFileHeaderSize);
}

// The machine's own file of that name, or else the host's, whatever the case of its letters.
std::optional<std::vector<uint8_t>> ReadFileNamed(const char* name) {
  if (std::optional<std::string> contents = Win32::Current().files().Contents(name)) {
    return std::vector<uint8_t>(contents->begin(), contents->end());
  }
  std::ifstream file(HostPath(name), std::ios::binary);
  if (!file) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

HBITMAP MakeBitmap(const PackedBitmap& packed, bool section) {
  std::optional<Image> pixels = DecodeBitmap(packed.Info(), packed.rows.data());
  if (!pixels) return Fail<HBITMAP>(ERROR_INVALID_DATA);
  PaintObjects& paint = Win32::Current().paint();
  if (!section) return paint.CreateBitmap(std::move(*pixels));
  const BITMAPINFOHEADER& header = packed.Info().bmiHeader;
  DibSection bits{
      .width = header.biWidth,
      .height = RowsOf(header),
      .rowBytes = static_cast<LONG>(RowBytesOf(header)),
      .bitsPerPixel = header.biBitCount,
      .bits = {packed.rows.begin(), packed.rows.end()},
  };
  return paint.CreateSection(std::move(*pixels), std::move(bits));
}

}  // namespace

extern "C" {

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags) {
  if (type != IMAGE_BITMAP || name == nullptr) return Fail<HANDLE>(ERROR_INVALID_PARAMETER);
  // The packed bitmap's rows lie in these bytes.
  std::optional<std::vector<uint8_t>> file;
  std::optional<PackedBitmap> packed;
  if ((flags & LR_LOADFROMFILE) != 0) {
    file = ReadFileNamed(name);
    if (!file) return Fail<HANDLE>(ERROR_FILE_NOT_FOUND);
    packed = ReadBitmapFile(*file);
  } else {
    const HRSRC resource = FindResourceA(instance, name, RT_BITMAP);
    if (resource == nullptr) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(instance, resource)));
    packed = ReadPacked({bytes, SizeofResource(instance, resource)}, std::nullopt);
  }
  if (!packed) return Fail<HANDLE>(ERROR_INVALID_DATA);
  const BITMAPINFOHEADER& header = packed->Info().bmiHeader;
  if ((width != 0 && width != header.biWidth) || (height != 0 && height != RowsOf(header))) {
    return Fail<HANDLE>(ERROR_INVALID_PARAMETER);
  }
  return MakeBitmap(*packed, (flags & LR_CREATEDIBSECTION) != 0);
}

}  // extern "C"
