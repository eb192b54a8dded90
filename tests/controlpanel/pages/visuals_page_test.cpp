/*
 * Drives the zrvpevis page on a simulated machine and checks it both on screen and in the
 * registry. A test boots, stores values, opens the page, then clicks or drags and leaves through
 * Apply or Ok. The values have to be stored before Open, because the first checks look at what the
 * page made of them. The OGL values live in the OpenGL subkey of the device key, the others in the
 * fixture's default key.
 */
#include <gmock/gmock.h>

#include <commctrl.h>

#include "platform/win32/controls/person.h"
#include "tests/controlpanel/pages/page_fixture.h"

namespace zrv::test {
namespace {

// Both tabs share these items: the same check box or slider shows the settings of whichever tab is
// in front.
enum : int {
  kTabs = 1055,
  kDefaults = 1056,
  kQuality = 1058,
  kSpeed = 1059,
  kLevelOff = 1061,
  kLevelMiddle = 1062,
  kLevelOn = 1063,
  kSlider = 1064,
  kSamples = 1065,
  kResolution = 1066,
  kEnhancement1 = 1067,
};

// Tells of stored values that the page could not use; its text is empty when there were none.
constexpr int kProblem = 1090;

class VisualsPage : public PageTest {
 protected:
  static std::string OpenGLKey() { return DeviceKey() + R"(\OpenGL)"; }
  int SliderPosition() const { return static_cast<int>(SendDlgItemMessageA(page, kSlider, TBM_GETPOS, 0, 0)); }
  // Empties the message queue after the change, so that anything posted by it is handled before
  // the next check.
  void ChooseTab(int index) {
    sim::ChooseTab(GetDlgItem(page, kTabs), index);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  // A missing value gives nullopt, so a comparison with 0 fails instead of passing by accident.
  std::optional<uint32_t> Dword(const std::string& name, const std::string& key) const {
    const auto value = Value(name, key);
    return value ? value->AsDword() : std::nullopt;
  }
  std::string TextValue(const std::string& name) const {
    const auto value = Value(name);
    return value ? value->AsText() : "(missing)";
  }
};

TEST_F(VisualsPage, ShowsTheStoredOpenGLAndOtherSettingsOnTheirTabs) {
  Boot();
  SetValue("OGLFullSceneAAScale", sim::RegistryValue::Dword(4), OpenGLKey());
  SetValue("OGLEnableFastFullSceneAA", sim::RegistryValue::Dword(1), OpenGLKey());
  SetValue("AntiAlias", sim::RegistryValue::Text("65"));
  SetValue("VisualEnhancements_Capabilities", sim::RegistryValue::Dword(1));
  ASSERT_NE(Open("zrvpevis"), nullptr);
  EXPECT_TRUE(Checked(kLevelOn));
  EXPECT_TRUE(Checked(kSpeed));
  // The position is the sample count less two: scale 4 is position 2, and dragging to position 3
  // in the next test stores 5.
  EXPECT_EQ(SliderPosition(), 2);
  EXPECT_EQ(Text(kSamples), "4X");
  EXPECT_TRUE(Checked(kEnhancement1));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, kLevelMiddle)));
  EXPECT_EQ(Text(kResolution), "Available up to 1280x1024");

  ChooseTab(1);
  // The text 65 shows as Speed with the middle level. As level 0 is rewritten from 0 to 64 when
  // made fast, 65 is 64 plus level 1.
  EXPECT_TRUE(Checked(kSpeed));
  EXPECT_TRUE(Checked(kLevelMiddle));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, kLevelMiddle)));
  EXPECT_FALSE(Enabled(kSlider));
  EXPECT_EQ(Text(kResolution), "");

  // Nothing was out of range, so there is nothing to apply.
  EXPECT_EQ(Text(kProblem), "");
  Ok();
  // An unmodified page writes nothing on Ok. A real apply would have stored the ratio as well, as
  // the next test shows with 384.
  EXPECT_FALSE(Value("AntiAliasRatio").has_value());
}

TEST_F(VisualsPage, NamesTheHighestResolutionOfTheChosenMode) {
  Boot();
  SetValue("OGLFullSceneAAScale", sim::RegistryValue::Dword(2), OpenGLKey());
  SetValue("OGLEnableFastFullSceneAA", sim::RegistryValue::Dword(1), OpenGLKey());
  ASSERT_NE(Open("zrvpevis"), nullptr);
  EXPECT_EQ(Text(kResolution), "Available up to 1600x1200");
  sim::DragTrackBar(GetDlgItem(page, kSlider), 3);
  EXPECT_EQ(Text(kSamples), "5X");
  EXPECT_EQ(Text(kResolution), "Available up to 1024x768");
  Click(kQuality);
  EXPECT_EQ(Text(kResolution), "Available up to 800x600");
  Apply();
  EXPECT_EQ(Dword("OGLFullSceneAAScale", OpenGLKey()), 5u);
  EXPECT_EQ(Dword("OGLEnableFastFullSceneAA", OpenGLKey()), 0u);
  // Apply writes the whole page, so settings that the test never touched are stored too, with
  // their defaults.
  EXPECT_EQ(TextValue("AntiAlias"), "65");
  EXPECT_EQ(TextValue("AntiAliasRatio"), "384");
  EXPECT_EQ(Dword("VisualEnhancements_Capabilities", DeviceKey()), 0u);
}

TEST_F(VisualsPage, StoredValuesOutOfRangeAreReplacedOnTheNextApply) {
  struct Case {
    const char* antiAlias;
    const char* ratio;
    uint32_t scale;
    std::string storedAntiAlias, storedRatio;
    bool told;  // Of a value that the page could not use.
  };
  const Case cases[] = {
      {"3", "512", 0, "65", "384", true},      // Not a level; then the ratio is reset for a level below 2.
      {"0", "384", 0, "64", "384", false},     // Level 0 is always fast.
      {"2", "600", 0, "2", "384", true},       // Not a ratio.
      {"66", "572", 7, "66", "572", true},     // Only the OpenGL scale is out of range.
      {nullptr, "627", 0, "65", "384", true},  // A number where a text belongs.
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.antiAlias ? each.antiAlias : "a number");
    Boot();
    SetValue("AntiAlias", each.antiAlias ? sim::RegistryValue::Text(each.antiAlias) : sim::RegistryValue::Dword(65));
    SetValue("AntiAliasRatio", sim::RegistryValue::Text(each.ratio));
    SetValue("OGLFullSceneAAScale", sim::RegistryValue::Dword(each.scale), OpenGLKey());
    ASSERT_NE(Open("zrvpevis"), nullptr);
    // Finding an unusable value does not enable Apply, yet Ok still writes the replacements.
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(Text(kProblem), each.told ? "Unusable settings found; Apply fixes them." : "");
    Ok();
    EXPECT_EQ(TextValue("AntiAlias"), each.storedAntiAlias);
    EXPECT_EQ(TextValue("AntiAliasRatio"), each.storedRatio);
    EXPECT_EQ(Dword("OGLFullSceneAAScale", OpenGLKey()), 0u);
    TearDown();
  }
}

TEST_F(VisualsPage, DefaultsMarkThePageOnlyWhenSomethingDiffered) {
  Boot();
  ASSERT_NE(Open("zrvpevis"), nullptr);
  Click(kDefaults);
  // The page already shows the defaults here, so choosing them changes nothing and Ok leaves the
  // registry without the value.
  EXPECT_FALSE(ApplyEnabled());
  Ok();
  EXPECT_FALSE(Value("AntiAlias").has_value());
  TearDown();

  Boot();
  SetValue("VisualEnhancements_Capabilities", sim::RegistryValue::Dword(3));
  ASSERT_NE(Open("zrvpevis"), nullptr);
  EXPECT_TRUE(Checked(kEnhancement1));
  Click(kDefaults);
  EXPECT_TRUE(ApplyEnabled());
  EXPECT_FALSE(Checked(kEnhancement1));
  Apply();
  EXPECT_EQ(TextValue("AntiAlias"), "65");
  EXPECT_EQ(Dword("VisualEnhancements_Capabilities", DeviceKey()), 0u);
}

TEST_F(VisualsPage, AFailedApplyStaysModifiedAndTheNextOneWrites) {
  Boot();
  ASSERT_NE(Open("zrvpevis"), nullptr);
  Click(kLevelOn);
  FailRegistryWrites();
  Apply();
  HealRegistryWrites();
  // The failed write left nothing behind. Ok writes only on a modified page, so the 2 found below
  // proves that the page kept its mark.
  EXPECT_FALSE(Value("OGLFullSceneAAScale", OpenGLKey()).has_value());
  Ok();
  EXPECT_EQ(Dword("OGLFullSceneAAScale", OpenGLKey()), 2u);
}

TEST_F(VisualsPage, WritesThroughTheRegistryServiceForAUserWhoMayNot) {
  Boot(true, /*administrator=*/false);
  SetValue("AntiAlias", sim::RegistryValue::Text("65"));
  ASSERT_NE(Open("zrvpevis"), nullptr);
  Click(kLevelOn);
  Apply();
  // Clicking the level without moving the slider stores 2, the scale of position 0.
  EXPECT_EQ(Dword("OGLFullSceneAAScale", OpenGLKey()), 2u);
  EXPECT_EQ(TextValue("AntiAlias"), "65");
}

}  // namespace
}  // namespace zrv::test
