// The user-mode system interface. Plain C++17 programs compile against it.
// Every handle fits in 32 bits, except those of modules and of local memory, which are addresses.
#pragma once

// Programs rely on these coming with it.
#include <stdarg.h>
#include <stdlib.h>

#include <mmsystem.h>
#include <winbase.h>
#include <windef.h>
#include <winerror.h>
#include <wingdi.h>
#include <winreg.h>
#include <winternl.h>
#include <winuser.h>
#include <winuser_dialogs.h>

// The graphics device interface beyond device contexts: palettes, bitmaps, brushes, fonts, regions and text.
#include <wingdi_paint.h>
#include <wingdi_shapes.h>

using byte = unsigned char;
