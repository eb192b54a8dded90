// The component server of a page library: its class factory, the shell extension that the display control panel
// asks for pages, the application object that makes the library's page, and the loader of the resource library for
// the user's language. Each library supplies its PageLibrary.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <pagekit.h>
#include <restable.h>
#include <shlobj.h>

#include <string>

#include "controlpanel/shared/artwork.h"

namespace zrv::page {

// What differs between the page libraries.
struct PageLibrary {
  CLSID classId;
  const char* resourceBase;  // Such as "zrvrpmon"; the resource library is this, a point and the language.
  // Tells whether the device named in the adapter state is one this library has a page for.
  bool (*isOwnDisplay)();
  // Made once the resource library is in force.
  pagekit::PropertyPage* (*createPage)();
  // The page's icon in the resource library; when null, the usual or the partner's icon.
  WORD (*pageIcon)() = nullptr;
  // The pictures that the library holds in its own module, which it exports for its resource libraries.
  const ResourceTable* (*resources)() = BannerResourceTable;
};

// Defined by each library.
extern const PageLibrary kPageLibrary;

// The libraries' class numbers.
inline constexpr CLSID CLSID_InfoPage = {0xD5744000, 0xE0B5, 0x11CF, {0x94, 0x19, 0x00, 0x00, 0xC0, 0x1B, 0xA1, 0x64}};
inline constexpr CLSID CLSID_ConfigPage = {
    0xD5744001, 0xE0B5, 0x11CF, {0x94, 0x19, 0x00, 0x00, 0xC0, 0x1B, 0xA1, 0x64}};
inline constexpr CLSID CLSID_AdjustPage = {
    0xD5744002, 0xE0B5, 0x11CF, {0x94, 0x19, 0x00, 0x00, 0xC0, 0x1B, 0xA1, 0x64}};
inline constexpr CLSID CLSID_MultiScreenPage = {
    0xD5744003, 0xE0B5, 0x11CF, {0x94, 0x19, 0x00, 0x00, 0xC0, 0x1B, 0xA1, 0x64}};
inline constexpr CLSID CLSID_MonitorPage = {
    0xD5744004, 0xE0B5, 0x11CF, {0x94, 0x19, 0x00, 0x00, 0xC0, 0x1B, 0xA1, 0x64}};
inline constexpr CLSID CLSID_Direct3DPage = {
    0xD5744005, 0xE0B5, 0x11CF, {0x94, 0x19, 0x00, 0x00, 0xC0, 0x1B, 0xA1, 0x64}};
inline constexpr CLSID CLSID_ExtendedVisualsPage = {
    0xD5744006, 0xE0B5, 0x11CF, {0x94, 0x19, 0x00, 0x00, 0xC0, 0x1B, 0xA1, 0x64}};

// The page icons in the resource library.
inline constexpr WORD kPageIcon = 130;
inline constexpr WORD kPartnerPageIcon = 131;

// Live class factories and shell extensions of the library.
extern int PageObjectCount;

class PageClassFactory final : public IClassFactory {
 public:
  PageClassFactory();
  ~PageClassFactory();
  STDMETHODIMP QueryInterface(REFIID interfaceId, void** result) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID interfaceId, void** result) override;
  STDMETHODIMP LockServer(BOOL lock) override;

 private:
  ULONG count_ = 0;
};

class PageShellExt final : public IShellPropSheetExt, public IShellExtInit {
 public:
  PageShellExt();
  ~PageShellExt();
  STDMETHODIMP QueryInterface(REFIID interfaceId, void** result) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP Initialize(LPCITEMIDLIST folder, IDataObject* data, HKEY programKey) override;
  STDMETHODIMP AddPages(LPFNADDPROPSHEETPAGE addPage, LPARAM parameter) override;
  STDMETHODIMP ReplacePage(UINT pageId, LPFNADDPROPSHEETPAGE replaceWith, LPARAM parameter) override;

 private:
  ULONG count_ = 0;
};

class PageApp final : public pagekit::Application {
 public:
  BOOL InitInstance() override;
  int ExitInstance() override;

  pagekit::PropertyPage* page = nullptr;
};

PageApp& Application();

// The resource library's name for a language code such as "DEU": the base, a point and the first code of the first
// language group that holds it ("enu" when none does).
std::string PageResourceLibraryName(const char* base, std::string_view language);
// Loads the resource library for the user's language, else the English one; null when neither loads.
HMODULE PageLoadResourceDll();

}  // namespace zrv::page

extern "C" {
__attribute__((visibility("default"))) HRESULT DllCanUnloadNow();
__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID classId, REFIID interfaceId, void** result);
__attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
}
