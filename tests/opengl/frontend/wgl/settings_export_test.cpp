// The settings that the package's tools read by name from the OpenGL driver's exports.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/kernel/video_port.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

using NumberSetting = int32_t (*)(const char*, int32_t);
using TextSetting = BOOL (*)(const char*, char*, uint32_t);

class SettingsExport : public WglTest {
 protected:
  // The numbers go in through the device values before Boot, while the text is written straight
  // into the device's registry key afterwards. The exports are then found by name, as a tool
  // without the driver's headers would find them.
  void SetUp() override {
    SetDeviceValue("OpenGL\\ToolNumber", 7);
    SetDeviceValue("OpenGL\\Private\\Shadowed", 3);
    SetDeviceValue("OpenGL\\Shadowed", 9);
    Boot();
    const std::string key = sim::View::KeyPathOf(0) + "\\OpenGL";
    machine().registry().Set(key, "ToolText", sim::RegistryValue::Text("blue"));
    const HMODULE library = LoadLibraryA("zrvogl");
    ASSERT_NE(library, nullptr);
    number = reinterpret_cast<NumberSetting>(GetProcAddress(library, "zrvQD"));
    text = reinterpret_cast<TextSetting>(GetProcAddress(library, "zrvQDS"));
    ASSERT_NE(number, nullptr);
    ASSERT_NE(text, nullptr);
  }

  NumberSetting number = nullptr;
  TextSetting text = nullptr;
};

// The lookup goes from the private key to the public one and then to the caller's default. The
// default of -1 differs from all stored values, so a missed lookup would show.
TEST_F(SettingsExport, ANumberIsTheStoredOneThePrivateOneOrTheDefault) {
  EXPECT_EQ(number("ToolNumber", -1), 7);
  EXPECT_EQ(number("Shadowed", -1), 3) << "a private value stands before the public one";
  EXPECT_EQ(number("Missing", 42), 42);
}

// With its terminator "blue" takes five bytes: eight are enough, four are not. A failure leaves an
// empty string, not a cut one, and a size of 0 has no room even for that.
TEST_F(SettingsExport, ATextIsAnsweredOnlyWhenItFits) {
  char buffer[8] = "xxxxxxx";
  EXPECT_TRUE(text("ToolText", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "blue");

  char small[4] = "xxx";
  EXPECT_FALSE(text("ToolText", small, sizeof small));
  EXPECT_STREQ(small, "");

  EXPECT_FALSE(text("Missing", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(text("ToolText", buffer, 0));
}

}  // namespace
}  // namespace zrv::test
