// The adapter information page in English.
#include <windows.h>

#include <commctrl.h>
#include <restable.h>

#include <iterator>

namespace {

// Labels run from 20 to 144 and values from 150 to 346, which leaves a gap of six and keeps both
// columns inside the tab control, whose right edge is at 352.
constexpr short kLabelX = 20, kValueX = 150, kLabelWidth = 124, kValueWidth = 196, kHeight = 12;

// Nine rows use this, from RowY(0) = 88 to RowY(8) = 88 + 144 = 232. The last ends at 244, clear
// of the heading at 252; a tenth would start at 250 and run into it. The rows below that heading
// keep the pitch of 18 but give their places as numbers.
constexpr short RowY(int row) { return static_cast<short>(88 + 18 * row); }

// Labels and values are drawn by the page over its banner; the controls only hold the texts and the places.
constexpr ResourceControl kControls[] = {
    {WC_TABCONTROLA, "", 1031, 0, 8, 44, 344, 280},
    // The logo's mask keeps the page's face around its rounded ends, so it lies on the face, not on the banner.
    {WC_STATICA, "", 1007, SS_LEFT, 246, 50, 96, 2, true},
    {WC_STATICA, "Graphics adapter", 1013, SS_LEFT, kLabelX, 70, 200, kHeight, true},
    {WC_STATICA, "Adapter:", 1010, SS_LEFT, kLabelX, RowY(0), kLabelWidth, kHeight, true},
    {WC_STATICA, "", 1019, SS_LEFT, kValueX, RowY(0), kValueWidth, kHeight, true},
    {WC_STATICA, "Chip type:", 1011, SS_LEFT, kLabelX, RowY(1), kLabelWidth, kHeight, true},
    {WC_STATICA, "", 1020, SS_LEFT, kValueX, RowY(1), kValueWidth, kHeight, true},
    {WC_STATICA, "Revision:", 1012, SS_LEFT, kLabelX, RowY(2), kLabelWidth, kHeight, true},
    {WC_STATICA, "", 1021, SS_LEFT, kValueX, RowY(2), kValueWidth, kHeight, true},
    {WC_STATICA, "Chip clock:", 1036, SS_LEFT, kLabelX, RowY(3), kLabelWidth, kHeight, true},
    {WC_STATICA, "", 1037, SS_LEFT, kValueX, RowY(3), kValueWidth, kHeight, true},
    {WC_STATICA, "DAC speed:", 1026, SS_LEFT, kLabelX, RowY(4), kLabelWidth, kHeight, true},
    {WC_STATICA, "", 1027, SS_LEFT, kValueX, RowY(4), kValueWidth, kHeight, true},
    {WC_STATICA, "Memory type:", 1028, SS_LEFT, kLabelX, RowY(5), kLabelWidth, kHeight, true},
    {WC_STATICA, "", 1029, SS_LEFT, kValueX, RowY(5), kValueWidth, kHeight, true},
    {WC_STATICA, "Memory size:", 1015, SS_LEFT, kLabelX, RowY(6), kLabelWidth, kHeight, true},
    {WC_STATICA, "", 1022, SS_LEFT, kValueX, RowY(6), kValueWidth, kHeight, true},
    {WC_STATICA, "Memory clock:", 1016, SS_LEFT, kLabelX, RowY(7), kLabelWidth, kHeight, true},
    {WC_STATICA, "", 1023, SS_LEFT, kValueX, RowY(7), kValueWidth, kHeight, true},
    {WC_STATICA, "Bus:", 1034, SS_LEFT, kLabelX, RowY(8), kLabelWidth, kHeight, true},
    {WC_STATICA, "", 1035, SS_LEFT, kValueX, RowY(8), kValueWidth, kHeight, true},
    {WC_STATICA, "Software", 1014, SS_LEFT, kLabelX, 252, 200, kHeight, true},
    {WC_STATICA, "Video BIOS:", 1017, SS_LEFT, kLabelX, 270, kLabelWidth, kHeight, true},
    {WC_STATICA, "", 1024, SS_LEFT, kValueX, 270, kValueWidth, kHeight, true},
    {WC_STATICA, "Driver version:", 1018, SS_LEFT, kLabelX, 288, kLabelWidth, kHeight, true},
    {WC_STATICA, "", 1025, SS_LEFT, kValueX, 288, kValueWidth, kHeight, true},
    {WC_STATICA, "", 1090, SS_LEFT, kLabelX, 306, 330, kHeight, true},
};

// WS_CHILD because the page lies inside a parent window. The height of 330 leaves room below the
// tab control, which ends at 324.
constexpr ResourceDialog kDialogs[] = {
    {129, "Adapter", WS_CHILD, 360, 330, kControls, std::size(kControls)},
};

constexpr ResourceString kStrings[] = {
    {2, "not available"},
    {3, "Some registry values have the wrong type or size and are not shown."},
    {1171, "(3D acceleration on)"},
};

constexpr WORD kIcons[] = {130, 131};

// Each count comes from its array through std::size, so a new entry needs no second edit. The null
// pointer with zero stands where a library with pictures gives its bitmaps.
constexpr ResourceTable kTable = {kDialogs, std::size(kDialogs), kStrings, std::size(kStrings), nullptr, 0,
                                  kIcons,   std::size(kIcons)};

}  // namespace

// C linkage keeps the exported name unmangled, so the table can be found by that plain name. The
// caller gets the address of static data: it must not free it, and the address holds only while
// the library is loaded.
extern "C" __attribute__((visibility("default"))) const ResourceTable* ResourceLibraryTable() { return &kTable; }
