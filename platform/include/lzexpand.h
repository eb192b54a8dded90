// Reading files that may be stored compressed, and copying them out expanded. A compressed file opens with the mark
// kCompressedFileMark, then the expanded size in four bytes, low byte first, then groups of eight items, each group
// led by a byte whose bit n (from the lowest) says whether item n is a literal byte (1) or a copy (0) of two bytes:
// an offset back into what has been written (low byte, then the high four bits in the second byte's high nibble,
// plus one) and a length (the second byte's low nibble, plus three). Include <windows.h> first.
#pragma once

#include <windows.h>

inline constexpr char kCompressedFileMark[] = "ZqLZ\x1a";

inline constexpr WORD OF_READ = 0x0;
inline constexpr WORD OF_CREATE = 0x1000;

struct OFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  WORD nErrCode;
  WORD Reserved1;
  WORD Reserved2;
  CHAR szPathName[128];
};
using LPOFSTRUCT = OFSTRUCT*;

// The copy's errors.
inline constexpr LONG LZERROR_BADINHANDLE = -1;
inline constexpr LONG LZERROR_BADOUTHANDLE = -2;
inline constexpr LONG LZERROR_READ = -3;
inline constexpr LONG LZERROR_WRITE = -4;

#pragma GCC visibility push(default)
extern "C" {
// A negative handle on failure.
INT LZOpenFileA(LPSTR name, LPOFSTRUCT info, WORD style);
// Answers the bytes written, or an LZERROR_* value. A source that is not compressed is copied as it stands.
LONG LZCopy(INT source, INT destination);
void LZClose(INT file);
}
#pragma GCC visibility pop

#define LZOpenFile LZOpenFileA
