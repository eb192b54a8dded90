#include "controlpanel/shared/transparent_blt.h"

namespace zrv::page {
namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

bool SizeOf(HBITMAP bitmap, int& width, int& height) {
  BITMAP described{};
  if (bitmap == nullptr || GetObjectA(bitmap, sizeof described, &described) == 0) return false;
  width = described.bmWidth;
  height = described.bmHeight;
  return true;
}

}  // namespace

HBITMAP PageMakeMaskBitmap(HBITMAP bitmap, COLORREF transparent) {
  int width = 0, height = 0;
  if (!SizeOf(bitmap, width, height)) return nullptr;
  const HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
  if (mask == nullptr) return nullptr;
  const HDC source = CreateCompatibleDC(nullptr);
  const HDC target = CreateCompatibleDC(nullptr);
  const HGDIOBJ oldSource = SelectObject(source, bitmap);
  const HGDIOBJ oldTarget = SelectObject(target, mask);
  SetBkColor(source, transparent);
  BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY);
  // The mask's white turns into black in the bitmap, its black into white, which the AND keeps.
  SetBkColor(source, kBlack);
  SetTextColor(source, kWhite);
  BitBlt(source, 0, 0, width, height, target, 0, 0, SRCAND);
  SelectObject(source, oldSource);
  SelectObject(target, oldTarget);
  DeleteDC(source);
  DeleteDC(target);
  return mask;
}

void PageTransparentBltPart(HDC dc, HBITMAP bitmap, HBITMAP mask, int x, int y, int sourceX, int sourceY, int width,
                            int height) {
  if (bitmap == nullptr) return;
  const HDC memory = CreateCompatibleDC(dc);
  if (memory == nullptr) return;
  if (mask == nullptr) {
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, width, height, memory, sourceX, sourceY, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    return;
  }
  const COLORREF oldText = SetTextColor(dc, kBlack);
  const COLORREF oldBack = SetBkColor(dc, kWhite);
  const HGDIOBJ old = SelectObject(memory, mask);
  BitBlt(dc, x, y, width, height, memory, sourceX, sourceY, SRCAND);
  SelectObject(memory, bitmap);
  BitBlt(dc, x, y, width, height, memory, sourceX, sourceY, SRCPAINT);
  SelectObject(memory, old);
  DeleteDC(memory);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
}

void PageTransparentBlt(HDC dc, HBITMAP bitmap, HBITMAP mask, int x, int y) {
  int width = 0, height = 0;
  if (!SizeOf(bitmap, width, height)) return;
  PageTransparentBltPart(dc, bitmap, mask, x, y, 0, 0, width, height);
}

}  // namespace zrv::page
