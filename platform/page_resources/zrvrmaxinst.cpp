// The plug-in installer's dialog and texts in English.
#include <windows.h>

#include <commctrl.h>
#include <restable.h>

#include <iterator>

namespace {

// The numbers after the style are left, top, width and height. OK is centred: (320 - 72) / 2 =
// 124. Statics 1003 and 1004 have no text of their own here.
constexpr ResourceControl kControls[] = {
    {WC_STATICA, "", 1003, SS_LEFT, 12, 10, 296, 36},
    {WC_BUTTONA, "Use the accelerated driver", 1000, BS_AUTORADIOBUTTON, 20, 52, 280, 14},
    {WC_BUTTONA, "Keep the current driver", 1001, BS_AUTORADIOBUTTON, 20, 70, 280, 14},
    {WC_BUTTONA, "Do not ask again", 1002, BS_AUTOCHECKBOX, 36, 88, 264, 14},
    {WC_STATICA, "", 1004, SS_LEFT, 12, 110, 296, 24},
    {WC_BUTTONA, "OK", IDOK, BS_DEFPUSHBUTTON, 124, 142, 72, 20},
};

constexpr ResourceDialog kDialogs[] = {
    {101, "", WS_POPUP | WS_CAPTION, 320, 172, kControls, std::size(kControls)},
};

// Strings 3 and 5 speak of the modelling host, 4 and 6 of the visualisation host. Each of the four
// has exactly one %s, which a rewording must keep.
constexpr ResourceString kStrings[] = {
    {3, "%s for the modelling host"},
    {4, "%s for the visualisation host"},
    {5, "The modelling host can draw through the %s driver. Switch it to that driver now?"},
    {6, "The visualisation host can draw through the %s driver. Switch it to that driver now?"},
    {11, "You can change the driver later in the host's display settings."},
};

constexpr ResourceTable kTable = {kDialogs, std::size(kDialogs), kStrings, std::size(kStrings), nullptr, 0, nullptr, 0};

}  // namespace

// C linkage keeps the name unmangled, so it can be looked up by that name.
extern "C" __attribute__((visibility("default"))) const ResourceTable* ResourceLibraryTable() { return &kTable; }
