// zrvpinf: a read-only page that shows what the registry holds about the adapter of the primary display device.
#include <windows.h>

#include <commctrl.h>
#include <pagekit.h>
#include <restable.h>
#include <winver.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "controlpanel/shared/adapter_state.h"
#include "controlpanel/shared/artwork.h"
#include "controlpanel/shared/banner.h"
#include "controlpanel/shared/com_server.h"
#include "controlpanel/shared/page_window.h"

namespace zrv::page {
namespace {

enum : int {
  kTemplate = 129,
  kLogoPlace = 1007,
  kAdapterLabel = 1010,
  kChipLabel = 1011,
  kRevisionLabel = 1012,
  kHardwareHeading = 1013,
  kSoftwareHeading = 1014,
  kMemorySizeLabel = 1015,
  kMemoryClockLabel = 1016,
  kBiosLabel = 1017,
  kDriverLabel = 1018,
  kAdapterValue = 1019,
  kChipValue = 1020,
  kRevisionValue = 1021,
  kMemorySizeValue = 1022,
  kMemoryClockValue = 1023,
  kBiosValue = 1024,
  kDriverValue = 1025,
  kDacLabel = 1026,
  kDacValue = 1027,
  kMemoryTypeLabel = 1028,
  kMemoryTypeValue = 1029,
  kTabs = 1031,
  kBusLabel = 1034,
  kBusValue = 1035,
  kChipClockLabel = 1036,
  kChipClockValue = 1037,
  // Where the page tells of registry values it could not use.
  kProblemText = 1090,
};

enum : UINT { kNotAvailable = 2, kMalformedValues = 3, kAccelerated = 1171 };

enum : WORD {
  kBanner = 135,
  kPartnerBanner = 136,
  kLogo = 102,
  kLogoMask = 103,
  kPartnerLogo = 104,
  kPartnerMask = 105
};

constexpr char kInfoKey[] = R"(SOFTWARE\DENTROVA\QVLZEINFO)";
constexpr char kServiceKey[] = R"(SYSTEM\CurrentControlSet\Services\ZRVQVLZE)";
constexpr std::array<const char*, 3> kVersionNames = {
    R"(\StringFileInfo\040904e4\FileVersion)",
    R"(\StringFileInfo\040904b0\FileVersion)",
    R"(\StringFileInfo\000004b0\FileVersion)",
};
constexpr size_t kValueBuffer = 1000;
constexpr COLORREF kPciRed = RGB(255, 0, 0);
constexpr DWORD kAgpSpeedPci = 3;

// Reads the device's values directly, never through the registry service.
class PageInfRegReader {
 public:
  explicit PageInfRegReader(HKEY root = HKEY_LOCAL_MACHINE) : root_(root) {}
  PageInfRegReader(const PageInfRegReader&) = delete;
  PageInfRegReader& operator=(const PageInfRegReader&) = delete;
  virtual ~PageInfRegReader() { Close(); }

  void Open(const char* subKey, REGSAM access) {
    Close();
    if (RegOpenKeyExA(root_, subKey, 0, access, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  std::string GetString(const char* name) const {
    std::array<char, 261> text{};
    DWORD size = text.size() - 1, type = 0;
    if (key_ == nullptr ||
        RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
      return {};
    }
    text[std::min<size_t>(size, text.size() - 1)] = '\0';
    return text.data();
  }
  // A value of four bytes, stored as a number or as the binary the miniport writes.
  std::optional<DWORD> GetDword(const char* name) {
    DWORD value = 0, size = sizeof value, type = 0;
    if (key_ == nullptr) return std::nullopt;
    const LONG status = RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS || size != sizeof value || (type != REG_DWORD && type != REG_BINARY)) {
      malformed_ = true;
      return std::nullopt;
    }
    return value;
  }
  bool GetBinary(const char* name, void* buffer, DWORD& size) {
    DWORD type = 0;
    if (key_ == nullptr ||
        RegQueryValueExA(key_, name, nullptr, &type, static_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) {
      size = 0;
      return false;
    }
    return true;
  }
  // A text of wide characters, as the miniport writes it, terminated by the size read; a plain string, as
  // installation data writes it, as it stands. Nothing when it is missing or of the wrong form.
  std::optional<std::string> GetWideText(const char* name) {
    std::array<uint8_t, kValueBuffer> data{};
    DWORD size = data.size();
    DWORD type = 0;
    if (key_ == nullptr) return std::nullopt;
    const LONG status = RegQueryValueExA(key_, name, nullptr, &type, data.data(), &size);
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status == ERROR_SUCCESS && type == REG_SZ) {
      const auto* letters = reinterpret_cast<const char*>(data.data());
      return std::string(letters, strnlen(letters, size));
    }
    if (status != ERROR_SUCCESS || size % 2 != 0 || type != REG_BINARY) {
      malformed_ = true;
      return std::nullopt;
    }
    std::string text;
    for (DWORD at = 0; at + 1 < size && data[at] != 0; at += 2) text.push_back(static_cast<char>(data[at]));
    return text;
  }
  bool Malformed() const { return malformed_; }

 private:
  void Close() {
    if (key_ != nullptr) RegCloseKey(key_);
    key_ = nullptr;
  }

  HKEY root_;
  HKEY key_ = nullptr;
  bool malformed_ = false;
};

// The version from a BIOS text: what follows its "VR" marker, read as two numbers.
std::string BiosVersion(const std::string& text) {
  const size_t marker = text.find("VR");
  if (marker == std::string::npos) return text;
  int major = 0, minor = 0;
  if (std::sscanf(text.c_str() + marker + 2, "%d.%d", &major, &minor) != 2) {
    // The numbers are taken only in pairs.
    major = minor = 0;
  }
  char version[32];
  std::snprintf(version, sizeof version, "%d.%d", major, minor);
  return version;
}

std::string Format(const char* format, int value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

class InfoPage final : public pagekit::PropertyPage {
 public:
  InfoPage() : PropertyPage(kTemplate), banner(kBanner, kPartnerBanner) {}

 protected:
  void DoDataExchange(pagekit::DataExchange&) override { SubclassEraselessTab(Item(kTabs)); }

  BOOL OnInitDialog() override {
    PropertyPage::OnInitDialog();
    ReadVisibility();
    ReadDeviceValues();
    ReadDriverVersion();
    HideRows();
    PageInfShowValues();
    banner.CreatePalette();
    return TRUE;
  }

  bool OnNotify(const NMHDR& header, LRESULT& result) override {
    if (header.code == TCN_SELCHANGE && header.idFrom == kTabs) {
      result = 0;
      return true;
    }
    result = 0;
    return header.code == PSN_SETACTIVE || header.code == PSN_KILLACTIVE || header.code == PSN_APPLY ||
           header.code == PSN_RESET;
  }

  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM, bool& handled) override {
    handled = true;
    switch (message) {
      case WM_PAINT: PageInfOnPaint(); return 0;
      case WM_ERASEBKGND: {
        banner.PaintClient(Window(), reinterpret_cast<HDC>(wParam));
        return TRUE;
      }
      case WM_SYSCOLORCHANGE: banner.CreatePalette(); return 0;
      case WM_PALETTECHANGED: return PageInfOnPaletteChanged();
      case WM_CONTEXTMENU:
      case WM_HELP: return TRUE;
      default: handled = false; return 0;
    }
  }

 private:
  std::string NotAvailable() const { return ResourceString(kNotAvailable); }

  bool PageInfOnPaletteChanged() { return banner.OnPaletteChanged(Window()); }

  void ReadVisibility() {
    PageInfRegReader reader;
    reader.Open(kInfoKey, KEY_READ);
    if (const std::optional<DWORD> value = reader.GetDword("Visibility")) visibility = *value;
    malformed_ |= reader.Malformed();
  }

  void ReadDeviceValues() {
    PageInfRegReader reader;
    reader.Open(AdapterState().deviceKeyPath.c_str(), KEY_READ);
    const auto text = [&](const char* name) { return reader.GetWideText(name).value_or(NotAvailable()); };
    const auto number = [&](const char* name, const char* format, int shift) {
      const std::optional<DWORD> value = reader.GetDword(name);
      return value ? Format(format, static_cast<int>(*value >> shift)) : NotAvailable();
    };

    const std::optional<std::string> adapter = reader.GetWideText("HardwareInformation.AdapterString");
    adapterAvailable_ = adapter.has_value();
    adapterText = adapter ? (AdapterState().partnerEdition ? "ORVA " : "ZRV ") + *adapter : NotAvailable();
    busText = reader.GetWideText("HardwareInformation.BusType").value_or("");
    chipText = text("HardwareInformation.ChipType");
    revisionText = text("HardwareInformation.RevisionID");
    memoryTypeText = text("HardwareInformation.MemoryType");
    memorySizeText = number("HardwareInformation.MemorySize", "%d MByte", 20);
    chipClockText = number("HardwareInformation.CurrentChipClockSpeed", "%d MHz", 0);
    memoryClockText = number("HardwareInformation.CurrentMemoryClockSpeed", "%d MHz", 0);
    dacText = number("HardwareInformation.CurrentDacSpeed", "%d MHz", 0);
    agpSpeed = static_cast<int32_t>(reader.GetDword("QVL.AGP_Speed").value_or(0));
    const std::optional<std::string> bios = reader.GetWideText("HardwareInformation.BiosString");
    biosText = bios ? BiosVersion(*bios) : NotAvailable();
    disable3DFlags_ = reader.GetDword("Disable3DFlags").value_or(1);
    malformed_ |= reader.Malformed();
  }

  void ReadDriverVersion() {
    driverVersionText = NotAvailable();
    PageInfRegReader reader;
    reader.Open(kServiceKey, KEY_READ);
    const std::string image = reader.GetString("ImagePath");
    char folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(folder, sizeof folder);
    if (length == 0 || length >= sizeof folder) return;
    std::string path = folder;
    if (path.back() != '\\') path += '\\';
    path += "drivers\\";
    const size_t slash = image.rfind('\\');
    if (slash != std::string::npos) path += image.substr(slash + 1);

    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0) return;
    std::string block(size, '\0');
    if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data())) return;
    for (const char* name : kVersionNames) {
      void* value = nullptr;
      UINT valueLength = 0;
      if (!VerQueryValueA(block.data(), name, &value, &valueLength)) continue;
      const std::string version(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), valueLength));
      if (!version.empty()) {
        driverVersionText = version;
        if (disable3DFlags_ == 0) driverVersionText += " " + ResourceString(kAccelerated);
      }
      break;
    }
  }

  // Each later row takes the place of the one above it, so no gap is left where a row was hidden.
  void HideRows() {
    struct Row {
      int label, value;
    };
    const std::array<Row, 6> rows = {{{kChipClockLabel, kChipClockValue},
                                      {kDacLabel, kDacValue},
                                      {kMemoryTypeLabel, kMemoryTypeValue},
                                      {kMemorySizeLabel, kMemorySizeValue},
                                      {kMemoryClockLabel, kMemoryClockValue},
                                      {kBusLabel, kBusValue}}};
    const auto moveTo = [&](int item, const RECT& place) {
      SetWindowPos(Item(item), nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    };
    if ((visibility & 0x1) == 0) {
      chipClockText.clear();
      SetDlgItemTextA(Window(), kChipClockLabel, "");
      std::array<std::pair<RECT, RECT>, 6> places{};
      for (size_t i = 0; i < rows.size(); ++i) {
        places[i] = {ItemRectInClient(Window(), rows[i].label), ItemRectInClient(Window(), rows[i].value)};
      }
      for (size_t i = 1; i < rows.size(); ++i) {
        moveTo(rows[i].label, places[i - 1].first);
        moveTo(rows[i].value, places[i - 1].second);
      }
    }
    if ((visibility & 0x2) == 0) {
      memoryClockText.clear();
      SetDlgItemTextA(Window(), kMemoryClockLabel, "");
      moveTo(kBusLabel, ItemRectInClient(Window(), kMemoryClockLabel));
      moveTo(kBusValue, ItemRectInClient(Window(), kMemoryClockValue));
    }
  }

  void PageInfShowValues() {
    const HWND dialog = Window();
    SetDlgItemTextA(dialog, kAdapterValue,
                    adapterAvailable_ ? (adapterText + " " + busText).c_str() : NotAvailable().c_str());
    SetDlgItemTextA(dialog, kBiosValue, biosText.c_str());
    SetDlgItemTextA(dialog, kChipValue, chipText.c_str());
    SetDlgItemTextA(dialog, kRevisionValue, revisionText.c_str());
    SetDlgItemTextA(dialog, kDacValue, dacText.c_str());
    SetDlgItemTextA(dialog, kMemoryTypeValue, memoryTypeText.c_str());
    SetDlgItemTextA(dialog, kMemorySizeValue, memorySizeText.c_str());
    SetDlgItemTextA(dialog, kMemoryClockValue, memoryClockText.c_str());
    SetDlgItemTextA(dialog, kChipClockValue, chipClockText.c_str());
    SetDlgItemTextA(dialog, kDriverValue, driverVersionText.c_str());
    if (agpSpeed > 0) {
      SetDlgItemTextA(dialog, kBusValue, agpSpeed == kAgpSpeedPci ? "PCI" : Format("AGP %dx", agpSpeed).c_str());
    } else {
      SetDlgItemTextA(dialog, kBusLabel, "");
    }
    SetDlgItemTextA(dialog, kProblemText, malformed_ ? ResourceString(kMalformedValues).c_str() : "");
  }

  void PageInfOnPaint() {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(Window(), &paint);
    if (dc == nullptr) return;
    for (const int item : {kHardwareHeading, kSoftwareHeading})
      PageDrawItemText(banner, Window(), dc, item, true, false);
    for (const int item :
         {kAdapterLabel,     kAdapterValue,     kChipLabel,       kChipValue,       kRevisionLabel,   kRevisionValue,
          kChipClockLabel,   kChipClockValue,   kMemoryTypeLabel, kMemoryTypeValue, kMemorySizeLabel, kMemorySizeValue,
          kMemoryClockLabel, kMemoryClockValue, kDacLabel,        kDacValue,        kBiosLabel,       kBiosValue,
          kDriverLabel,      kDriverValue,      kProblemText}) {
      PageDrawItemText(banner, Window(), dc, item, false, true);
    }
    if (agpSpeed == kAgpSpeedPci) {
      const COLORREF before = SetTextColor(dc, kPciRed);
      for (const int item : {kBusLabel, kBusValue}) PageDrawItemText(banner, Window(), dc, item, false, false);
      SetTextColor(dc, before);
    } else {
      for (const int item : {kBusLabel, kBusValue}) PageDrawItemText(banner, Window(), dc, item, false, true);
    }
    if (Item(kLogoPlace) != nullptr) {
      const RECT place = ItemRectInClient(Window(), kLogoPlace);
      PageInfDrawLogo(dc, place.left, place.bottom + 1);
    }
    EndPaint(Window(), &paint);
  }

  // The logo is drawn through its mask, so that the page's face shows around it.
  void PageInfDrawLogo(HDC dc, int x, int y) {
    const bool partner = AdapterState().partnerEdition;
    const HINSTANCE module = Application().Instance();
    const HBITMAP logo = LoadBitmapA(module, MAKEINTRESOURCEA(partner ? kPartnerLogo : kLogo));
    const HBITMAP mask = LoadBitmapA(module, MAKEINTRESOURCEA(partner ? kPartnerMask : kLogoMask));
    BITMAP size{};
    if (logo != nullptr && mask != nullptr && GetObjectA(mask, sizeof size, &size) != 0) {
      const HDC work = CreateCompatibleDC(dc);
      const HDC source = CreateCompatibleDC(dc);
      const HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
      const RECT whole{0, 0, size.bmWidth, size.bmHeight};
      BITMAPINFOHEADER blank{sizeof blank, size.bmWidth, size.bmHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
      const HBITMAP canvas = CreateDIBitmap(dc, &blank, 0, nullptr, nullptr, DIB_RGB_COLORS);
      const HGDIOBJ workBefore = SelectObject(work, canvas);
      FillRect(work, &whole, face);
      const HGDIOBJ sourceBefore = SelectObject(source, mask);
      BitBlt(work, 0, 0, size.bmWidth, size.bmHeight, source, 0, 0, SRCAND);
      BitBlt(dc, x, y, size.bmWidth, size.bmHeight, work, 0, 0, SRCCOPY);
      SelectObject(work, logo);
      BitBlt(work, 0, 0, size.bmWidth, size.bmHeight, source, 0, 0, DSTANDNOTSRC);
      BitBlt(dc, x, y, size.bmWidth, size.bmHeight, work, 0, 0, SRCINVERT);
      SelectObject(source, sourceBefore);
      SelectObject(work, workBefore);
      DeleteDC(source);
      DeleteDC(work);
      DeleteObject(canvas);
    }
    if (logo != nullptr) DeleteObject(logo);
    if (mask != nullptr) DeleteObject(mask);
  }

  PageBanner banner;
  DWORD visibility = 0;
  bool malformed_ = false;
  bool adapterAvailable_ = false;
  std::string adapterText, busText, chipText, revisionText, memoryTypeText, memorySizeText, memoryClockText,
      chipClockText, dacText, biosText, driverVersionText;
  int32_t agpSpeed = 0;
  DWORD disable3DFlags_ = 1;
};

// Offered only for the primary display device of the package.
bool PageInfIsOwnDisplay() { return PageFindOwnDisplay({.role = DisplayDeviceSearch::Role::kPrimary}); }

pagekit::PropertyPage* NewInfoPage() { return new InfoPage; }

const ResourceTable* InfoResourceTable() {
  static const ResourceBitmap bitmaps[] = {
      ArtworkBitmap(Artwork::kBanner, kBanner),
      ArtworkBitmap(Artwork::kPartnerBanner, kPartnerBanner),
      ArtworkBitmap(Artwork::kLogo, kLogo),
      ArtworkBitmap(Artwork::kLogoMask, kLogoMask),
      ArtworkBitmap(Artwork::kPartnerLogo, kPartnerLogo),
      ArtworkBitmap(Artwork::kPartnerLogoMask, kPartnerMask),
  };
  static const ResourceTable table = {nullptr, 0, nullptr, 0, bitmaps, std::size(bitmaps), nullptr, 0};
  return &table;
}

}  // namespace

const PageLibrary kPageLibrary = {.classId = CLSID_InfoPage,
                                  .resourceBase = "zrvrpinf",
                                  .isOwnDisplay = PageInfIsOwnDisplay,
                                  .createPage = NewInfoPage,
                                  .resources = InfoResourceTable};

}  // namespace zrv::page
