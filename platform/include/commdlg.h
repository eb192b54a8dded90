// The common dialog that asks the user for a file to open. Include <windows.h> first.
#pragma once

#include <windows.h>

inline constexpr DWORD OFN_HIDEREADONLY = 0x4;
inline constexpr DWORD OFN_NOVALIDATE = 0x100;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;  // Pairs of description and pattern, each terminated, the list ending with an empty text.
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPSTR lpstrFile;  // Receives the chosen path.
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPVOID lpfnHook;
  LPCSTR lpTemplateName;
};
using LPOPENFILENAMEA = OPENFILENAMEA*;

#pragma GCC visibility push(default)
extern "C" {
// FALSE when the user cancels or the path does not fit lpstrFile.
BOOL GetOpenFileNameA(LPOPENFILENAMEA request);
}
#pragma GCC visibility pop

using OPENFILENAME = OPENFILENAMEA;
#define GetOpenFileName GetOpenFileNameA
