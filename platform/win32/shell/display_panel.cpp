/*
 * Opens a property sheet for a display out of pages supplied by COM libraries. The constructor
 * reads the extensions from the registry, takes each through AddExtension, which gathers page
 * handles, and then makes one sheet of them all. The device's name travels to the extensions in a
 * small data object. Failures don't throw: they become lines in the list of problems, and a panel
 * without a sheet keeps a null window.
 */
#include "platform/win32/shell/display_panel.h"

#include <commctrl.h>
#include <charconv>

#include "platform/win32/controls/property_sheets.h"
#include "platform/win32/handles.h"
#include "platform/win32/win32.h"

namespace sim {
namespace {

// A reference-counted holder of the device name. It starts with one reference, which belongs to
// whoever created it, and the private destructor leaves Release as the way to end it.
class DisplayDeviceData final : public IDataObject {
 public:
  explicit DisplayDeviceData(const std::string& deviceName)
      : name_(Widen(deviceName)), format_(static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Display Device"))) {}

  STDMETHODIMP QueryInterface(REFIID interfaceId, void** result) override {
    *result = nullptr;
    if (!IsEqualIID(interfaceId, IID_IUnknown) && !IsEqualIID(interfaceId, IID_IDataObject)) return E_NOINTERFACE;
    *result = static_cast<IDataObject*>(this);
    // The pointer handed out carries a reference of its own, which the caller must release.
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++count_; }
  STDMETHODIMP_(ULONG) Release() override {
    // Kept in a local, because the count is gone once the object deletes itself.
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }

  STDMETHODIMP QueryGetData(FORMATETC* format) override {
    if (format == nullptr) return E_INVALIDARG;
    // The medium field is a set of flags, so a caller that accepts others besides global memory is
    // served too.
    return format->cfFormat == format_ && (format->tymed & TYMED_HGLOBAL) != 0 ? S_OK : DV_E_FORMATETC;
  }

  // The receiver owns the memory and frees it.
  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (medium == nullptr) return E_INVALIDARG;
    *medium = {};
    // Also turns away a null format, after the medium has been cleared, so a failed call leaves
    // nothing to release.
    if (const HRESULT status = QueryGetData(format); status != S_OK) return status;
    // Counts the terminator: \\.\DISPLAY1 has 12 characters, so 13 of two bytes make 26.
    const size_t size = (name_.size() + 1) * sizeof(WCHAR);
    const HGLOBAL memory = GlobalAlloc(GHND, size);
    if (memory == nullptr) return E_OUTOFMEMORY;
    std::memcpy(GlobalLock(memory), name_.c_str(), size);
    GlobalUnlock(memory);
    *medium = {TYMED_HGLOBAL, memory, nullptr};
    return S_OK;
  }

 private:
  ~DisplayDeviceData() = default;

  std::u16string name_;
  CLIPFORMAT format_;
  ULONG count_ = 1;
};

// Gives back a COM reference where unique_ptr would otherwise delete the object, so early returns
// need no clean-up.
template <typename Interface>
struct Released {
  void operator()(Interface* object) const {
    if (object != nullptr) object->Release();
  }
};
template <typename Interface>
using Held = std::unique_ptr<Interface, Released<Interface>>;

// Called by an extension for each page it adds; the LPARAM carries the address of the panel's
// vector. TRUE tells the extension that the page was taken.
BOOL CollectPage(HPROPSHEETPAGE page, LPARAM pages) {
  reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(pages)->push_back(page);
  return TRUE;
}

// The cast makes a failing status, which is negative, print as its eight digits: E_NOINTERFACE
// gives 0x80004002.
std::string Hex(HRESULT status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
  return text;
}

}  // namespace

// The length is checked first, which makes the fixed offsets below valid: 32 digits, four hyphens
// and two braces are 38 characters.
std::optional<CLSID> ParseClassId(std::string_view text) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
  const auto field = [&](size_t start, size_t digits) -> std::optional<uint32_t> {
    uint32_t value = 0;
    const char* begin = text.data() + start;
    const auto [end, error] = std::from_chars(begin, begin + digits, value, 16);
    // Parsing stops quietly at the first character that is no hex digit, so the end is compared as
    // well: "12G4" stops after two digits and is refused.
    return error == std::errc() && end == begin + digits ? std::optional(value) : std::nullopt;
  };
  if (text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-') return std::nullopt;
  CLSID id{};
  const auto first = field(1, 8), second = field(10, 4), third = field(15, 4);
  if (!first || !second || !third) return std::nullopt;
  id.Data1 = *first;
  id.Data2 = static_cast<USHORT>(*second);
  id.Data3 = static_cast<USHORT>(*third);
  // The last eight bytes are two digits each; the step from 22 to 25 passes over the hyphen at 24.
  constexpr size_t kByteStarts[] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (size_t i = 0; i < 8; ++i) {
    const auto byte = field(kByteStarts[i], 2);
    if (!byte) return std::nullopt;
    id.Data4[i] = static_cast<UCHAR>(*byte);
  }
  return id;
}

// An entry that lacks a value, or whose class identifier does not parse, is left out without a
// problem being noted. If none remains, the panel falls back to the test page.
std::vector<PanelExtension> PanelExtensions() {
  Registry& registry = Machine::Current().registry();
  std::vector<PanelExtension> extensions;
  for (const std::string& name : registry.SubKeysOf(kPanelExtensions).value_or(std::vector<std::string>{})) {
    std::string key = kPanelExtensions;
    key += '\\';
    key += name;
    const auto library = registry.Get(key, "Library");
    const auto classId = registry.Get(key, "ClassId");
    const std::optional<CLSID> id = classId ? ParseClassId(classId->AsText()) : std::nullopt;
    if (library && id) extensions.push_back({name, library->AsText(), *id});
  }
  return extensions;
}

IDataObject* NewDisplayDeviceData(const std::string& deviceName) { return new DisplayDeviceData(deviceName); }

DisplayPanel::DisplayPanel(const std::string& deviceName) : deviceName_(deviceName) {
  // Held until the constructor ends. An extension that wants the data for longer must take its own
  // reference.
  Held<IDataObject> data(NewDisplayDeviceData(deviceName));
  std::vector<PanelExtension> extensions = PanelExtensions();
  if (extensions.empty()) {
    // The test page's library serves the one class it has, whichever is asked for.
    extensions.push_back({"Settings", kTestPageLibrary, {}});
  }
  for (const PanelExtension& extension : extensions) AddExtension(extension, data.get());
  if (pages_.empty()) {
    problems_.push_back("No page library added a page");
    return;
  }
  PROPSHEETHEADERA header{};
  header.dwSize = sizeof header;
  // Modeless makes the call return the sheet's window at once. As PSH_PROPSHEETPAGE is not set,
  // the pages are read as handles, not as structures.
  header.dwFlags = PSH_MODELESS;
  const std::string caption = "Display Properties";
  header.pszCaption = caption.c_str();
  header.nPages = static_cast<UINT>(pages_.size());
  header.phpage = pages_.data();
  sheet_ = reinterpret_cast<HWND>(PropertySheetA(&header));
  // Failure may come as null or as -1. Both are stored as null, the one value that ShowPage and
  // the destructor test for.
  if (sheet_ == nullptr || reinterpret_cast<INT_PTR>(sheet_) == -1) {
    sheet_ = nullptr;
    problems_.push_back("The sheet could not be made");
  }
}

// Goes from library to class factory to shell extension to pages. A step that fails notes a
// problem and returns, so the other extensions still get their turn. The library is not freed
// here, since the pages it added go on running its code.
void DisplayPanel::AddExtension(const PanelExtension& extension, IDataObject* data) {
  const HMODULE library = LoadLibraryA(extension.library.c_str());
  if (library == nullptr) {
    problems_.push_back(extension.name + ": " + extension.library + " does not load");
    return;
  }
  const auto getClassObject = reinterpret_cast<DllGetClassObjectProc>(GetProcAddress(library, "DllGetClassObject"));
  if (getClassObject == nullptr) {
    problems_.push_back(extension.name + ": " + extension.library + " exports no DllGetClassObject");
    return;
  }
  void* object = nullptr;
  HRESULT status = getClassObject(extension.classId, IID_IClassFactory, &object);
  Held<IClassFactory> factory(static_cast<IClassFactory*>(object));
  // The pointer is tested besides the status, in case a library reports success but hands back
  // nothing.
  if (status != S_OK || !factory) {
    problems_.push_back(extension.name + ": no class factory (" + Hex(status) + ")");
    return;
  }
  // The old value now belongs to the factory holder. Were it left here and the next call failed
  // without writing to it, a second holder would release the same object again.
  object = nullptr;
  status = factory->CreateInstance(nullptr, IID_IShellExtInit, &object);
  Held<IShellExtInit> initialiser(static_cast<IShellExtInit*>(object));
  if (status != S_OK || !initialiser) {
    problems_.push_back(extension.name + ": no shell extension (" + Hex(status) + ")");
    return;
  }
  // An extension that refuses the device adds no page, which is no fault.
  if (initialiser->Initialize(nullptr, data, nullptr) != S_OK) return;
  // Reached once the extension has accepted the device, so it knows which display its pages are
  // for.
  object = nullptr;
  status = initialiser->QueryInterface(IID_IShellPropSheetExt, &object);
  Held<IShellPropSheetExt> pages(static_cast<IShellPropSheetExt*>(object));
  if (status != S_OK || !pages) {
    problems_.push_back(extension.name + ": no property-sheet extension (" + Hex(status) + ")");
    return;
  }
  const size_t before = pages_.size();
  pages->AddPages(CollectPage, reinterpret_cast<LPARAM>(&pages_));
  // Repeats the name for each page just added, so that owners and pages match index by index. If
  // the count goes from 2 to 5, three entries are added; an extension that added no page gets
  // none.
  owners_.insert(owners_.end(), pages_.size() - before, extension.name);
}

// The sheet was made from the pages in order, so an index into the owners is also a tab index. The
// first match wins: an extension with several pages is answered by its first, and null means that
// nothing matched or there is no sheet.
HWND DisplayPanel::ShowPage(const std::string& name) {
  if (sheet_ == nullptr) return nullptr;
  const HWND tabs = GetDlgItem(sheet_, kSheetTabs);
  for (size_t index = 0; index < owners_.size(); ++index) {
    char title[128] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = title;
    item.cchTextMax = sizeof title;
    SendMessageA(tabs, TCM_GETITEMA, index, reinterpret_cast<LPARAM>(&item));
    // Either name will do, and case is ignored.
    if (!SameName(owners_[index], name) && !SameName(title, name)) continue;
    // Must come before the window is asked for, because a page has no window until it has been
    // shown.
    SendMessageA(sheet_, PSM_SETCURSEL, index, 0);
    return reinterpret_cast<HWND>(SendMessageA(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
  }
  return nullptr;
}

DisplayPanel::~DisplayPanel() {
  // The sheet may have been closed already. Handles are never reused, so an old one cannot name
  // some other window here.
  if (sheet_ != nullptr && IsWindow(sheet_)) DestroyWindow(sheet_);
}

}  // namespace sim
