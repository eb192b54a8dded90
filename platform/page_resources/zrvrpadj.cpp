// The screen adjustment and gamma pages in English.
#include <windows.h>

#include <commctrl.h>
#include <restable.h>

#include <iterator>

namespace {

// An owner-drawn button shows nothing until its parent paints it, which is why the step buttons
// have no text. BS_OWNERDRAW cannot be combined with other button styles.
constexpr DWORD kStep = BS_OWNERDRAW | WS_TABSTOP;
// Tops of the three colour rows, shared by swatch, slider, value and Reset button so that they
// stay in line. Rows are 24 apart and the sliders 20 high, which leaves 4 between them; the last
// ends at 258, just above the Darker and Lighter labels at 262.
constexpr short kRow[3] = {190, 214, 238};

// The gamma controls, the same on both pages. The labels, values and colour swatches are painted by the page; the
// sliders are made at the places of their placeholders.
#define ZRV_GAMMA_CONTROLS                                                                              \
  {WC_STATICA, "", 1043, SS_LEFT, 16, 168, 330, 128, true},                                             \
      {WC_STATICA, "Gamma correction", 1056, SS_LEFT, 20, 172, 200, 12, true},                          \
      {WC_STATICA, "", 1044, SS_LEFT, 20, kRow[0], 12, 18, true},                                       \
      {WC_STATICA, "", 1045, SS_LEFT, 20, kRow[1], 12, 18, true},                                       \
      {WC_STATICA, "", 1046, SS_LEFT, 20, kRow[2], 12, 18, true},                                       \
      {WC_STATICA, "", 1047, SS_LEFT, 38, kRow[0], 200, 20, true},                                      \
      {WC_STATICA, "", 1048, SS_LEFT, 38, kRow[1], 200, 20, true},                                      \
      {WC_STATICA, "", 1049, SS_LEFT, 38, kRow[2], 200, 20, true},                                      \
      {WC_STATICA, "", 1050, SS_LEFT, 244, kRow[0] + 4, 40, 12, true},                                  \
      {WC_STATICA, "", 1051, SS_LEFT, 244, kRow[1] + 4, 40, 12, true},                                  \
      {WC_STATICA, "", 1052, SS_LEFT, 244, kRow[2] + 4, 40, 12, true},                                  \
      {WC_BUTTONA, "Reset", 1053, BS_PUSHBUTTON | WS_TABSTOP, 288, kRow[0], 54, 20},                    \
      {WC_BUTTONA, "Reset", 1054, BS_PUSHBUTTON | WS_TABSTOP, 288, kRow[1], 54, 20},                    \
      {WC_BUTTONA, "Reset", 1055, BS_PUSHBUTTON | WS_TABSTOP, 288, kRow[2], 54, 20},                    \
      {WC_STATICA, "Darker", 1077, SS_LEFT, 38, 262, 60, 12, true},                                     \
      {WC_STATICA, "Lighter", 1078, SS_LEFT, 200, 262, 60, 12, true}, {                                 \
    WC_BUTTONA, "Move the three colours together", 1057, BS_AUTOCHECKBOX | WS_TABSTOP, 20, 280, 240, 14 \
  }

// The step buttons form two crosses, the Size cross being the Position cross moved 100 to the
// right: the top button is at 48 in one and 148 in the other. Buttons are 22 wide on a pitch of
// 24. The ids do not run alike in both: left and right are 1060 and 1061 for Position but 1066 and
// 1065 for Size, so code cannot derive one set from the other by adding a constant.
constexpr ResourceControl kAdjustControls[] = {
    {WC_TABCONTROLA, "", 1040, 0, 8, 44, 344, 280},
    {WC_STATICA, "", 1042, SS_LEFT, 20, 56, 320, 12},
    {WC_STATICA, "Position", 1069, SS_LEFT, 20, 76, 90, 12, true},
    {WC_STATICA, "", 1062, SS_LEFT, 16, 88, 96, 76, true},
    {WC_BUTTONA, "", 1058, kStep, 48, 90, 22, 22},
    {WC_BUTTONA, "", 1060, kStep, 24, 114, 22, 22},
    {WC_BUTTONA, "", 1061, kStep, 72, 114, 22, 22},
    {WC_BUTTONA, "", 1059, kStep, 48, 138, 22, 22},
    {WC_STATICA, "Size", 1070, SS_LEFT, 120, 76, 90, 12, true},
    {WC_STATICA, "", 1067, SS_LEFT, 116, 88, 96, 76, true},
    {WC_BUTTONA, "", 1063, kStep, 148, 90, 22, 22},
    {WC_BUTTONA, "", 1066, kStep, 124, 114, 22, 22},
    {WC_BUTTONA, "", 1065, kStep, 172, 114, 22, 22},
    {WC_BUTTONA, "", 1064, kStep, 148, 138, 22, 22},
    {WC_STATICA, "Synchronisation", 1075, SS_LEFT, 204, 76, 140, 12, true},
    {WC_STATICA, "", 1071, SS_LEFT, 200, 88, 148, 40, true},
    {WC_BUTTONA, "Usual horizontal sync", 1072, BS_AUTOCHECKBOX | WS_TABSTOP, 204, 92, 146, 14},
    {WC_BUTTONA, "Usual vertical sync", 1073, BS_AUTOCHECKBOX | WS_TABSTOP, 204, 110, 146, 14},
    {WC_STATICA, "Changes", 1076, SS_LEFT, 204, 128, 120, 12, true},
    {WC_BUTTONA, "Undo", 1074, BS_PUSHBUTTON | WS_TABSTOP, 214, 140, 62, 20},
    {WC_BUTTONA, "Defaults", 1068, BS_PUSHBUTTON | WS_TABSTOP, 282, 140, 62, 20},
    ZRV_GAMMA_CONTROLS,
};

// Frame 1040, Defaults 1068 and the gamma controls have the same ids as on the adjustment page, so
// one set of ids can serve both. Defaults moves to the foot of the page, where its right edge, 284
// + 58 = 342, meets that of the Reset buttons, 288 + 54.
constexpr ResourceControl kGammaControls[] = {
    {WC_TABCONTROLA, "", 1040, 0, 8, 44, 344, 280},
    ZRV_GAMMA_CONTROLS,
    {WC_BUTTONA, "Defaults", 1068, BS_PUSHBUTTON | WS_TABSTOP, 284, 278, 58, 20},
};

#undef ZRV_GAMMA_CONTROLS

// Each dialog must be paired with the size of its own control array, as the two differ in length.
constexpr ResourceDialog kDialogs[] = {
    {129, "Adjustment", WS_CHILD, 360, 330, kAdjustControls, std::size(kAdjustControls)},
    {130, "Gamma", WS_CHILD, 360, 330, kGammaControls, std::size(kGammaControls)},
};

// The %1 in string 11 marks where a value goes, unlike the %s of some other pages; a rewording has
// to keep the form used here.
constexpr ResourceString kStrings[] = {
    {1, "2000"},
    {8, "zrvadj.hlp"},
    {10, "This display cannot be adjusted"},
    {11, "Adjusting the display at %1"},
};

constexpr WORD kIcons[] = {131, 1321};

constexpr ResourceTable kTable = {kDialogs, std::size(kDialogs), kStrings, std::size(kStrings), nullptr, 0,
                                  kIcons,   std::size(kIcons)};

}  // namespace

// The table and the arrays it points to are static, so the pointer is good while the library stays
// loaded and the caller must not free it.
extern "C" __attribute__((visibility("default"))) const ResourceTable* ResourceLibraryTable() { return &kTable; }
