// Bitmaps drawn with one colour left out: a monochrome mask that marks where the colour was, and the transfer that
// puts such a bitmap over what is already drawn.
#pragma once

#include <windows.h>

#include <wingdi_paint.h>

namespace zrv::page {

// A monochrome mask of the bitmap, white where it had the colour and black elsewhere; the bitmap's pixels of that
// colour are turned black, ready for PageTransparentBlt. Null when no mask can be made.
HBITMAP PageMakeMaskBitmap(HBITMAP bitmap, COLORREF transparent);
// Draws the bitmap at (x, y) where its mask is black, and leaves the rest of the target as it was.
void PageTransparentBlt(HDC dc, HBITMAP bitmap, HBITMAP mask, int x, int y);
// The same for part of the bitmap: the rectangle of the given size at (sourceX, sourceY); without a mask the part
// is copied plainly.
void PageTransparentBltPart(HDC dc, HBITMAP bitmap, HBITMAP mask, int x, int y, int sourceX, int sourceY, int width,
                            int height);

}  // namespace zrv::page
