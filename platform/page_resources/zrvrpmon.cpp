// The monitor page in English, with its detection, confirmation and high-resolution dialogs.
#include <windows.h>

#include <commctrl.h>
#include <restable.h>

#include <array>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

// The tree's two pictures, 16 x 16 in four bits a pixel on white, which the page makes transparent. Each row is
// written top first, one letter a pixel: '.' white, 'k' black, 'g' grey, 'd' dark grey, 'b' blue, 'r' red, 'y' yellow.
constexpr std::array<std::string_view, 16> kFactory = {
    "................", "................", "..rr............", "..rr............",
    "..rr............", "..rr...k...k....", "..rr..kk..kk....", ".kkkkkkkkkkkkkk.",
    ".kggggggggggggk.", ".kgyygyygyygygk.", ".kgyygyygyygygk.", ".kggggggggggggk.",
    ".kgyygggdddggygk", ".kgyygggdddggggk", ".kkkkkkkkkkkkkkk", "................"};
constexpr std::array<std::string_view, 16> kScreen = {
    "................", ".kkkkkkkkkkkkkk.", ".kggggggggggggk.", ".kgbbbbbbbbbbgk.",
    ".kgbbbbbbbbbbgk.", ".kgbbbbbbbbbbgk.", ".kgbbbbbbbbbbgk.", ".kgbbbbbbbbbbgk.",
    ".kgbbbbbbbbbbgk.", ".kggggggggggggk.", ".kkkkkkkkkkkkkk.", "......kddk......",
    "......kddk......", "...kkkkkkkkkk...", "...kddddddddk...", "...kkkkkkkkkk..."};

// The header is followed directly by the colour table, as in a BITMAPINFO, which declares room for
// one colour only. That layout is what allows the address of info to be passed as a BITMAPINFO
// pointer.
struct TreePicture {
  struct Info {
    BITMAPINFOHEADER header;
    // Four bits a pixel can name 16 colours, and the header's zero count of used colours means a
    // full table, so all 16 entries must be present even though the art uses seven.
    std::array<RGBQUAD, 16> colours;
  } info;
  std::vector<uint8_t> rows;
};

// Turns the letter art into a packed bitmap: a letter's position in kLetters becomes its colour
// index, and two indices share a byte. The art must be 16 rows of 16 letters, since the loops read
// exactly that many.
TreePicture MakeTreePicture(const std::array<std::string_view, 16>& art) {
  constexpr size_t kRowBytes = 8;  // 16 pixels of four bits.
  // The order here must match the order of the colours below. For example 'b' is at position 4,
  // and entry 4 of the table is the blue one.
  constexpr std::string_view kLetters = ".kgdbry";
  TreePicture picture{};
  // The positive height of 16 declares the rows as stored bottom row first. The image size is 8 *
  // 16 = 128 bytes.
  picture.info.header = {sizeof(BITMAPINFOHEADER), 16, 16, 1, 4, BI_RGB, DWORD(kRowBytes * 16), 0, 0, 0, 0};
  // An RGBQUAD lists blue, green, red, so {0, 208, 240} is a yellow with red 240 and green 208.
  // The nine entries not given are zero, hence black.
  picture.info.colours = {RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 0, 0},   RGBQUAD{192, 192, 192, 0},
                          RGBQUAD{96, 96, 96, 0},    RGBQUAD{176, 0, 0, 0}, RGBQUAD{0, 0, 192, 0},
                          RGBQUAD{0, 208, 240, 0}};
  picture.rows.assign(kRowBytes * 16, 0);
  for (size_t y = 0; y < 16; ++y) {
    for (size_t x = 0; x < 16; ++x) {
      // Each letter must occur in kLetters. For another letter find gives npos, which the cast
      // turns into 255, and at an odd x that would also overwrite the pixel to its left.
      const auto index = static_cast<uint8_t>(kLetters.find(art[y][x]));
      // The art is written top first and the bitmap is stored bottom first, so the row is flipped:
      // y = 0 starts at byte 120 and y = 15 at byte 0.
      uint8_t& byte = picture.rows[kRowBytes * (15 - y) + x / 2];
      // The left pixel of a pair belongs in the high half of the byte, and the mask keeps the
      // other half. In kFactory, row 2 has 'r' (index 5) at x = 2 and x = 3: byte 8 * 13 + 1 = 105
      // becomes 0x50 and then 0x55.
      byte = static_cast<uint8_t>(x % 2 == 0 ? (byte & 0x0F) | index << 4 : (byte & 0xF0) | index);
    }
  }
  return picture;
}

// Some controls share a place: trees 1002 and 1004 have the same rectangle, and frames 1045 and
// 1058 the same corner. The 17 mode rows pair ids 1028 + n and 1011 + n at height 86 + 11 * n, for
// n from 0 to 16. The short frame ends at 210 and encloses the first 11 rows; the tall one ends at
// 274 and encloses all of them. The second display's label and list, at 214 and 228, lie over the
// lower rows, so moving one set means checking the other.
constexpr ResourceControl kPage[] = {
    {WC_TABCONTROLA, "", 1009, 0, 8, 6, 344, 22},
    {WC_STATICA, "Monitor:", 1046, SS_LEFT, 16, 34, 80, 12, true},
    {WC_STATICA, "", 1000, SS_LEFT, 96, 34, 250, 12, true},
    {WC_STATICA, "How the monitor is chosen", 1047, SS_LEFT, 16, 52, 200, 12, true},
    {WC_BUTTONA, "Limits off", 1054, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 20, 68, 200, 14},
    {WC_BUTTONA, "Chosen from the list", 1051, BS_AUTORADIOBUTTON, 20, 84, 200, 14},
    {WC_BUTTONA, "Detected automatically", 1003, BS_AUTORADIOBUTTON, 20, 100, 200, 14},
    {WC_TREEVIEWA, "", 1002, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_TABSTOP, 20, 120,
     200, 118},
    {WC_TREEVIEWA, "", 1004, TVS_SHOWSELALWAYS, 20, 120, 200, 118, true},
    {WC_BUTTONA, "Detect now", 1005, BS_PUSHBUTTON | WS_TABSTOP, 20, 244, 84, 20},
    {WC_BUTTONA, "Standard list", 1006, BS_PUSHBUTTON | WS_TABSTOP, 20, 268, 100, 20, true},
    {WC_BUTTONA, "Have Disk...", 1008, BS_PUSHBUTTON | WS_TABSTOP, 124, 244, 96, 20},
    {WC_STATICA, "Allowed modes", 1048, SS_LEFT, 232, 52, 120, 12, true},
    {WC_STATICA, "Mode", 1049, SS_LEFT, 236, 72, 60, 11, true},
    {WC_STATICA, "Refresh", 1050, SS_LEFT, 300, 72, 50, 11, true},
    {WC_BUTTONA, "", 1045, BS_GROUPBOX, 228, 64, 126, 146},
    {WC_BUTTONA, "", 1058, BS_GROUPBOX, 228, 64, 126, 210, true},
    {WC_STATICA, "", 1028, SS_LEFT, 236, 86, 60, 11, true},
    {WC_STATICA, "", 1011, SS_LEFT, 300, 86, 44, 11, true},
    {WC_STATICA, "", 1029, SS_LEFT, 236, 97, 60, 11, true},
    {WC_STATICA, "", 1012, SS_LEFT, 300, 97, 44, 11, true},
    {WC_STATICA, "", 1030, SS_LEFT, 236, 108, 60, 11, true},
    {WC_STATICA, "", 1013, SS_LEFT, 300, 108, 44, 11, true},
    {WC_STATICA, "", 1031, SS_LEFT, 236, 119, 60, 11, true},
    {WC_STATICA, "", 1014, SS_LEFT, 300, 119, 44, 11, true},
    {WC_STATICA, "", 1032, SS_LEFT, 236, 130, 60, 11, true},
    {WC_STATICA, "", 1015, SS_LEFT, 300, 130, 44, 11, true},
    {WC_STATICA, "", 1033, SS_LEFT, 236, 141, 60, 11, true},
    {WC_STATICA, "", 1016, SS_LEFT, 300, 141, 44, 11, true},
    {WC_STATICA, "", 1034, SS_LEFT, 236, 152, 60, 11, true},
    {WC_STATICA, "", 1017, SS_LEFT, 300, 152, 44, 11, true},
    {WC_STATICA, "", 1035, SS_LEFT, 236, 163, 60, 11, true},
    {WC_STATICA, "", 1018, SS_LEFT, 300, 163, 44, 11, true},
    {WC_STATICA, "", 1036, SS_LEFT, 236, 174, 60, 11, true},
    {WC_STATICA, "", 1019, SS_LEFT, 300, 174, 44, 11, true},
    {WC_STATICA, "", 1037, SS_LEFT, 236, 185, 60, 11, true},
    {WC_STATICA, "", 1020, SS_LEFT, 300, 185, 44, 11, true},
    {WC_STATICA, "", 1038, SS_LEFT, 236, 196, 60, 11, true},
    {WC_STATICA, "", 1021, SS_LEFT, 300, 196, 44, 11, true},
    {WC_STATICA, "", 1039, SS_LEFT, 236, 207, 60, 11, true},
    {WC_STATICA, "", 1022, SS_LEFT, 300, 207, 44, 11, true},
    {WC_STATICA, "", 1040, SS_LEFT, 236, 218, 60, 11, true},
    {WC_STATICA, "", 1023, SS_LEFT, 300, 218, 44, 11, true},
    {WC_STATICA, "", 1041, SS_LEFT, 236, 229, 60, 11, true},
    {WC_STATICA, "", 1024, SS_LEFT, 300, 229, 44, 11, true},
    {WC_STATICA, "", 1042, SS_LEFT, 236, 240, 60, 11, true},
    {WC_STATICA, "", 1025, SS_LEFT, 300, 240, 44, 11, true},
    {WC_STATICA, "", 1043, SS_LEFT, 236, 251, 60, 11, true},
    {WC_STATICA, "", 1026, SS_LEFT, 300, 251, 44, 11, true},
    {WC_STATICA, "", 1044, SS_LEFT, 236, 262, 60, 11, true},
    {WC_STATICA, "", 1027, SS_LEFT, 300, 262, 44, 11, true},
    {WC_STATICA, "Second display:", 1055, SS_LEFT, 228, 214, 124, 12, true},
    {WC_COMBOBOXA, "", 1056, CBS_DROPDOWNLIST | WS_TABSTOP, 228, 228, 124, 100, true},
    {WC_BUTTONA, "Display gamma", 62, BS_GROUPBOX, 8, 292, 344, 44},
    {WC_STATICA, "", 49, SS_LEFT, 16, 308, 220, 22},
    {WC_STATICA, "", 63, SS_LEFT, 244, 312, 40, 12, true},
    {WC_BUTTONA, "Reset", 1057, BS_PUSHBUTTON | WS_TABSTOP, 290, 308, 54, 20},
    {WC_STATICA, "", 1052, SS_LEFT, 0, 0, 0, 0, true},
    {WC_STATICA, "", 1053, SS_LEFT, 0, 0, 0, 0, true},
    {WC_STATICA, "", 1090, SS_LEFT, 10, 340, 340, 12},
};

// Yes is the default button, so Enter keeps the new setting. The 15 seconds are only words in this
// text; the code that times the answer has to use the same figure.
constexpr ResourceControl kKeep[] = {
    {WC_STATICA,
     "The display has changed. Do you want to keep this setting? Without an answer the former setting "
     "returns in 15 seconds.",
     0, SS_LEFT, 10, 8, 280, 44},
    {WC_BUTTONA, "Yes", IDYES, BS_DEFPUSHBUTTON | WS_TABSTOP, 80, 58, 60, 20},
    {WC_BUTTONA, "No", IDNO, BS_PUSHBUTTON | WS_TABSTOP, 160, 58, 60, 20},
};

// There is no button to press here, so the code that opens this dialog also has to close it.
constexpr ResourceControl kDetect[] = {
    {WC_STATICA, "Looking for new monitors...", 0, SS_LEFT, 10, 10, 240, 12},
    {WC_STATICA, "", 1000, SS_LEFT, 10, 28, 240, 12},
};

// WS_GROUP on the first radio button starts the group that the second joins, so choosing one
// clears the other. The check box can follow them without a group of its own, because it is not a
// radio button and is left alone.
constexpr ResourceControl kHighRes[] = {
    {WC_STATICA, "A high-resolution monitor is connected to both outputs of the adapter.", 0, SS_LEFT, 10, 10, 280, 24},
    {WC_BUTTONA, "Switch both outputs to 1920 x 2400, side by side", 1059, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,
     14, 40, 270, 14},
    {WC_BUTTONA, "Keep the present settings", 1060, BS_AUTORADIOBUTTON, 14, 56, 270, 14},
    {WC_BUTTONA, "Do not ask again", 1061, BS_AUTOCHECKBOX | WS_TABSTOP, 30, 74, 250, 14},
    {WC_BUTTONA, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 150, 98, 64, 20},
    {WC_BUTTONA, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 220, 98, 64, 20},
};

// The page is a child window, while the other three are popups with a caption of their own. The
// page's height of 356 takes in its last line, which ends at 340 + 12 = 352.
constexpr ResourceDialog kDialogs[] = {
    {129, "Monitor", WS_CHILD, 360, 356, kPage, std::size(kPage)},
    {161, "Monitor settings", WS_POPUP | WS_CAPTION, 300, 88, kKeep, std::size(kKeep)},
    {162, "Monitor detection", WS_POPUP | WS_CAPTION, 260, 50, kDetect, std::size(kDetect)},
    {138, "High-resolution monitor", WS_POPUP | WS_CAPTION, 300, 126, kHighRes, std::size(kHighRes)},
};

// Texts are told apart by number, not by place or wording: 4 and 10 carry the same word, and 13 is
// not used. Entry 15 is a file name rather than a sentence to show.
constexpr ResourceString kStrings[] = {
    {3, "Loading the monitor list..."},
    {4, "Monitor"},
    {5, "The display mode must change to suit the new monitor settings. Change it now?"},
    {6, "Have Disk"},
    {7, "No monitor information file was found in that place."},
    {8, "Monitor detection"},
    {9, "No monitor could be detected on this display."},
    {10, "Monitor"},
    {11, "The monitor settings cannot be written. You may not have the rights to change them."},
    {12, "New monitor found"},
    {14, "No monitor chosen"},
    {15, "zrvpmon.hlp"},
    {16, "With the monitor limits off, the display may be driven beyond what the monitor can show."},
    {17, "Monitor limits"},
    {18, "With the monitor limits off, the second display may be driven beyond what its monitor can show."},
    {19, "First display"},
    {20, "Second display"},
};

constexpr WORD kIcons[] = {130, 131};

}  // namespace

// The pictures are drawn on the first call and kept in static storage, so later calls return the
// same table without drawing again. The caller must not free it.
extern "C" __attribute__((visibility("default"))) const ResourceTable* ResourceLibraryTable() {
  // This must come before the bitmaps, which store addresses inside it. The array is const, so the
  // row vectors never grow or move and those addresses stay good. The order matters too: entry 0,
  // the screen, is given number 133 and entry 1, the factory, number 134.
  static const std::array<TreePicture, 2> pictures = {MakeTreePicture(kScreen), MakeTreePicture(kFactory)};
  static const std::array<ResourceBitmap, 2> bitmaps = {
      ResourceBitmap{133, reinterpret_cast<const BITMAPINFO*>(&pictures[0].info), pictures[0].rows.data()},
      ResourceBitmap{134, reinterpret_cast<const BITMAPINFO*>(&pictures[1].info), pictures[1].rows.data()}};
  // This table is made at run time, unlike the arrays it points to, because the rows of the
  // pictures live in vectors.
  static const ResourceTable table = {kDialogs,       std::size(kDialogs), kStrings, std::size(kStrings),
                                      bitmaps.data(), bitmaps.size(),      kIcons,   std::size(kIcons)};
  return &table;
}
