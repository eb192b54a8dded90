// The OpenGL configuration page in English.
#include <windows.h>

#include <commctrl.h>
#include <restable.h>

#include <iterator>

namespace {

// The list has no LBS_SORT, so profiles appear in the order they are added. Group box 33 has an
// empty caption here and encloses only 1037 and 1033: it ends at 182 + 62 = 244, and 1034 starts
// at 256.
constexpr ResourceControl kControls[] = {
    {WC_TABCONTROLA, "", 1040, 0, 8, 44, 344, 280},
    {WC_BUTTONA, "OpenGL profiles", 31, BS_GROUPBOX, 16, 56, 328, 118},
    {WC_LISTBOXA, "", 27, WS_BORDER | WS_VSCROLL | WS_TABSTOP, 26, 74, 210, 90},
    {WC_BUTTONA, "New...", 29, BS_PUSHBUTTON | WS_TABSTOP, 246, 74, 88, 22},
    {WC_BUTTONA, "Delete", 30, BS_PUSHBUTTON | WS_TABSTOP, 246, 102, 88, 22},
    {WC_BUTTONA, "Edit", 32, BS_PUSHBUTTON | WS_TABSTOP, 246, 130, 88, 22},
    {WC_BUTTONA, "", 33, BS_GROUPBOX, 16, 182, 328, 62},
    {WC_BUTTONA, "Option A (unused by this driver)", 1037, BS_AUTOCHECKBOX | WS_TABSTOP, 26, 200, 300, 14},
    {WC_BUTTONA, "Turn fast swap off", 1033, BS_AUTOCHECKBOX | WS_TABSTOP, 26, 220, 300, 14},
    {WC_BUTTONA, "Wait for the vertical retrace at swaps", 1034, BS_AUTOCHECKBOX | WS_TABSTOP, 26, 256, 300, 14},
    {WC_BUTTONA, "Forced overlay (unused by this driver)", 1035, BS_AUTOCHECKBOX | WS_TABSTOP, 26, 276, 300, 14},
};

// IDOK and IDCANCEL are the ids a dialog manager sends for Enter and Escape. The right edges of
// the name field and Cancel agree, at 10 + 220 = 154 + 76 = 230.
constexpr ResourceControl kNewProfileControls[] = {
    {WC_STATICA, "Name of the new profile:", 0, SS_LEFT, 10, 12, 220, 12},
    {WC_EDITA, "", 34, WS_BORDER | WS_TABSTOP, 10, 28, 220, 18},
    {WC_BUTTONA, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 70, 56, 76, 22},
    {WC_BUTTONA, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 154, 56, 76, 22},
};

// The page is a child window to be placed in a parent, whereas the new-profile dialog is a popup
// with a caption of its own.
constexpr ResourceDialog kDialogs[] = {
    {129, "OpenGL", WS_CHILD, 360, 330, kControls, std::size(kControls)},
    {101, "New profile", WS_POPUP | WS_CAPTION, 240, 88, kNewProfileControls, std::size(kNewProfileControls)},
};

// Strings 2 and 4 each take one value at %1.
constexpr ResourceString kStrings[] = {
    {1, "3000"},
    {2, "Options of %1"},
    {3, "Delete profile"},
    {4, "Delete the profile %1?"},
    {5, "New profile"},
    {6, "A profile of this name exists already."},
    {7, "Standard"},
    {8, "zrvogl.hlp"},
    {9, "A profile name cannot contain a backslash."},
};

constexpr WORD kIcons[] = {130, 131, 132};

constexpr ResourceTable kTable = {kDialogs, std::size(kDialogs), kStrings, std::size(kStrings), nullptr, 0,
                                  kIcons,   std::size(kIcons)};

}  // namespace

// The other page files define the same C name, so each has to be linked into a library of its own.
extern "C" __attribute__((visibility("default"))) const ResourceTable* ResourceLibraryTable() { return &kTable; }
