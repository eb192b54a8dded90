// The interfaces through which a capture driver borrows the I2C bus and the general-purpose pins of a display adapter.
#pragma once

#include <ntdef.h>

inline constexpr GUID GUID_I2C_INTERFACE{0x02295E86, 0xBB3F, 0x11D0, {0x80, 0xCE, 0x00, 0x20, 0xAF, 0xF7, 0x49, 0x1E}};
inline constexpr GUID GUID_GPIO_INTERFACE{0x02295E87, 0xBB3F, 0x11D0, {0x80, 0xCE, 0x00, 0x20, 0xAF, 0xF7, 0x49, 0x1E}};

inline constexpr ULONG I2C_COMMAND_NULL = 0;
inline constexpr ULONG I2C_COMMAND_READ = 1;
inline constexpr ULONG I2C_COMMAND_WRITE = 2;
inline constexpr ULONG I2C_COMMAND_STATUS = 4;
inline constexpr ULONG I2C_COMMAND_RESET = 8;

inline constexpr ULONG I2C_FLAGS_START = 0x1;  // Before the byte.
inline constexpr ULONG I2C_FLAGS_STOP = 0x2;   // After it.
inline constexpr ULONG I2C_FLAGS_ACK = 0x10;   // Expect one after a write; send one after a read.

inline constexpr ULONG I2C_STATUS_NOERROR = 0;
inline constexpr ULONG I2C_STATUS_BUSY = 1;
inline constexpr ULONG I2C_STATUS_ERROR = 2;

struct I2CControl {
  ULONG Command;
  ULONG dwCookie;
  UCHAR Data;
  ULONG Flags;
  ULONG Status;
  ULONG ClockRate;  // In hertz.
};

struct I2CINTERFACE : INTERFACE {
  NTSTATUS (*i2cOpen)(PVOID deviceObject, ULONG open, I2CControl* control);
  NTSTATUS (*i2cAccess)(PVOID deviceObject, I2CControl* control);
};

inline constexpr ULONG GPIO_COMMAND_QUERY = 1;
inline constexpr ULONG GPIO_COMMAND_OPEN_PINS = 2;
inline constexpr ULONG GPIO_COMMAND_CLOSE_PINS = 4;
inline constexpr ULONG GPIO_COMMAND_READ_BUFFER = 8;
inline constexpr ULONG GPIO_COMMAND_WRITE_BUFFER = 16;

inline constexpr ULONG GPIO_STATUS_NOERROR = 0;
inline constexpr ULONG GPIO_STATUS_BUSY = 1;
inline constexpr ULONG GPIO_STATUS_ERROR = 2;
inline constexpr ULONG GPIO_STATUS_NO_ASYNCH = 4;

struct GPIOControl {
  ULONG Command;
  ULONG Flags;  // The width of an element: 1, 2 or 4 bytes.
  ULONG dwCookie;
  ULONG Status;
  ULONG nBytes;
  ULONG nBufferSize;  // In elements.
  ULONG nPins;
  UCHAR* Pins;
  UCHAR* Buffer;
  void (*AsynchCompletionCallback)(PVOID deviceObject);
  GUID PrivateInterfaceType;
  void (*PrivateInterface)(PVOID deviceObject, const GUID* type, PVOID* slot);
};

struct GPIOINTERFACE : INTERFACE {
  NTSTATUS (*gpioOpen)(PVOID deviceObject, ULONG unused, GPIOControl* control);
  NTSTATUS (*gpioAccess)(PVOID deviceObject, GPIOControl* control);
};
