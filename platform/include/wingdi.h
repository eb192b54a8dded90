// Device contexts, regions, escapes, display modes, pixel formats and WGL. Include <windows.h> or <winddi.h>.
#pragma once

#include <windef.h>

// Declares device contexts, regions, display modes, pixel formats and WGL: typed handles, the
// structures callers fill in, and the exported C functions that use them. The usual path starts
// from a DC: ChoosePixelFormat turns a wanted descriptor into a format number, SetPixelFormat
// fixes it on the DC, wglCreateContext builds a context for that format, and wglMakeCurrent binds
// the two before any drawing. SwapBuffers then shows the back buffer. Several structures carry
// their own size, which the caller sets before passing them.
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HRGN);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HGLRC);
DECLARE_HANDLE(HFONT);
using HGDIOBJ = void*;
using COLORREF = DWORD;
using PROC = void (*)();

// Red is the lowest byte: RGB(255, 128, 0) is 0x000080FF. The casts to BYTE come before the
// shifts, so an argument outside 0 to 255 loses its high bits and cannot spill into its neighbour;
// 256 counts as 0.
#define RGB(red, green, blue) ((COLORREF)((BYTE)(red) | (BYTE)(green) << 8 | (BYTE)(blue) << 16))

// With this escape ExtEscape takes another escape's number as its input and answers whether that
// one is supported.
inline constexpr int QUERYESCSUPPORT = 8;
inline constexpr int OPENGL_CMD = 0x1100;
inline constexpr int OPENGL_GETINFO = 0x1101;
inline constexpr int WNDOBJ_SETUP = 0x1102;

// The request and the reply of OPENGL_GETINFO.
inline constexpr ULONG OPENGL_GETINFO_DRVNAME = 0;
struct OPENGLGETINFO {
  ULONG ulSubEsc;
};
// 532 bytes: two ULONGs, 261 UTF-16 units and two bytes of padding. The name is char16_t text, so
// C functions for wchar_t do not fit it where wchar_t is 32 bits wide.
struct GLDRVNAMERET {
  ULONG ulVersion;
  ULONG ulDriverVersion;
  WCHAR awch[MAX_PATH + 1];  // The driver's name under the OpenGLDrivers key.
};

inline constexpr DWORD OBJ_BRUSH = 2;
// GetObjectType tells a memory DC (OBJ_MEMDC) from other DCs, so a test for either kind must
// accept both values.
inline constexpr DWORD OBJ_DC = 3;
inline constexpr DWORD OBJ_FONT = 6;
inline constexpr DWORD OBJ_REGION = 8;
inline constexpr DWORD OBJ_MEMDC = 10;
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int SYSTEM_FONT = 13;  // What a DC draws text with until another font is selected.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
// The colour depth is BITSPIXEL times PLANES.
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int VREFRESH = 116;

// Results of the functions that report a region's shape. NULLREGION is a success with nothing
// inside, so a nonzero answer does not mean that there is something to draw.
inline constexpr int ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
// Selects the region in GetRandomRgn; it is not one of the shape results above.
inline constexpr int SYSRGN = 4;
inline constexpr DWORD RDH_RECTANGLES = 1;

// dwSize is the size of this header alone, 32 bytes; nCount is the number of RECTs that follow it,
// and nRgnSize their size in bytes.
struct RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
};

// Buffer is the start of a variable run of RECTs at offset 32. Three rectangles need 32 + 3 * 16 =
// 80 bytes, so allocate by the size GetRegionData asks for, not by sizeof.
struct RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];
};
using LPRGNDATA = RGNDATA*;

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;

// biSize must be set to 40 before the structure is passed in. A positive biHeight means rows from
// the bottom up, a negative one from the top down.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth, biHeight;
  WORD biPlanes, biBitCount;
  DWORD biCompression, biSizeImage;
  LONG biXPelsPerMeter, biYPelsPerMeter;
  DWORD biClrUsed, biClrImportant;
};
// Blue comes first in memory, the reverse of COLORREF, so the two cannot be copied into each other
// as whole words.
struct RGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
// The colour table runs on past its one declared entry. With BI_BITFIELDS three DWORD masks stand
// there instead, which takes 40 + 12 = 52 bytes, more than the 44 of this structure.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

inline constexpr WORD DM_SPECVERSION = 0x401;
// Bits of dmFields, telling which members of the mode hold a value. A change of size alone sets
// DM_PELSWIDTH | DM_PELSHEIGHT, 0x180000.
inline constexpr DWORD DM_POSITION = 0x20;
inline constexpr DWORD DM_BITSPERPEL = 0x40000;
inline constexpr DWORD DM_PELSWIDTH = 0x80000;
inline constexpr DWORD DM_PELSHEIGHT = 0x100000;
inline constexpr DWORD DM_DISPLAYFLAGS = 0x200000;
inline constexpr DWORD DM_DISPLAYFREQUENCY = 0x400000;

// One layout serves both character widths; only the two 32-character names differ. dmSize holds
// the size of the structure itself, and dmDriverExtra counts the driver's private bytes after it.
template <typename Char>
struct DEVMODE_OF {
  Char dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  POINTL dmPosition;
  DWORD dmDisplayOrientation;
  DWORD dmDisplayFixedOutput;
  SHORT dmPrinterFields[5];
  Char dmFormName[32];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmReserved[8];
};
using DEVMODEA = DEVMODE_OF<CHAR>;
using DEVMODEW = DEVMODE_OF<WCHAR>;
using DEVMODE = DEVMODEA;
// The wide form is larger by 2 * 32 = 64 bytes. Adding, removing or resizing a member stops the
// build here, since callers and the system must agree on these offsets.
static_assert(sizeof(DEVMODEA) == 156 && sizeof(DEVMODEW) == 220);

inline constexpr DWORD DISPLAY_DEVICE_ATTACHED_TO_DESKTOP = 1;
inline constexpr DWORD DISPLAY_DEVICE_PRIMARY_DEVICE = 4;

// cb must hold the structure's size before a query fills in the rest.
struct DISPLAY_DEVICEA {
  DWORD cb;
  CHAR DeviceName[32];
  CHAR DeviceString[128];
  DWORD StateFlags;
  CHAR DeviceID[128];
  CHAR DeviceKey[128];
};
using DISPLAY_DEVICE = DISPLAY_DEVICEA;

inline constexpr DWORD PFD_DOUBLEBUFFER = 1;
inline constexpr DWORD PFD_STEREO = 2;
inline constexpr DWORD PFD_DRAW_TO_WINDOW = 4;
inline constexpr DWORD PFD_DRAW_TO_BITMAP = 8;
inline constexpr DWORD PFD_SUPPORT_GDI = 0x10;
inline constexpr DWORD PFD_SUPPORT_OPENGL = 0x20;
// Read together with PFD_GENERIC_ACCELERATED: generic alone means the software renderer, both mean
// a generic format with driver acceleration, and neither means the vendor driver's own format.
inline constexpr DWORD PFD_GENERIC_FORMAT = 0x40;
inline constexpr DWORD PFD_NEED_PALETTE = 0x80;
inline constexpr DWORD PFD_NEED_SYSTEM_PALETTE = 0x100;
inline constexpr DWORD PFD_SWAP_EXCHANGE = 0x200;
inline constexpr DWORD PFD_SWAP_COPY = 0x400;
inline constexpr DWORD PFD_SWAP_LAYER_BUFFERS = 0x800;
inline constexpr DWORD PFD_GENERIC_ACCELERATED = 0x1000;
// The DONTCARE bits belong in a request to ChoosePixelFormat, where they relax the match.
inline constexpr DWORD PFD_DEPTH_DONTCARE = 0x20000000;
inline constexpr DWORD PFD_DOUBLEBUFFER_DONTCARE = 0x40000000;
inline constexpr DWORD PFD_STEREO_DONTCARE = 0x80000000;
inline constexpr BYTE PFD_TYPE_RGBA = 0;
inline constexpr BYTE PFD_TYPE_COLORINDEX = 1;
inline constexpr BYTE PFD_MAIN_PLANE = 0;
inline constexpr BYTE PFD_OVERLAY_PLANE = 1;

// 40 bytes, with nSize set to that and nVersion to 1. Each shift is the position of a channel's
// lowest bit in the pixel, and the matching bits member is its width.
struct PIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits, cRedShift, cGreenBits, cGreenShift, cBlueBits, cBlueShift, cAlphaBits, cAlphaShift;
  BYTE cAccumBits, cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;  // Overlay planes in the low four bits, underlay planes in the high four.
  DWORD dwLayerMask;
  DWORD dwVisibleMask;
  DWORD dwDamageMask;
};
using LPPIXELFORMATDESCRIPTOR = PIXELFORMATDESCRIPTOR*;

// Not interchangeable with the PFD flags, though several values agree. 0x40, 0x80, 0x100 and
// 0x1000 mean shared depth, stencil and accumulation buffers and transparency here, but generic
// format, palette needs and acceleration there.
inline constexpr DWORD LPD_DOUBLEBUFFER = 1;
inline constexpr DWORD LPD_STEREO = 2;
inline constexpr DWORD LPD_SUPPORT_GDI = 0x10;
inline constexpr DWORD LPD_SUPPORT_OPENGL = 0x20;
inline constexpr DWORD LPD_SHARE_DEPTH = 0x40;
inline constexpr DWORD LPD_SHARE_STENCIL = 0x80;
inline constexpr DWORD LPD_SHARE_ACCUM = 0x100;
inline constexpr DWORD LPD_SWAP_EXCHANGE = 0x200;
inline constexpr DWORD LPD_SWAP_COPY = 0x400;
inline constexpr DWORD LPD_TRANSPARENT = 0x1000;
inline constexpr BYTE LPD_TYPE_RGBA = 0;
inline constexpr BYTE LPD_TYPE_COLORINDEX = 1;

struct LAYERPLANEDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits, cRedShift, cGreenBits, cGreenShift, cBlueBits, cBlueShift, cAlphaBits, cAlphaShift;
  BYTE cAccumBits, cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  // Overlay planes count up from 1 and underlay planes down from -1; in this unsigned byte -1
  // reads as 255.
  BYTE iLayerPlane;
  BYTE bReserved;
  // Has a meaning only when dwFlags contains LPD_TRANSPARENT.
  COLORREF crTransparent;
};
using LPLAYERPLANEDESCRIPTOR = LAYERPLANEDESCRIPTOR*;

// What CreateFont asks for. The machine's one face honours the height and the weight.
inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_THIN = 100;
inline constexpr int FW_EXTRALIGHT = 200;
inline constexpr int FW_LIGHT = 300;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_MEDIUM = 500;
inline constexpr int FW_SEMIBOLD = 600;
inline constexpr int FW_BOLD = 700;
inline constexpr int FW_EXTRABOLD = 800;
inline constexpr int FW_HEAVY = 900;
inline constexpr DWORD ANSI_CHARSET = 0;
inline constexpr DWORD DEFAULT_CHARSET = 1;
inline constexpr DWORD SYMBOL_CHARSET = 2;
inline constexpr DWORD OEM_CHARSET = 255;
inline constexpr DWORD OUT_DEFAULT_PRECIS = 0;
inline constexpr DWORD OUT_STRING_PRECIS = 1;
inline constexpr DWORD OUT_CHARACTER_PRECIS = 2;
inline constexpr DWORD OUT_STROKE_PRECIS = 3;
inline constexpr DWORD OUT_TT_PRECIS = 4;
inline constexpr DWORD OUT_DEVICE_PRECIS = 5;
inline constexpr DWORD OUT_RASTER_PRECIS = 6;
inline constexpr DWORD OUT_TT_ONLY_PRECIS = 7;
inline constexpr DWORD OUT_OUTLINE_PRECIS = 8;
inline constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
inline constexpr DWORD CLIP_CHARACTER_PRECIS = 1;
inline constexpr DWORD CLIP_STROKE_PRECIS = 2;
inline constexpr DWORD DEFAULT_QUALITY = 0;
inline constexpr DWORD DRAFT_QUALITY = 1;
inline constexpr DWORD PROOF_QUALITY = 2;
inline constexpr DWORD NONANTIALIASED_QUALITY = 3;
inline constexpr DWORD ANTIALIASED_QUALITY = 4;
// The pitch takes the low bits and the FF_ family the high four, joined in one argument:
// FIXED_PITCH | FF_MODERN is 0x31.
inline constexpr DWORD DEFAULT_PITCH = 0;
inline constexpr DWORD FIXED_PITCH = 1;
inline constexpr DWORD VARIABLE_PITCH = 2;
inline constexpr DWORD FF_DONTCARE = 0;
inline constexpr DWORD FF_ROMAN = 0x10;
inline constexpr DWORD FF_SWISS = 0x20;
inline constexpr DWORD FF_MODERN = 0x30;
inline constexpr DWORD FF_SCRIPT = 0x40;
inline constexpr DWORD FF_DECORATIVE = 0x50;

// What wglUseFontOutlines makes of each character.
inline constexpr int WGL_FONT_LINES = 0;
inline constexpr int WGL_FONT_POLYGONS = 1;

struct POINTFLOAT {
  FLOAT x;
  FLOAT y;
};

// In units of the font's height.
struct GLYPHMETRICSFLOAT {
  FLOAT gmfBlackBoxX;
  FLOAT gmfBlackBoxY;
  POINTFLOAT gmfptGlyphOrigin;  // The top left of the black box, from the character's origin.
  FLOAT gmfCellIncX;
  FLOAT gmfCellIncY;
};
using LPGLYPHMETRICSFLOAT = GLYPHMETRICSFLOAT*;

// Bits for wglSwapLayerBuffers that can be joined: 3 swaps the main plane and the first overlay.
inline constexpr UINT WGL_SWAP_MAIN_PLANE = 1;
inline constexpr UINT WGL_SWAP_OVERLAY1 = 2;

#pragma GCC visibility push(default)
extern "C" {

// A DC on a display: either name may be a device name, and the driver name "DISPLAY" means the primary display.
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA* mode);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
int GetClipBox(HDC dc, LPRECT box);
BOOL GetDCOrgEx(HDC dc, LPPOINT origin);
DWORD GetObjectType(HGDIOBJ object);
// The result is a void pointer, so C++ callers must cast it to the handle type they want.
HGDIOBJ GetStockObject(int index);
// Select another object into the DC before deleting one that is still selected there.
BOOL DeleteObject(HGDIOBJ object);
// Only fonts can be selected. Answers the font that the DC had, or null.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outputPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face);

// Answers what the display driver answers, or -1 when the escape does not reach it.
int ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output);

// Bitmaps have no pixels here: they can only be asked for their format, with null bits.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT firstLine, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage);

// The right and bottom edges stay outside: (0, 0, 2, 2) covers four pixels. GetRandomRgn writes
// into an existing region, so callers make one here first and delete it afterwards.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
// SYSRGN is the DC's visible region, in screen coordinates. Answers 1, or -1 on failure.
int GetRandomRgn(HDC dc, HRGN region, INT which);
// With null data it answers the number of bytes needed; a second call with a buffer of that size
// fetches the rectangles.
DWORD GetRegionData(HRGN region, DWORD size, LPRGNDATA data);

// Only suggests a format: numbers start at 1, and 0 means failure. The nearest match may lack
// something that was asked for, so check it with DescribePixelFormat.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* wanted);
// Answers the highest format number, so a call with a null descriptor serves to count the formats.
int DescribePixelFormat(HDC dc, int format, UINT size, LPPIXELFORMATDESCRIPTOR descriptor);
int GetPixelFormat(HDC dc);
// A window's format can be set only once, and must be set before a context is created on its DC.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);
BOOL SwapBuffers(HDC dc);

HGLRC wglCreateContext(HDC dc);
HGLRC wglCreateLayerContext(HDC dc, int plane);
BOOL wglDeleteContext(HGLRC context);
BOOL wglCopyContext(HGLRC source, HGLRC destination, UINT mask);
// The second context starts using the first one's display lists, so call this before the second
// has lists of its own.
BOOL wglShareLists(HGLRC first, HGLRC second);
// The binding belongs to the calling thread, and a context can be current in only one thread at a
// time. A null context releases the present one.
BOOL wglMakeCurrent(HDC dc, HGLRC context);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
// Needs a current context, and the address may differ between pixel formats. Cast the result to
// the function's real type before calling it.
PROC wglGetProcAddress(LPCSTR name);
BOOL wglSwapBuffers(HDC dc);
BOOL wglSwapLayerBuffers(HDC dc, UINT planes);
BOOL wglDescribeLayerPlane(HDC dc, int format, int plane, UINT size, LPLAYERPLANEDESCRIPTOR descriptor);
int wglSetLayerPaletteEntries(HDC dc, int plane, int first, int count, const COLORREF* entries);
int wglGetLayerPaletteEntries(HDC dc, int plane, int first, int count, COLORREF* entries);
BOOL wglRealizeLayerPalette(HDC dc, int plane, BOOL realize);
// Display lists listBase onward draw the characters from `first` on in the DC's font: as bitmaps at the raster
// position, which each moves on; or as outlines or polygons in the plane z = 0, extruded towards -z, each list moving
// the origin on by the character's advance.
BOOL wglUseFontBitmapsA(HDC dc, DWORD first, DWORD count, DWORD listBase);
// When metrics is given it must have room for count entries, one for each character.
BOOL wglUseFontOutlinesA(HDC dc, DWORD first, DWORD count, DWORD listBase, FLOAT deviation, FLOAT extrusion, int format,
                         LPGLYPHMETRICSFLOAT metrics);
}
#pragma GCC visibility pop

// These macros replace the bare word wherever it appears after this header, so a class method
// named CreateFont is renamed too.
#define CreateDC CreateDCA
#define CreateFont CreateFontA
#define wglUseFontBitmaps wglUseFontBitmapsA
#define wglUseFontOutlines wglUseFontOutlinesA
