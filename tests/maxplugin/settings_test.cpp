/*
 * Checks how the driver reads its settings file, acts on the values through GL filters and
 * capability answers, and writes them back from its configuration dialog. The file has to be in
 * place before the second window opens, as that is when the driver reads it. Dialog tests queue a
 * script before they call ShowConfigDialog; the script finds the dialog as the active window,
 * works its controls by id and closes it with OK or Cancel.
 */
#include <gmock/gmock.h>
#include <windows.h>

#include <GL/gl.h>

#include <optional>
#include <set>
#include <string>

#include "platform/win32/controls/person.h"
#include "platform/win32/user/paint_objects.h"
#include "platform/win32/win32.h"
#include "tests/maxplugin/max_host.h"

namespace zrv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class Settings : public MaxHost {
 protected:
  // Boots with the settings file's section, opens two windows and leaves the second one's context current.
  void OpenWith(const std::string& settings) {
    // The file lives on the machine that this boots, so it cannot be written any earlier.
    Start();
    // With no settings the file is left missing, not written with an empty section.
    if (!settings.empty()) WriteFile(kSettingsFile, "[Settings]\r\n" + settings);
    OpenViewports(2);
  }
  static GLint Filter(GLenum which) {
    // Zero is none of GL's filter constants, so a query that fails cannot pass for a filter.
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, which, &filter);
    return filter;
  }
};

TEST_F(Settings, DefaultsWithoutAFile) {
  OpenWith("");
  HostGraphicsWindow& w = window(1);
  EXPECT_EQ(w.GetTextureSizeSetting(1), 512);
  EXPECT_EQ(w.GetTextureSizeSetting(0), 256);
  EXPECT_EQ(w.GetMatchSetting(1), 0);
  EXPECT_EQ(w.QueryCapability(11), 1);
  EXPECT_EQ(w.QueryCapability(4), 0);
  EXPECT_EQ(w.QueryCapability(14), w.GetMaxLights());
  EXPECT_GE(w.QueryCapability(15), 1);
  EXPECT_LE(w.QueryCapability(15), 6) << "never more units than stage records";
  EXPECT_EQ(w.GetState70(), w.QueryCapability(15));
  EXPECT_EQ(w.QueryCapability(16), 0);
  EXPECT_EQ(w.QueryCapability(-1), 0);
  // GL starts a texture with GL_NEAREST_MIPMAP_LINEAR, so this value shows that the driver set the
  // filter itself.
  EXPECT_EQ(Filter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
}

TEST_F(Settings, HitModeAnswersTheSwapCapabilities) {
  OpenWith("SwapModel=0\r\n");
  HostGraphicsWindow& w = window(1);
  w.SetHitMode(1);
  // The defaults test gets 0 here; with this file and hit mode on, 4 is the one of the three that
  // answers 1.
  EXPECT_EQ(w.QueryCapability(4), 1);
  EXPECT_EQ(w.QueryCapability(3), 0);
  EXPECT_EQ(w.QueryCapability(5), 0);
}

TEST_F(Settings, FileValuesAndFilters) {
  struct Case {
    const char* lookups;
    GLint minifying, magnifying;
  };
  // Magnifying follows TexLookup alone: 1 gives linear in both its rows, 0 and 7 give nearest.
  // Minifying needs both values in range: MMLookup=2 gives nearest beside TexLookup=7, and
  // TexLookup=1 gives nearest beside MMLookup=-1.
  const Case cases[] = {
      {"TexLookup=1\r\nMMLookup=2\r\n", GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},  // No mip-map filter magnifies.
      {"TexLookup=0\r\nMMLookup=1\r\n", GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
      {"TexLookup=7\r\nMMLookup=2\r\n", GL_NEAREST, GL_NEAREST},  // Out of the table: the default.
      {"TexLookup=1\r\nMMLookup=-1\r\n", GL_NEAREST, GL_LINEAR},
  };
  for (const Case& each : cases) {
    OpenWith(std::string("BkgSize=300\r\nWireStrips=0\r\n") + each.lookups);
    // The second window set its filters before it read the file; the third one starts with the file's.
    OpenViewports(1);
    HostGraphicsWindow& w = window(2);
    // The size is used as written; 300 is not rounded to a listed size until the dialog saves it.
    EXPECT_EQ(w.GetTextureSizeSetting(1), 300);
    EXPECT_EQ(w.QueryCapability(11), 0);
    EXPECT_EQ(Filter(GL_TEXTURE_MIN_FILTER), each.minifying) << each.lookups;
    EXPECT_EQ(Filter(GL_TEXTURE_MAG_FILTER), each.magnifying) << each.lookups;
    // A null parent sets the bound texture's filters again.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // No row expects GL_LINEAR for minifying, so the value set just before cannot satisfy the
    // check by itself.
    w.ShowConfigDialog(nullptr);
    EXPECT_EQ(Filter(GL_TEXTURE_MIN_FILTER), each.minifying) << each.lookups;
    // Each row needs a fresh boot, because the next OpenWith starts a machine and relies on its
    // second window to read the new file.
    ShutDown();
  }
}

TEST_F(Settings, QualityPresetSavedByOk) {
  OpenWith("BkgSize=300\r\nDestructiveFullSwap=1\r\nDestructiveWinSwap=0\r\n");
  HostGraphicsWindow& w = window(1);
  machine().win32().dialogs().Script([] {
    HWND dialog = GetActiveWindow();
    EXPECT_EQ(SendDlgItemMessageA(dialog, 1035, CB_GETCURSEL, 0, 0), 2) << "300 shows as 512";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1004))) << "Custom enables the choices";
    // This button picks the preset: it locks control 1004 and leaves 1005 open, and OK then saves
    // the preset's values.
    sim::ClickButton(GetDlgItem(dialog, 1026));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1004)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1005)));
    sim::ClickButton(GetDlgItem(dialog, IDOK));
  });
  w.ShowConfigDialog(parent());
  const std::string file = File(kSettingsFile);
  for (const char* line : {"Profile=0", "AALines=1", "Fog=1", "WireStrips=0", "BkgSize=512", "TexSize=256",
                           "TextureDepth=0", "TexLookup=1", "MMLookup=2", "TriStrips=1"}) {
    EXPECT_THAT(file, HasSubstr(line));
  }
  // Both keys were in the file at the start, so saving removes them and does not merely leave them
  // unwritten.
  EXPECT_THAT(file, Not(HasSubstr("Destructive")));
  // The open window takes the saved size at once, 300 becoming 512 without a new window.
  EXPECT_EQ(w.GetTextureSizeSetting(1), 512);
  EXPECT_EQ(w.QueryCapability(13), 1) << "as the driver's entry point was found";
}

TEST_F(Settings, TheDialogShowsItsLogo) {
  OpenWith("");
  std::optional<sim::Image> logo;
  machine().win32().dialogs().Script([&logo, this] {
    HWND dialog = GetActiveWindow();
    const auto bitmap = reinterpret_cast<HBITMAP>(SendDlgItemMessageA(dialog, 1036, STM_GETIMAGE, IMAGE_BITMAP, 0));
    // The pixels are taken while the dialog is open, since its bitmap need not outlive it. With no
    // bitmap the optional stays empty and the assertion below reports it.
    if (bitmap != nullptr) logo = machine().win32().paint().BitmapPixels(bitmap);
    sim::ClickButton(GetDlgItem(dialog, IDCANCEL));
  });
  window(1).ShowConfigDialog(parent());
  ASSERT_TRUE(logo.has_value()) << "the static shows the bitmap that its text names";
  EXPECT_EQ(logo->width, 64u);
  EXPECT_EQ(logo->height, 64u);
  // The set reduces the 64 by 64 pixels to their distinct colours, of which there must be at least
  // five.
  const std::set<uint32_t> colours(logo->pixels.begin(), logo->pixels.end());
  EXPECT_GT(colours.size(), 4u) << "a picture, not a plain field";
}

TEST_F(Settings, ValuesNoListShowsAreShownAndSavedAsTheyAct) {
  OpenWith("TexLookup=7\r\nMMLookup=-1\r\nDither=5\r\nTextureDepth=1\r\n");
  machine().win32().dialogs().Script([] {
    HWND dialog = GetActiveWindow();
    // Each list falls back to its first entry for a value it cannot show, and OK writes that
    // entry: TexLookup=7, MMLookup=-1 and Dither=5 are all saved as 0.
    for (int list : {1029, 1030, 1033}) EXPECT_EQ(SendDlgItemMessageA(dialog, list, CB_GETCURSEL, 0, 0), 0) << list;
    sim::ClickButton(GetDlgItem(dialog, IDOK));
  });
  window(1).ShowConfigDialog(parent());
  const std::string file = File(kSettingsFile);
  for (const char* line : {"TexLookup=0", "MMLookup=0", "Dither=0"}) EXPECT_THAT(file, HasSubstr(line));
  EXPECT_THAT(file, Not(HasSubstr("=-1")));
}

TEST_F(Settings, CancelChangesNothing) {
  OpenWith("Fog=0\r\n");
  machine().win32().dialogs().Script([] {
    HWND dialog = GetActiveWindow();
    sim::ClickButton(GetDlgItem(dialog, 1027));
    sim::ClickButton(GetDlgItem(dialog, IDCANCEL));
  });
  window(1).ShowConfigDialog(parent());
  // Comparing the whole file shows that the click on 1027 neither altered Fog nor added a key.
  EXPECT_EQ(File(kSettingsFile), "[Settings]\r\nFog=0\r\n");
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// Uses MaxHost directly because OpenWith would open both windows and so read the file before the
// first could be examined alone.
TEST_F(MaxHost, TheFileIsReadOnlyAtTheSecondWindowsStart) {
  Start();
  WriteFile(kSettingsFile, "[Settings]\r\nDither=0\r\nBkgSize=128\r\n");
  OpenViewports(1);
  // Stays -1 if the script never runs, and CB_GETCURSEL also gives -1 for no selection, so neither
  // case can match the expected 2.
  int seen = -1;
  machine().win32().dialogs().Script([&seen] {
    HWND dialog = GetActiveWindow();
    seen = static_cast<int>(SendDlgItemMessageA(dialog, 1033, CB_GETCURSEL, 0, 0));
    sim::ClickButton(GetDlgItem(dialog, IDCANCEL));
  });
  window(0).ShowConfigDialog(parent());
  EXPECT_EQ(seen, 2) << "the starting value, Floyd-Steinberg";
  EXPECT_EQ(window(0).GetTextureSizeSetting(1), 512);
  OpenViewports(1);
  // The first window now reports the size that the second one's start read, so the windows share
  // one set of settings.
  EXPECT_EQ(window(0).GetTextureSizeSetting(1), 128);
}

}  // namespace
}  // namespace zrv::test
