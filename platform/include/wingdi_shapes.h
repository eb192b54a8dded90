// Drawing beyond rectangles: regions that limit drawing and shape windows, pattern brushes, packed pixels straight
// onto a DC, fonts described and asked for, and text laid out in a rectangle. <windows.h> includes it.
#pragma once

#include <windows.h>

#include <wingdi_paint.h>

inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// What a font is asked for and reports; the face has no name here.
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[32];
};

#pragma GCC visibility push(default)
extern "C" {

// GetObjectA describes a font in a LOGFONTA.
HFONT CreateFontIndirectA(const LOGFONTA* font);

// Pixels of a packed bitmap straight onto the DC, scaled to the target rectangle. The source rectangle is counted
// from the bitmap's lowest row when its rows run bottom-up, as they do with a positive height.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// Regions in the coordinates of the DC that draws with them.
int CombineRgn(HRGN target, HRGN first, HRGN second, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, LPRECT box);
BOOL PtInRegion(HRGN region, int x, int y);
// Later drawing on the DC stays inside a copy of the region; null takes the limit away.
int SelectClipRgn(HDC dc, HRGN region);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
// Paints the pixels of the region that lie less than width across or height down from its outside.
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);

// The brush repeats the bitmap's top left 8 x 8 pixels, from the DC's origin. A monochrome bitmap paints its black
// with the DC's text colour and its white with the background colour.
HBRUSH CreatePatternBrush(HBITMAP bitmap);

// The window takes the region (in window coordinates) and owns it; null gives the window back its rectangle.
int SetWindowRgn(HWND window, HRGN region, BOOL redraw);
// Copies the window's region into the given one: ERROR when the window has none.
int GetWindowRgn(HWND window, HRGN region);
// Text in a rectangle with the DC's font and colours; '&' marks the next character unless DT_NOPREFIX. Answers the
// height of the text.
int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format);
}
#pragma GCC visibility pop

#define CreateFontIndirect CreateFontIndirectA
#define DrawText DrawTextA
