// The user-mode system interface. Every handle's value fits in 32 bits. Plain C++17 programs compile against it.
#pragma once

#include <winbase.h>
#include <windef.h>
#include <winerror.h>
#include <wingdi.h>
#include <winreg.h>
#include <winternl.h>
#include <winuser.h>
