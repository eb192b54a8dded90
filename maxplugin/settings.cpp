// The user's options in the settings file beside the host's program, the capability table that the host asks, the
// texture filters that two of the options choose, and the "Configure OpenGL" dialog.
#include <windows.h>

#include <restable.h>
#include <winbase_profile.h>

#include <array>
#include <cstdlib>
#include <string>

#include "maxplugin/driver_window.h"
#include "maxplugin/logo.h"
#include "maxplugin/plugin_state.h"

namespace zrv::max {

namespace {

constexpr char kSection[] = "Settings";
// Every build keeps its options under this one name.
constexpr char kFileName[] = "zrvmaxgl3.ini";

// The first row is for nearest texels and the second for linear ones; within a row come no
// mip-maps, nearest mip-map and linear mip-map, the same order as the dialog's lists.
constexpr std::array<GLenum, 6> kFilters = {GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR,
                                            GL_LINEAR,  GL_LINEAR_MIPMAP_NEAREST,  GL_LINEAR_MIPMAP_LINEAR};

// The two parts are joined as they stand, so the folder has to end with its separator.
std::string SettingsFile() { return HostFolder() + kFileName; }

// The fallback is text because the profile function takes it so when the key is absent. Text that
// does not start with a number becomes 0 through atoi, so "abc" reads as 0 and not as the
// fallback.
int ReadValue(const std::string& file, const char* key, const char* fallback) {
  char text[32] = {};
  GetPrivateProfileStringA(kSection, key, fallback, text, sizeof text, file.c_str());
  return std::atoi(text);
}

void WriteValue(const std::string& file, const char* key, int value) {
  WritePrivateProfileStringA(kSection, key, std::to_string(value).c_str(), file.c_str());
}

}  // namespace

// The options that the older build keeps in its capability table instead of the settings record.
int& FogSetting() {
#if MAX_SDK_GENERATION >= 4
  return Plugin().settings.fog;
#else
  // Here the option and its capability entry are one and the same integer, so a write through the
  // reference needs no second copy in the table.
  return Plugin().capabilities[14];
#endif
}
namespace {

int& TexSizeSetting() {
#if MAX_SDK_GENERATION >= 4
  return Plugin().settings.texSize;
#else
  return Plugin().capabilities[15];
#endif
}
int& BkgSizeSetting() {
#if MAX_SDK_GENERATION >= 4
  return Plugin().settings.bkgSize;
#else
  return Plugin().capabilities[16];
#endif
}

}  // namespace

// Lookups from a hand-edited file may lie outside the table: those read as the defaults, nearest without mip-maps.
GLenum MinifyingFilter() {
  const Settings& settings = Plugin().settings;
  // Each lookup is tested by itself because a bad pair can still give an index inside the table: 0
  // and 3 would give 3, which is GL_LINEAR.
  const bool known =
      settings.texLookup >= 0 && settings.texLookup <= 1 && settings.mmLookup >= 0 && settings.mmLookup <= 2;
  return known ? kFilters[static_cast<size_t>(3 * settings.texLookup + settings.mmLookup)] : GL_NEAREST;
}

// A magnifying filter cannot use mip-maps: it follows the texel lookup alone.
GLenum MagnifyingFilter() { return Plugin().settings.texLookup == 1 ? GL_LINEAR : GL_NEAREST; }

// Runs after DetectExtensions at the second window's start, because some defaults depend on the
// extensions found. Numbers are stored without range checks; the code that uses a value, such as
// MinifyingFilter and Fill, deals with odd ones.
void LoadSettings() {
  PluginProcess& plugin = Plugin();
  Settings& settings = plugin.settings;
  const Extensions& found = plugin.extensions;
  const std::string file = SettingsFile();
  settings.profile = ReadValue(file, "Profile", "2");
  // These two options live both in the settings and in the capability table, so both copies are
  // set together here and in TakeSettings.
  plugin.capabilities[capability::kSwapModel] = settings.swapModel = ReadValue(file, "SwapModel", "0");
  plugin.capabilities[capability::kWireStrips] = settings.wireStrips = ReadValue(file, "WireStrips", "1");
  settings.aaLines = ReadValue(file, "AALines", "0");
  FogSetting() = ReadValue(file, "Fog", "1");
  BkgSizeSetting() = ReadValue(file, "BkgSize", "512");
  TexSizeSetting() = ReadValue(file, "TexSize", "256");
  settings.texLookup = ReadValue(file, "TexLookup", "0");
  settings.mmLookup = ReadValue(file, "MMLookup", "0");
  settings.textureDepth = ReadValue(file, "TextureDepth", "0");
  settings.dither = ReadValue(file, "Dither", "0");
#if MAX_SDK_GENERATION >= 4
  settings.bkgMatch = ReadValue(file, "BkgMatch", "0");
  settings.texMatch = ReadValue(file, "TexMatch", "0");
  // A missing key follows the extension, while a stored 0 keeps multitexturing off where it
  // exists. The next line overrides a stored 1 when the extension is absent, for instance after a
  // change of driver.
  settings.multiTexture = ReadValue(file, "MultiTexture", found.multitexture ? "1" : "0");
  if (!found.multitexture) settings.multiTexture = 0;
  const bool combiners = found.envAdd || found.envCombine || found.combine4;
  settings.texCompositing = ReadValue(file, "TexCompositing", combiners ? "1" : "0");
  if (!combiners) settings.texCompositing = 0;
#else
  (void)found;
#endif
}

void SaveSettings() {
  PluginProcess& plugin = Plugin();
  const Settings& settings = plugin.settings;
  const std::string file = SettingsFile();
  WriteValue(file, "Profile", settings.profile);
  WriteValue(file, "SwapModel", settings.swapModel);
  // A null value deletes the key, so these two disappear from an existing file.
  WritePrivateProfileStringA(kSection, "DestructiveFullSwap", nullptr, file.c_str());
  WritePrivateProfileStringA(kSection, "DestructiveWinSwap", nullptr, file.c_str());
  WriteValue(file, "TriStrips", plugin.capabilities[capability::kTriStrips]);
  WriteValue(file, "DualPlanes", plugin.capabilities[capability::kDualPlanes]);
  WriteValue(file, "AALines", settings.aaLines);
  WriteValue(file, "Fog", FogSetting());
  WriteValue(file, "BkgSize", BkgSizeSetting());
  WriteValue(file, "TexSize", TexSizeSetting());
  WriteValue(file, "TexLookup", settings.texLookup);
  WriteValue(file, "MMLookup", settings.mmLookup);
  WriteValue(file, "TextureDepth", settings.textureDepth);
  WriteValue(file, "Dither", settings.dither);
  WriteValue(file, "WireStrips", settings.wireStrips);
#if MAX_SDK_GENERATION >= 4
  WriteValue(file, "BkgMatch", settings.bkgMatch);
  WriteValue(file, "TexMatch", settings.texMatch);
  WriteValue(file, "MultiTexture", settings.multiTexture);
  WriteValue(file, "TexCompositing", settings.texCompositing);
#endif
}

// Several answers are computed instead of being read straight from the table, because hit mode or
// a missing extension can override the stored entry. Hit mode reports no dual planes, no swap hint
// and a swap model of 1.
int DriverWindow::QueryCapability(int index) {
  const PluginProcess& plugin = Plugin();
  const auto& table = plugin.capabilities;
  switch (index) {
    case capability::kDualPlanes:
      return InHitMode() || !plugin.extensions.bufferRegion ? 0 : table[capability::kDualPlanes];
    case capability::kSwapModel: return table[capability::kSwapModel] != 0 || InHitMode() ? 1 : 0;
    case capability::kSwapHint:
      // The hint counts only while the swap model is 0, so turning on the swap model withdraws it
      // without changing its own entry.
      return table[capability::kSwapHint] != 0 && plugin.extensions.swapHint && table[capability::kSwapModel] == 0 &&
                     !InHitMode()
                 ? 1
                 : 0;
#if MAX_SDK_GENERATION >= 4
    // This is the window's own count, limited to the light records, whereas the table entry holds
    // the driver's unlimited number.
    case capability::kLightCount: return lightCount_;
    case capability::kUnitCount: return plugin.unitCount;
#endif
    default: return index >= 0 && index < capability::kCount ? table[static_cast<size_t>(index)] : 0;
  }
}

#if MAX_SDK_GENERATION >= 4
int DriverWindow::GetMatchSetting(int isBackground) {
  return isBackground != 0 ? Plugin().settings.bkgMatch : Plugin().settings.texMatch;
}
#endif

int DriverWindow::GetTextureSizeSetting(int isBackground) {
  return isBackground != 0 ? BkgSizeSetting() : TexSizeSetting();
}

void DriverWindow::ApplyTextureFilters() {
  MakeCurrent();
  // Texture parameters belong to the texture bound to the active unit, so other textures keep the
  // filters they had.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(MinifyingFilter()));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(MagnifyingFilter()));
}

namespace {

namespace control {
// CheckRadioButton clears the buttons from the first id to the last one given, so the three
// profile ids must stay consecutive, as must kHighQuality and kLowQuality.
inline constexpr int kQuality = 1026, kSpeed = 1027, kCustom = 1028;
inline constexpr int kAaLines = 1004, kFog = 1007, kWireStrips = 1006;
inline constexpr int kBkgSize = 1035, kBkgMatch = 1008;
inline constexpr int kTexSize = 1025, kHighQuality = 1031, kLowQuality = 1032, kDither = 1033, kTexMatch = 1009;
inline constexpr int kTexLookup = 1029, kMmLookup = 1030;
inline constexpr int kSwapModel = 1005, kLogo = 1036;
}  // namespace control

#if MAX_SDK_GENERATION >= 4
constexpr WORD kDialogTemplate = 102;
#else
constexpr WORD kDialogTemplate = 111;
#endif

// The item positions carry the value: BkgSizeSelection turns a size into a position, and
// TakeSettings turns it back with a shift. A new size has to keep the doubling from one item to
// the next.
constexpr std::array kBkgSizes = {"128", "256", "512", "1024"};
constexpr std::array kTexSizes = {"64", "128", "256", "512", "1024"};
// For this list and the two below, the position itself is what the settings file stores, so a
// reordering would change the meaning of existing files.
constexpr std::array kDithers = {"None", "Ordered", "Floyd-Steinberg"};
constexpr std::array kTexLookups = {"Nearest", "Linear"};
constexpr std::array kMmLookups = {"None", "Nearest", "Linear"};

// A value from a hand-edited file that no item shows acts as the first item does (no dithering, nearest, no
// mip-maps), so the list shows that item; otherwise OK would store "no selection" back into the file.
template <size_t N>
void Fill(HWND dialog, int id, const std::array<const char*, N>& items, int selection) {
  for (const char* item : items) SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  const bool shown = selection >= 0 && selection < static_cast<int>(N);
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(shown ? selection : 0), 0);
}

void Select(HWND dialog, int id, int selection) {
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

// CB_GETCURSEL gives -1 when nothing is selected; Fill selects an item in each list, so the shifts
// in TakeSettings do not meet that value.
int Selection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)); }

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

int BkgSizeSelection(int size) {
  switch (size) {
    case 128: return 0;
    case 256: return 1;
    case 1024: return 3;
    // Any other size shows as 512, which is also the default in LoadSettings, and OK then stores
    // 512.
    default: return 2;
  }
}

int TexSizeSelection(int size) {
  switch (size) {
    case 64: return 0;
    case 128: return 1;
    case 512: return 3;
    case 1024: return 4;
    // Position 2 is 256 here, so a size such as 300 from the file shows as 256 and is stored as
    // 256 by OK.
    default: return 2;
  }
}

// The presets lock the controls listed here. The match boxes and the redraw box are not in the
// list, so they stay usable under each profile.
void ApplyEnableRule(HWND dialog) {
  const bool custom = !Checked(dialog, control::kQuality) && !Checked(dialog, control::kSpeed);
  for (int id : {control::kAaLines, control::kFog, control::kWireStrips, control::kBkgSize, control::kTexSize,
                 control::kHighQuality, control::kLowQuality, control::kTexLookup, control::kMmLookup}) {
    EnableWindow(GetDlgItem(dialog, id), custom);
  }
  EnableWindow(GetDlgItem(dialog, control::kDither), custom && Checked(dialog, control::kLowQuality));
}

void ShowSettings(HWND dialog) {
  const Settings& settings = Plugin().settings;
  const int profile = settings.profile == 0   ? control::kQuality
                      : settings.profile == 1 ? control::kSpeed
                                              : control::kCustom;
  CheckRadioButton(dialog, control::kQuality, control::kCustom, profile);
  Check(dialog, control::kAaLines, settings.aaLines != 0);
  Check(dialog, control::kFog, FogSetting() != 0);
  Check(dialog, control::kWireStrips, settings.wireStrips != 0);
  Fill(dialog, control::kBkgSize, kBkgSizes, BkgSizeSelection(BkgSizeSetting()));
  Fill(dialog, control::kTexSize, kTexSizes, TexSizeSelection(TexSizeSetting()));
  CheckRadioButton(dialog, control::kHighQuality, control::kLowQuality,
                   settings.textureDepth == 0 ? control::kHighQuality : control::kLowQuality);
  Fill(dialog, control::kDither, kDithers, settings.dither);
  Fill(dialog, control::kTexLookup, kTexLookups, settings.texLookup);
  Fill(dialog, control::kMmLookup, kMmLookups, settings.mmLookup);
  Check(dialog, control::kSwapModel, settings.swapModel != 0);
#if MAX_SDK_GENERATION >= 4
  Check(dialog, control::kBkgMatch, settings.bkgMatch != 0);
  Check(dialog, control::kTexMatch, settings.texMatch != 0);
#endif
  // Comes last because it reads back the radio buttons set above.
  ApplyEnableRule(dialog);
}

// Changes the controls and leaves the settings alone until OK, so Cancel drops a preset that was
// tried out.
void ApplyPreset(HWND dialog, bool quality) {
  Check(dialog, control::kAaLines, true);
  Check(dialog, control::kFog, quality);
  Check(dialog, control::kWireStrips, !quality);
  Select(dialog, control::kBkgSize, 2);
  Select(dialog, control::kTexSize, 2);
  CheckRadioButton(dialog, control::kHighQuality, control::kLowQuality,
                   quality ? control::kHighQuality : control::kLowQuality);
  if (!quality) Select(dialog, control::kDither, 2);
  // Quality gives lookups 1 and 2, linear with linear mip-maps; speed gives 0 and 0, nearest
  // without mip-maps.
  Select(dialog, control::kTexLookup, quality ? 1 : 0);
  Select(dialog, control::kMmLookup, quality ? 2 : 0);
  ApplyEnableRule(dialog);
}

void TakeSettings(HWND dialog) {
  PluginProcess& plugin = Plugin();
  Settings& settings = plugin.settings;
  plugin.capabilities[capability::kSwapModel] = settings.swapModel = Checked(dialog, control::kSwapModel);
  plugin.capabilities[capability::kWireStrips] = settings.wireStrips = Checked(dialog, control::kWireStrips);
  // These two entries have no control: they go back to what the extension detection found.
  plugin.capabilities[capability::kDualPlanes] = plugin.extensions.bufferRegion;
  plugin.capabilities[capability::kSwapHint] = plugin.extensions.swapHint;
  // The driver's own element entry point stays as it was found: the dialog cannot give the window one.
  settings.profile = Checked(dialog, control::kQuality) ? 0 : Checked(dialog, control::kSpeed) ? 1 : 2;
  settings.aaLines = Checked(dialog, control::kAaLines);
  FogSetting() = Checked(dialog, control::kFog);
  // Position 0 gives 1 << 7 = 128 and position 3 gives 1 << 10 = 1024. The texture list starts one
  // power lower, so its offset is 6 and position 4 gives 1024.
  BkgSizeSetting() = 1 << (Selection(dialog, control::kBkgSize) + 7);
  TexSizeSetting() = 1 << (Selection(dialog, control::kTexSize) + 6);
#if MAX_SDK_GENERATION >= 4
  settings.bkgMatch = Checked(dialog, control::kBkgMatch);
  settings.texMatch = Checked(dialog, control::kTexMatch);
#endif
  settings.textureDepth = Checked(dialog, control::kHighQuality) ? 0 : 1;
  settings.dither = Selection(dialog, control::kDither);
  settings.texLookup = Selection(dialog, control::kTexLookup);
  settings.mmLookup = Selection(dialog, control::kMmLookup);
  SaveSettings();
}

INT_PTR CALLBACK ConfigureProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    ShowSettings(dialog);
    return TRUE;
  }
  // A combo box reports a new selection with another notification code, so it is ignored here; the
  // lists are read when OK is pressed.
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  switch (LOWORD(wParam)) {
    case control::kQuality: ApplyPreset(dialog, true); return TRUE;
    case control::kSpeed: ApplyPreset(dialog, false); return TRUE;
    case control::kCustom: ApplyEnableRule(dialog); return TRUE;
    // These two buttons are enabled only under Custom, so the profile need not be tested again
    // here.
    case control::kHighQuality: EnableWindow(GetDlgItem(dialog, control::kDither), FALSE); return TRUE;
    case control::kLowQuality: EnableWindow(GetDlgItem(dialog, control::kDither), TRUE); return TRUE;
    case IDOK:
      TakeSettings(dialog);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

// The dialog's template, among the library's own resources.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
// WS_GROUP starts a new radio group. It is on Quality and on High Quality, so a click in one group
// leaves the choice in the other alone.
constexpr DWORD kFirstRadio = kRadio | WS_GROUP;
constexpr DWORD kCheckBox = BS_AUTOCHECKBOX | WS_TABSTOP;
// Without CBS_SORT the items keep the order in which Fill adds them, which the position-based
// values depend on.
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kGroup = BS_GROUPBOX;

constexpr ResourceControl kConfigureControls[] = {
    {"Button", "Appearance Preferences", 0xFFFF, kGroup, 8, 8, 300, 110},
    {"Button", "Quality", control::kQuality, kFirstRadio, 16, 24, 80, 16},
    {"Button", "Speed", control::kSpeed, kRadio, 104, 24, 80, 16},
    {"Button", "Custom", control::kCustom, kRadio, 192, 24, 80, 16},
    {"Button", "Enable Anti-aliased Lines in Wireframe Views", control::kAaLines, kCheckBox, 16, 48, 280, 16},
    {"Button", "Enable Fog", control::kFog, kCheckBox, 16, 70, 280, 16},
    {"Button", "Display Wireframe Objects Using Triangle Strips", control::kWireStrips, kCheckBox, 16, 92, 280, 16},
    {"Button", "Background Texture", 0xFFFF, kGroup, 8, 124, 300, 60},
    {"Static", "Size", 0xFFFF, 0, 16, 142, 40, 16},
    {"ComboBox", "", control::kBkgSize, kCombo, 60, 140, 80, 100},
#if MAX_SDK_GENERATION >= 4
    {"Button", "Match Bitmap as Close as Possible", control::kBkgMatch, kCheckBox, 16, 162, 280, 16},
#endif
    {"Button", "Download Texture", 0xFFFF, kGroup, 8, 190, 300, 110},
    {"Static", "Size", 0xFFFF, 0, 16, 208, 40, 16},
    {"ComboBox", "", control::kTexSize, kCombo, 60, 206, 80, 100},
    {"Button", "High Quality", control::kHighQuality, kFirstRadio, 16, 230, 100, 16},
    {"Button", "Low Quality", control::kLowQuality, kRadio, 124, 230, 100, 16},
    {"Static", "Dithering", 0xFFFF, 0, 16, 254, 60, 16},
    {"ComboBox", "", control::kDither, kCombo, 80, 252, 120, 100},
#if MAX_SDK_GENERATION >= 4
    {"Button", "Match Bitmap as Close as Possible", control::kTexMatch, kCheckBox, 16, 278, 280, 16},
#endif
    {"Button", "Texel Lookup", 0xFFFF, kGroup, 8, 306, 146, 44},
    {"ComboBox", "", control::kTexLookup, kCombo, 16, 324, 120, 100},
    {"Button", "MipMap Lookup", 0xFFFF, kGroup, 162, 306, 146, 44},
    {"ComboBox", "", control::kMmLookup, kCombo, 170, 324, 120, 100},
    {"Button", "Redraw Scene On Window Expose", control::kSwapModel, kCheckBox, 16, 358, 280, 16},
    {"Static", kLogoName, control::kLogo, SS_BITMAP, 316, 8, kLogoSize, kLogoSize},
    {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 316, 330, 64, 20},
    {"Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 316, 354, 64, 20},
};

// ResourceLibraryTable gives the number of dialogs as a literal 1, so another entry here needs a
// change there too.
constexpr ResourceDialog kDialogs[] = {
    {kDialogTemplate, "Configure OpenGL", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 388, 382,
     kConfigureControls, static_cast<UINT>(std::size(kConfigureControls))},
};

}  // namespace

void DriverWindow::ShowConfigDialog(HWND parent) {
  // Without a parent window no dialog opens; the call then sends the current filters to the bound
  // texture.
  if (parent == nullptr) return ApplyTextureFilters();
  DialogBoxParamA(Plugin().module, MAKEINTRESOURCEA(kDialogTemplate), parent, ConfigureProcedure,
                  reinterpret_cast<LPARAM>(this));
}

}  // namespace zrv::max

// The library's resources, where the system's dialog functions look for them.
extern "C" __attribute__((visibility("default"))) const ResourceTable* ResourceLibraryTable() {
  // Both are static because the returned pointers must outlive the call; the table points at the
  // bitmap array, which is therefore built first.
  static const ResourceBitmap bitmaps[] = {zrv::max::LogoBitmap()};
  static const ResourceTable table = {zrv::max::kDialogs, 1, nullptr, 0, bitmaps, 1, nullptr, 0};
  return &table;
}
