// The extended visuals page in English.
#include <windows.h>

#include <commctrl.h>
#include <restable.h>

#include <iterator>

namespace {

// WS_GROUP on 1058 and 1061 separates the mode from the full-scene choice, so picking one leaves
// the other alone. Labels with id 0 cannot be told apart by id and so hold fixed text. Blank
// static 1064 spans 90 to 280, between the Samples label and the 2X text at 290. Here 1040 is the
// lower frame and 1055 the upper one.
constexpr ResourceControl kControls[] = {
    {WC_TABCONTROLA, "", 1055, 0, 8, 44, 344, 172},
    {WC_STATICA, "Anti-aliasing mode", 0, SS_LEFT, 20, 74, 140, 12},
    {WC_BUTTONA, "Quality", 1058, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 24, 90, 130, 14},
    {WC_BUTTONA, "Speed", 1059, BS_AUTORADIOBUTTON, 24, 106, 130, 14},
    {WC_STATICA, "Full-scene anti-aliasing", 0, SS_LEFT, 180, 74, 160, 12},
    {WC_BUTTONA, "Off", 1061, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 184, 90, 150, 14},
    {WC_BUTTONA, "Application's choice", 1062, BS_AUTORADIOBUTTON, 184, 106, 150, 14},
    {WC_BUTTONA, "On", 1063, BS_AUTORADIOBUTTON, 184, 122, 150, 14},
    {WC_STATICA, "Samples:", 0, SS_LEFT, 20, 144, 70, 12},
    {WC_STATICA, "", 1064, SS_LEFT, 90, 140, 190, 24},
    {WC_STATICA, "2X", 1065, SS_LEFT, 290, 144, 40, 12},
    {WC_STATICA, "", 1066, SS_LEFT, 20, 176, 320, 12, true},
    {WC_TABCONTROLA, "", 1040, 0, 8, 224, 344, 72},
    {WC_STATICA, "Visual enhancements", 0, SS_LEFT, 20, 232, 200, 12},
    {WC_BUTTONA, "Overlay planes for OpenGL on a 32-bit desktop", 1067, BS_AUTOCHECKBOX | WS_TABSTOP, 24, 250, 320, 14},
    {WC_BUTTONA, "Enhancement 2 (unused by OpenGL)", 1068, BS_AUTOCHECKBOX | WS_TABSTOP, 24, 268, 320, 14},
    {WC_BUTTONA, "Defaults", 1056, BS_PUSHBUTTON | WS_TABSTOP, 272, 302, 80, 22},
    {WC_STATICA, "", 1090, SS_LEFT, 10, 307, 256, 12},
};

constexpr ResourceDialog kDialogs[] = {
    {129, "Visuals", WS_CHILD, 360, 330, kControls, std::size(kControls)},
};

// String 11 has a printf-style %s for one text argument; the others are used as they stand.
constexpr ResourceString kStrings[] = {
    {8, "zrvevis.hlp"},
    {9, "OpenGL"},
    {10, "Direct3D"},
    {11, "Available up to %s"},
    {12, "Unusable settings found; Apply fixes them."},
};

constexpr WORD kIcons[] = {130, 131};

// Pointer and count go in pairs, in the order dialogs, strings, a list left empty here, and icons;
// swapping two pairs would mix up the ids.
constexpr ResourceTable kTable = {kDialogs, std::size(kDialogs), kStrings, std::size(kStrings), nullptr, 0,
                                  kIcons,   std::size(kIcons)};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ResourceTable* ResourceLibraryTable() { return &kTable; }
