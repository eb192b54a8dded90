// Painting with the graphics device interface: logical palettes, device-independent bitmaps of 1 to 24 bits, memory
// device contexts, block transfers with raster operations, filled rectangles, text output and bitmap resources.
// <windows.h> includes it.
#pragma once

#include <windows.h>

#include <objbase.h>

DECLARE_HANDLE(HPALETTE);
DECLARE_HANDLE(HRSRC);

struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};

struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

// Raster operations of the block transfers.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;
// The destination kept where the source is set: destination AND NOT source.
inline constexpr DWORD DSTANDNOTSRC = 0x00220326;

inline constexpr DWORD CBM_INIT = 4;
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr UINT ETO_OPAQUE = 2;
inline constexpr UINT ETO_CLIPPED = 4;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
inline constexpr UINT GDI_ERROR = 0xFFFFFFFF;
inline constexpr int DEFAULT_PALETTE = 15;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr DWORD OBJ_BITMAP = 7;
inline constexpr DWORD OBJ_PAL = 5;
inline constexpr UINT LR_DEFAULTCOLOR = 0;
inline constexpr UINT LR_LOADFROMFILE = 0x10;
inline constexpr UINT LR_DEFAULTSIZE = 0x40;
inline constexpr UINT LR_CREATEDIBSECTION = 0x2000;

#define RT_BITMAP MAKEINTRESOURCEA(2)
#define GetRValue(colour) ((BYTE)(colour))
#define GetGValue(colour) ((BYTE)((colour) >> 8))
#define GetBValue(colour) ((BYTE)((colour) >> 16))

#pragma GCC visibility push(default)
extern "C" {

HPALETTE CreatePalette(const LOGPALETTE* palette);
// Answers the palette the DC had: the stock DEFAULT_PALETTE when it had no other.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
// The number of entries mapped into the system palette, or GDI_ERROR.
UINT RealizePalette(HDC dc);
BOOL UpdateColors(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT first, UINT count, PALETTEENTRY* entries);

// A DC whose drawing surface is the bitmap selected into it (SelectObject), at first a bitmap of one black pixel.
HDC CreateCompatibleDC(HDC dc);
// The pixels of a packed bitmap of 1, 4, 8 or 24 bits, converted to the device's colours.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage);
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);

int SetStretchBltMode(HDC dc, int mode);
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);
BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
                int sourceHeight, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

// Only monochrome bitmaps (one plane, one bit). Without bits they start black; bits are rows of whole 16-bit words,
// a set bit white.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// A dotted frame drawn by inverting, so that a second call takes it away.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

HBRUSH CreateSolidBrush(COLORREF colour);
// Fills the rectangle without its right and bottom edges.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT* spacing);
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
// The size that the DC's font gives the text.
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size);
// A bitmap's rows from the top, one bit a pixel (set where the pixel is light), each row a whole number of words.
LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID bits);

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);
// Only bitmaps: a resource of the module, as LoadBitmapA, or with LR_LOADFROMFILE a .bmp file, whose name may be
// spelt in any case. A width or height other than zero must be the bitmap's own. With LR_CREATEDIBSECTION the bitmap
// keeps the file's pixels in the file's own layout, and GetObject gives their address.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags);
// A bitmap resource is held as a packed bitmap: its header, colour table and rows.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
}
#pragma GCC visibility pop

#define GetObject GetObjectA
#define ExtTextOut ExtTextOutA
#define TextOut TextOutA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define LoadBitmap LoadBitmapA
#define LoadImage LoadImageA
#define FindResource FindResourceA
