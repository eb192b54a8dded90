// What in-process servers and data objects need of the system: interface identifiers and global memory.
#include <objbase.h>
#include <shlobj.h>

#include <cstring>

// The system's own numbers for its interfaces.
extern "C" {
const IID IID_IUnknown = {0x6F1A0000, 0x3C2B, 0x4D10, {0x9A, 0x51, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
const IID IID_IClassFactory = {0x6F1A0001, 0x3C2B, 0x4D10, {0x9A, 0x51, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
const IID IID_IDataObject = {0x6F1A0002, 0x3C2B, 0x4D10, {0x9A, 0x51, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
const IID IID_IShellExtInit = {0x6F1A0003, 0x3C2B, 0x4D10, {0x9A, 0x51, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
const IID IID_IShellPropSheetExt = {0x6F1A0004, 0x3C2B, 0x4D10, {0x9A, 0x51, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
}

// Global memory is local memory: fixed, so that its handle is its address.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T size) {
  return LocalAlloc((flags & GMEM_ZEROINIT) != 0 ? LPTR : LMEM_FIXED, size);
}

LPVOID GlobalLock(HGLOBAL memory) { return memory; }

BOOL GlobalUnlock(HGLOBAL) { return FALSE; }

HGLOBAL GlobalFree(HGLOBAL memory) { return LocalFree(memory); }

SIZE_T GlobalSize(HGLOBAL memory) { return LocalSize(memory); }

void ReleaseStgMedium(STGMEDIUM* medium) {
  if (medium == nullptr) return;
  if (medium->pUnkForRelease != nullptr) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL) {
    GlobalFree(medium->hGlobal);
  }
  *medium = {};
}

BOOL IsEqualGUID(REFGUID first, REFGUID second) { return std::memcmp(&first, &second, sizeof first) == 0; }
