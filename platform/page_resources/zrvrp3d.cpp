// The Direct3D page in English.
#include <windows.h>

#include <commctrl.h>
#include <restable.h>

#include <iterator>

namespace {

// An automatic radio button clears the others of its group, and WS_GROUP opens a group. It stands
// on 1045 and 1051, so the depth and dithering choices do not clear each other. Rows are 16 apart;
// a fourth depth choice would start at 204 and end at 218, past the box's bottom edge at 212.
constexpr ResourceControl kControls[] = {
    {WC_TABCONTROLA, "", 1040, 0, 8, 44, 344, 256},
    {WC_BUTTONA, "Wait for vertical sync", 1041, BS_AUTOCHECKBOX | WS_TABSTOP, 20, 72, 300, 14},
    {WC_BUTTONA, "Offer compressed texture formats", 1042, BS_AUTOCHECKBOX | WS_TABSTOP, 20, 88, 300, 14},
    {WC_BUTTONA, "Offer a W-buffer", 1043, BS_AUTOCHECKBOX | WS_TABSTOP, 20, 104, 300, 14},
    {WC_BUTTONA, "Pixel centres on whole coordinates", 1044, BS_AUTOCHECKBOX | WS_TABSTOP, 20, 120, 300, 14},
    {WC_BUTTONA, "Depth formats", 31, BS_GROUPBOX, 16, 140, 326, 72},
    {WC_BUTTONA, "16-bit only", 1045, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 28, 156, 280, 14},
    {WC_BUTTONA, "16-bit and 24-bit", 1046, BS_AUTORADIOBUTTON, 28, 172, 280, 14},
    {WC_BUTTONA, "Every format, with stencil", 1047, BS_AUTORADIOBUTTON, 28, 188, 280, 14},
    {WC_BUTTONA, "Alpha dithering", 1050, BS_GROUPBOX, 16, 218, 326, 72},
    {WC_BUTTONA, "Off", 1051, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 28, 234, 280, 14},
    {WC_BUTTONA, "Ordered", 1052, BS_AUTORADIOBUTTON, 28, 250, 280, 14},
    {WC_BUTTONA, "Error diffusion", 1053, BS_AUTORADIOBUTTON, 28, 266, 280, 14},
    {WC_BUTTONA, "Defaults", 1054, BS_PUSHBUTTON | WS_TABSTOP, 272, 304, 80, 22},
    {WC_STATICA, "", 1090, SS_LEFT, 10, 309, 256, 12},
};

constexpr ResourceDialog kDialogs[] = {
    {129, "Direct3D", WS_CHILD, 360, 330, kControls, std::size(kControls)},
};

// Strings are listed with explicit ids that have gaps, so an entry's place in the array says
// nothing about its id.
constexpr ResourceString kStrings[] = {
    {8, "zrvd3d.hlp"},
    {9, "Unusable settings found; defaults shown."},
};

constexpr WORD kIcons[] = {130, 131};

// The counts come from std::size, so a new entry in an array needs no change here. The null and 0
// pair is a list this page does not have.
constexpr ResourceTable kTable = {kDialogs, std::size(kDialogs), kStrings, std::size(kStrings), nullptr, 0,
                                  kIcons,   std::size(kIcons)};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ResourceTable* ResourceLibraryTable() { return &kTable; }
