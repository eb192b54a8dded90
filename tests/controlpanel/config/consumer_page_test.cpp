#include <gmock/gmock.h>

#include <prsht.h>
#include <wingdi_paint.h>
#include <wingdi_shapes.h>

#include <cstring>

#include "common/boards.h"
#include "platform/win32/controls/property_sheets.h"
#include "tests/controlpanel/pages/page_fixture.h"

namespace zrv::test {
namespace {

constexpr char kProfiles[] = R"(SOFTWARE\DENTROVA\QVL ZE\Profiles)";
constexpr char kConsumerKey[] = R"(System\CurrentControlSet\Services\ZRV2CONS\Device0)";

enum : int {
  kNew = 29,
  kEdit = 32,
  kOptionB = 1033,
  kDeviceOption = 1034,
  kOverlay = 1035,
  kOptionA = 1037,
  kOptionBCaption = 1041,
  kOptionACaption = 1042,
  kDeviceOptionCaption = 1043,
  kOverlayCaption = 1044,
};

// The configuration page of a consumer board in workstation mode, whose displays name the consumer miniport's keys.
class ConsumerPage : public PageTest {
 protected:
  void BootConsumerBoard() {
    Boot(false, true, [](sim::MachineConfig& config) {
      config.consumerService = "ZRV2CONS";
      // A board that is a workstation board unless its settings say otherwise.
      config.adapter.generation = sim::Generation::kG2;
      config.adapter.deviceId = device_id::kTessel6600;
    });
  }
  void Pump() const {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  // A click in the middle of a skinned control, as the mouse gives it.
  void ClickSkinned(int id) {
    const HWND control = GetDlgItem(page, id);
    RECT client{};
    GetClientRect(control, &client);
    const LPARAM middle = MAKELPARAM(client.right / 2, client.bottom / 2);
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    SendMessageA(control, WM_LBUTTONUP, 0, middle);
    Pump();
  }
  bool Ticked(int id) const { return SendMessageA(GetDlgItem(page, id), BM_GETSTATE, 0, 0) == 4; }
  std::optional<uint32_t> ConsumerDword(const std::string& name) const {
    const auto value = Value(name, kConsumerKey);
    if (!value || value->data.size() != 4) return std::nullopt;
    uint32_t bits = 0;
    std::memcpy(&bits, value->data.data(), 4);
    return bits;
  }
};

TEST_F(ConsumerPage, TheBoxesAreSkinnedWithTheirCaptionsBeside) {
  BootConsumerBoard();
  ASSERT_NE(Open("zrvpcfg"), nullptr);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, kOverlay)));
  for (const auto& [box, caption, enabled] :
       {std::tuple{kOptionB, kOptionBCaption, false}, std::tuple{kOptionA, kOptionACaption, false},
        std::tuple{kDeviceOption, kDeviceOptionCaption, true}, std::tuple{kOverlay, kOverlayCaption, true}}) {
    SCOPED_TRACE(box);
    EXPECT_EQ(Text(box), "");
    EXPECT_NE(Text(caption), "");
    EXPECT_EQ(Enabled(caption), enabled);
    RECT boxRect{}, captionRect{};
    GetWindowRect(GetDlgItem(page, box), &boxRect);
    GetWindowRect(GetDlgItem(page, caption), &captionRect);
    EXPECT_EQ(boxRect.right - boxRect.left, 22);
    EXPECT_EQ(captionRect.left - boxRect.left, 30);
    EXPECT_EQ(captionRect.top - boxRect.top, 4);
  }
  // The push buttons are shaped and take the skin's height.
  RECT button{};
  GetWindowRect(GetDlgItem(page, kNew), &button);
  EXPECT_EQ(button.bottom - button.top, 23);
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(GetWindowRgn(GetDlgItem(page, kNew), shape), ERROR);
  DeleteObject(shape);
}

// As on a workstation board: a user profile with option A off, Edit, tick both options through the skinned boxes,
// Apply; the consumer miniport's device key gets bit 12 alone.
TEST_F(ConsumerPage, TickingTheSkinnedOptionsStoresTheProfile) {
  BootConsumerBoard();
  const std::string studio = std::string(kProfiles) + "\\Studio";
  SetValue("Capabilities", sim::RegistryValue::Dword(0x2000), studio);
  SetValue("CapabilitiesEx", sim::RegistryValue::Dword(0), studio);
  SetValue("Deleteable", sim::RegistryValue::Dword(1), studio);
  SetValue("CurrentProfile", sim::RegistryValue::Text("Studio"), kConsumerKey);
  ASSERT_NE(Open("zrvpcfg"), nullptr);
  EXPECT_FALSE(Ticked(kOptionA));
  EXPECT_FALSE(Enabled(kOptionA));
  ClickSkinned(kEdit);
  ASSERT_TRUE(Enabled(kOptionA));
  EXPECT_TRUE(Enabled(kOptionACaption));
  ClickSkinned(kOptionA);
  ClickSkinned(kOptionB);
  EXPECT_TRUE(Ticked(kOptionA));
  EXPECT_TRUE(Ticked(kOptionB));
  Apply();
  EXPECT_EQ(ConsumerDword("Capabilities"), 0x1000u);
  EXPECT_EQ(Value("Capabilities", studio), sim::RegistryValue::Dword(0x1000));
  // The overlay option is the consumer board's own.
  ClickSkinned(kOverlay);
  EXPECT_TRUE(Ticked(kOverlay));
  EXPECT_TRUE(ApplyEnabled());
}

}  // namespace
}  // namespace zrv::test
