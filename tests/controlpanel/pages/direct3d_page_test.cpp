/*
 * Checks the Direct3D settings page from the outside: a test boots a simulated machine, puts
 * values into its registry, opens the page, works its controls by id and reads back what was
 * stored. Values go in between Boot and Open, since each Boot builds a new machine with its own
 * registry. Loops end each pass with TearDown, so that no panel outlives its machine.
 */
#include <gmock/gmock.h>

#include <wingdi_paint.h>

#include "platform/win32/controls/picture.h"
#include "platform/win32/user/help_requests.h"
#include "platform/win32/win32.h"
#include "tests/controlpanel/pages/page_fixture.h"

namespace zrv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;

// The kZ buttons stand for values of ZFormats: the tests expect "1" to check kZ16 and "15" kZAll,
// while kZ24 goes with the default, written as "7".
enum : int {
  kVSync = 1041,
  kExportCompressed = 1042,
  kExportWBuffer = 1043,
  kPixelCenter = 1044,
  kZ16 = 1045,
  kZ24 = 1046,
  kZAll = 1047,
  kDitherOff = 1051,
  kDitherOrdered = 1052,
  kDefaults = 1054,
};

constexpr char kHelpFile[] = R"(C:\WINNT\Help\zrvd3d.hlp)";

constexpr int kProblem = 1090;

class Direct3DPage : public PageTest {
 protected:
  // A missing value gives a text no setting uses, so it shows as a plain mismatch instead of a
  // read through an empty optional.
  std::string Stored(const std::string& name) const {
    const auto value = Value(name);
    return value ? value->AsText() : "(missing)";
  }
};

TEST_F(Direct3DPage, ShowsStoredValuesAndKeepsTheDefaultForAnythingElse) {
  struct Case {
    sim::RegistryValue vsync, zFormats, dither;
    bool vsyncChecked;
    int zChecked, ditherChecked;
    bool told;
  };
  // In the second row all three settings fall back to their defaults. In the third the good
  // ZFormats of "1" is still shown, so one bad value does not reset the others.
  const Case cases[] = {
      {sim::RegistryValue::Text("0"), sim::RegistryValue::Text("15"), sim::RegistryValue::Text("1"), false, kZAll,
       kDitherOrdered, false},
      {sim::RegistryValue::Text("2"), sim::RegistryValue::Text("8"), sim::RegistryValue::Text("3"), true, kZ24,
       kDitherOff, true},
      // A number stored as a number is no text of this page's.
      {sim::RegistryValue::Dword(0), sim::RegistryValue::Text("1"), sim::RegistryValue::Text("x"), true, kZ16,
       kDitherOff, true},
  };
  for (const Case& each : cases) {
    Boot();
    SetValue("VSync", each.vsync);
    SetValue("ZFormats", each.zFormats);
    SetValue("DitherAlpha", each.dither);
    ASSERT_NE(Open("zrvp3d"), nullptr);
    EXPECT_EQ(Checked(kVSync), each.vsyncChecked);
    EXPECT_TRUE(Checked(kExportCompressed));
    EXPECT_FALSE(Checked(kExportWBuffer));
    EXPECT_TRUE(Checked(each.zChecked));
    EXPECT_TRUE(Checked(each.ditherChecked));
    EXPECT_EQ(Text(kProblem), each.told ? "Unusable settings found; defaults shown." : "");
    Ok();
    EXPECT_EQ(Value("ExportWBuffer"), std::nullopt);  // Nothing changed, nothing written.
    TearDown();
  }
}

TEST_F(Direct3DPage, AChangeWritesEveryValueAsText) {
  // Without administrator rights Boot turns the registry service on; both passes must store the
  // same texts. The unusable ZFormats of "8" is replaced by "7" although its buttons were not
  // touched.
  for (const bool administrator : {true, false}) {
    Boot(false, administrator);
    SetValue("ZFormats", sim::RegistryValue::Text("8"));
    ASSERT_NE(Open("zrvp3d"), nullptr);
    Click(kExportWBuffer);
    Click(kDitherOrdered);
    EXPECT_TRUE(ApplyEnabled());
    Apply();
    EXPECT_EQ(Stored("VSync"), "1");
    EXPECT_EQ(Stored("ExportCompressedTex"), "1");
    EXPECT_EQ(Stored("ExportWBuffer"), "1");
    EXPECT_EQ(Stored("PixelCenter"), "0");
    EXPECT_EQ(Stored("ZFormats"), "7");
    EXPECT_EQ(Stored("DitherAlpha"), "1");
    TearDown();
  }
}

TEST_F(Direct3DPage, DefaultsMarkThePageOnlyWhenSomethingDiffered) {
  Boot();
  ASSERT_NE(Open("zrvp3d"), nullptr);
  Click(kDefaults);
  EXPECT_FALSE(ApplyEnabled());
  TearDown();

  Boot();
  SetValue("PixelCenter", sim::RegistryValue::Text("1"));
  ASSERT_NE(Open("zrvp3d"), nullptr);
  Click(kDefaults);
  EXPECT_FALSE(Checked(kPixelCenter));
  Apply();
  EXPECT_EQ(Stored("PixelCenter"), "0");
}

TEST_F(Direct3DPage, AFailedApplyStaysModified) {
  Boot();
  ASSERT_NE(Open("zrvp3d"), nullptr);
  Click(kVSync);
  FailRegistryWrites();
  Apply();
  // Writes must work again before OK. An unchanged page writes nothing on OK, so the "0" stored
  // below shows that the failed Apply left the change pending.
  HealRegistryWrites();
  EXPECT_EQ(Value("VSync"), std::nullopt);
  Ok();
  EXPECT_EQ(Stored("VSync"), "0");
}

TEST_F(Direct3DPage, HelpNamesTheContextOfTheControlAsked) {
  Boot();
  sim::Win32::Current().files().Replace(kHelpFile, "help");
  ASSERT_NE(Open("zrvp3d"), nullptr);
  RECT rect{};
  GetWindowRect(GetDlgItem(page, kExportWBuffer), &rect);
  const HWND item = GetDlgItem(page, kExportWBuffer);
  HELPINFO request{sizeof request, HELPINFO_WINDOW, kExportWBuffer, item, 0, {rect.left + 2, rect.top + 2}};
  SendMessageA(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&request));
  // The request still names the same control, but the point is now 400 pixels to its right. The
  // single element expected below means that this second request asked for no help.
  request.MousePos = {rect.right + 400, rect.top};
  SendMessageA(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&request));
  EXPECT_THAT(
      sim::Win32::Current().help().All(),
      ElementsAre(AllOf(Field(&sim::HelpRequest::file, kHelpFile), Field(&sim::HelpRequest::command, HELP_CONTEXTPOPUP),
                        Field(&sim::HelpRequest::data, 2u))));
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// The picture's grey tones take the button face's colour, and the partner's edition has its own banner.
TEST_F(Direct3DPage, TheBannerFillsThePageTintedWithTheButtonFace) {
  for (const bool partner : {false, true}) {
    Boot();
    if (partner) SetValue("HardwareInformation.AdapterString", WideBinary("Tessel Pelion 64"));
    ASSERT_NE(Open("zrvp3d"), nullptr);
    const sim::Image picture = sim::PictureOf(page);
    const COLORREF face = sim::SystemColor(COLOR_BTNFACE);
    // Grey 192 gives the face colour itself and darker greys a proportional shade: with a channel
    // of 212, grey 128 becomes 128 * 212 / 192 = 141.
    const auto tint = [](uint32_t grey, uint32_t channel) { return std::min<uint32_t>(grey * channel / 192, 255); };
    const auto tinted = [&](uint32_t grey) {
      // COLORREF keeps red in its lowest byte, while the picture's pixels have it in bits 16 to
      // 23.
      return tint(grey, GetRValue(face)) << 16 | tint(grey, GetGValue(face)) << 8 | tint(grey, GetBValue(face));
    };
    const uint32_t band = partner ? 0x0A463Cu : 0x0A2460u;
    EXPECT_EQ(picture.At(2, 2), band);
    // Below the band its rule, of a darker grey, and then the face's grey to the bottom.
    uint32_t below = 2;
    while (below < picture.height && picture.At(2, below) == band) ++below;
    // Stops here if the band fills the picture, as the next read would lie below its last row.
    ASSERT_LT(below, picture.height);
    EXPECT_EQ(picture.At(2, below), tinted(128));
    EXPECT_EQ(picture.At(2, picture.height - 5), tinted(192));
    TearDown();
  }
}

}  // namespace
}  // namespace zrv::test
