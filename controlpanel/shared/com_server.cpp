#include "controlpanel/shared/com_server.h"

#include <array>
#include <cctype>
#include <new>

#include "common/language_groups.h"
#include "controlpanel/shared/adapter_state.h"

namespace zrv::page {

int PageObjectCount = 0;

namespace {

PageApp application;

constexpr size_t kLongestDeviceName = 127;

// The pages read the package's resource languages.
constexpr const auto& PageLanguageGroups = kResourceLanguageGroups;

// Copies the low byte of each wide character, up to the terminator or the longest name.
std::string NarrowDeviceName(const WCHAR* wide, size_t room) {
  std::string name;
  for (size_t i = 0; i < room && i < kLongestDeviceName && wide[i] != 0; ++i) {
    name.push_back(static_cast<char>(wide[i] & 0xFF));
  }
  return name;
}

}  // namespace

PageApp& Application() { return application; }

PageClassFactory::PageClassFactory() { ++PageObjectCount; }
PageClassFactory::~PageClassFactory() { --PageObjectCount; }

STDMETHODIMP PageClassFactory::QueryInterface(REFIID interfaceId, void** result) {
  *result = nullptr;
  if (!IsEqualIID(interfaceId, IID_IUnknown) && !IsEqualIID(interfaceId, IID_IClassFactory)) return E_NOINTERFACE;
  *result = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) PageClassFactory::AddRef() { return ++count_; }

STDMETHODIMP_(ULONG) PageClassFactory::Release() {
  if (--count_ != 0) return count_;
  delete this;
  return 0;
}

STDMETHODIMP PageClassFactory::CreateInstance(IUnknown* outer, REFIID interfaceId, void** result) {
  *result = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  auto* extension = new (std::nothrow) PageShellExt;
  if (extension == nullptr) return E_OUTOFMEMORY;
  // Held while it is asked, so that an interface it lacks destroys it rather than leaving it alive.
  extension->AddRef();
  const HRESULT status = extension->QueryInterface(interfaceId, result);
  extension->Release();
  return status;
}

STDMETHODIMP PageClassFactory::LockServer(BOOL) { return S_OK; }

PageShellExt::PageShellExt() { ++PageObjectCount; }
PageShellExt::~PageShellExt() { --PageObjectCount; }

STDMETHODIMP PageShellExt::QueryInterface(REFIID interfaceId, void** result) {
  *result = nullptr;
  if (IsEqualIID(interfaceId, IID_IShellExtInit) || IsEqualIID(interfaceId, IID_IUnknown)) {
    *result = static_cast<IShellExtInit*>(this);
  } else if (IsEqualIID(interfaceId, IID_IShellPropSheetExt)) {
    *result = static_cast<IShellPropSheetExt*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) PageShellExt::AddRef() { return ++count_; }

STDMETHODIMP_(ULONG) PageShellExt::Release() {
  if (--count_ != 0) return count_;
  delete this;
  return 0;
}

STDMETHODIMP PageShellExt::Initialize(LPCITEMIDLIST, IDataObject* data, HKEY) {
  const auto format = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Display Device"));
  if (data == nullptr) return E_FAIL;
  FORMATETC wanted = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (data->GetData(&wanted, &medium) != S_OK || medium.hGlobal == nullptr) return E_FAIL;
  const auto* wide = static_cast<const WCHAR*>(GlobalLock(medium.hGlobal));
  if (wide == nullptr) {
    GlobalFree(medium.hGlobal);
    return E_FAIL;
  }
  AdapterState().deviceName = NarrowDeviceName(wide, GlobalSize(medium.hGlobal) / sizeof(WCHAR));
  GlobalUnlock(medium.hGlobal);
  GlobalFree(medium.hGlobal);
  return kPageLibrary.isOwnDisplay() ? S_OK : CLASS_E_CLASSNOTAVAILABLE;
}

STDMETHODIMP PageShellExt::AddPages(LPFNADDPROPSHEETPAGE addPage, LPARAM parameter) {
  if (addPage == nullptr) return E_FAIL;
  pagekit::PropertyPage* page = application.page;
  if (page == nullptr) return E_FAIL;
  PROPSHEETPAGEA& description = page->Description();
  description.dwFlags |= PSP_USEICONID;
  const WORD icon = kPageLibrary.pageIcon != nullptr ? kPageLibrary.pageIcon()
                    : AdapterState().partnerEdition  ? kPartnerPageIcon
                                                     : kPageIcon;
  description.pszIcon = MAKEINTRESOURCEA(icon);
  const HPROPSHEETPAGE made = CreatePropertySheetPageA(&description);
  if (made != nullptr && !addPage(made, parameter)) DestroyPropertySheetPage(made);
  return S_OK;
}

STDMETHODIMP PageShellExt::ReplacePage(UINT, LPFNADDPROPSHEETPAGE, LPARAM) { return E_FAIL; }

BOOL PageApp::InitInstance() {
  if (const HMODULE resources = PageLoadResourceDll()) SetResourceInstance(resources);
  page = kPageLibrary.createPage();
  return TRUE;
}

int PageApp::ExitInstance() {
  delete page;
  page = nullptr;
  return pagekit::Application::ExitInstance();
}

std::string PageResourceLibraryName(const char* base, std::string_view language) {
  const std::string_view group = PageLanguageGroups[LanguageGroupOf(language, PageLanguageGroups)];
  return std::string(base) + "." + std::string(group.substr(0, 3));
}

HMODULE PageLoadResourceDll() {
  char language[6] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, language, sizeof language) == 0) language[0] = 0;
  if (const HMODULE chosen = LoadLibraryA(PageResourceLibraryName(kPageLibrary.resourceBase, language).c_str())) {
    return chosen;
  }
  return LoadLibraryA((std::string(kPageLibrary.resourceBase) + ".enu").c_str());
}

}  // namespace zrv::page

using zrv::page::PageClassFactory;
using zrv::page::PageObjectCount;

extern "C" __attribute__((visibility("default"))) const ResourceTable* ResourceLibraryTable() {
  return zrv::page::kPageLibrary.resources();
}

HRESULT DllCanUnloadNow() { return PageObjectCount == 0 ? S_OK : S_FALSE; }

HRESULT DllGetClassObject(REFCLSID classId, REFIID interfaceId, void** result) {
  *result = nullptr;
  if (!IsEqualCLSID(classId, zrv::page::kPageLibrary.classId)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) PageClassFactory;
  if (factory == nullptr) return E_OUTOFMEMORY;
  factory->AddRef();
  const HRESULT status = factory->QueryInterface(interfaceId, result);
  factory->Release();
  return status;
}

BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    zrv::page::Application().SetInstance(instance);
    return zrv::page::Application().InitInstance();
  }
  if (reason == DLL_PROCESS_DETACH) zrv::page::Application().ExitInstance();
  return TRUE;
}
