// The interface between the system OpenGL library and an installable client driver.
#pragma once

#include <GL/gl.h>
#include <windows.h>

using DHGLRC = ULONG;  // The driver's own name for a context; 0 is none.

struct GLDISPATCHTABLE {
#define GL_COMMAND(Result, name, parameters, arguments) Result(*name) parameters;
#include <GL/gl_commands.inc>
#undef GL_COMMAND
};

inline constexpr int OPENGL_VERSION_110_ENTRIES = sizeof(GLDISPATCHTABLE) / sizeof(PROC);

// The system library jumps through the driver's table in place, so an entry that the driver replaces takes effect at
// once, and the table must last while it is current.
struct GLCLTPROCTABLE {
  int cEntries;
  GLDISPATCHTABLE glDispatchTable;
};
using PGLCLTPROCTABLE = GLCLTPROCTABLE*;

// Makes another table the calling thread's.
using PFN_SETPROCTABLE = void (*)(PGLCLTPROCTABLE table);

// What a driver exports. It may leave out DrvValidateVersion, DrvCreateContext (DrvCreateLayerContext with plane 0
// serves), and those for layer planes.
#pragma GCC visibility push(default)
extern "C" {
BOOL DrvValidateVersion(ULONG version);
// Answers the number of formats, or 0 for a bad format; the descriptor may be null.
LONG DrvDescribePixelFormat(HDC dc, INT format, ULONG size, PIXELFORMATDESCRIPTOR* descriptor);
BOOL DrvSetPixelFormat(HDC dc, LONG format);
DHGLRC DrvCreateContext(HDC dc);
DHGLRC DrvCreateLayerContext(HDC dc, INT plane);
BOOL DrvDeleteContext(DHGLRC context);
BOOL DrvCopyContext(DHGLRC source, DHGLRC destination, UINT mask);
BOOL DrvShareLists(DHGLRC first, DHGLRC second);
PGLCLTPROCTABLE DrvSetContext(HDC dc, DHGLRC context, PFN_SETPROCTABLE setProcTable);
BOOL DrvReleaseContext(DHGLRC context);
PROC DrvGetProcAddress(LPCSTR name);
BOOL DrvSwapBuffers(HDC dc);
BOOL DrvSwapLayerBuffers(HDC dc, UINT planes);
BOOL DrvDescribeLayerPlane(HDC dc, INT format, INT plane, UINT size, LPLAYERPLANEDESCRIPTOR descriptor);
INT DrvSetLayerPaletteEntries(HDC dc, INT plane, INT first, INT count, const COLORREF* entries);
INT DrvGetLayerPaletteEntries(HDC dc, INT plane, INT first, INT count, COLORREF* entries);
BOOL DrvRealizeLayerPalette(HDC dc, INT plane, BOOL realize);
}
#pragma GCC visibility pop
