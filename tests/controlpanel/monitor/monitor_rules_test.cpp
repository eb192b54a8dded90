// The monitor page's rules on their own: the EDID checks and texts, the identifier match, the INF database, the
// spanned-desktop classes, the refresh choice and the gamma ramp.
#include <gmock/gmock.h>

#include <commctrl.h>

#include "controlpanel/monitor/inf_database.h"
#include "controlpanel/monitor/mode_state.h"
#include "controlpanel/monitor/monitor_keys.h"
#include "controlpanel/monitor/monitor_page.h"
#include "platform/adapter/edid.h"
#include "platform/win32/win32.h"
#include "tests/controlpanel/pages/page_fixture.h"

namespace zrv::test {
namespace {

using page::MonitorEdid;
using page::MonitorInfDatabase;
using page::MonitorModeEntry;
using page::MonitorModeState;
using page::MonitorSelection;
using testing::ElementsAre;

// Tests build their inputs in memory, either raw EDID blocks or INF text placed in the simulated
// machine's files, and compare what the page's rules return. An EDID becomes a record here without
// being checked; Validate then accepts or refuses it and sets secondLayout, so the tests run it
// before they read the identifier or name. INF tests open a database, load its manufacturers and
// only then list, show or search them. The last test joins both halves by looking up an EDID's
// identifier among the loaded models.
MonitorEdid EdidOf(std::vector<uint8_t> bytes) {
  MonitorEdid edid;
  std::copy(bytes.begin(), bytes.end(), edid.data.begin());
  edid.length = static_cast<uint32_t>(bytes.size());
  return edid;
}

// A block with its header, the identifier bytes 04 43 34 12 and the given descriptors at 54 and 72.
std::vector<uint8_t> Block(std::string_view first = {}, std::string_view second = {}) {
  std::vector<uint8_t> block = sim::CrtEdid();
  block.resize(128);
  // Clears all four 18-byte descriptors, 54 to 125, so the sample's own texts cannot leak into a
  // name.
  for (size_t at = 54; at < 126; ++at) block[at] = 0;
  // The first two bytes pack three five-bit letters, A being 1: 0x0443 is 00001 00010 00011, or
  // ABC. The other two are the product number, low byte first, giving 1234.
  const uint8_t id[] = {0x04, 0x43, 0x34, 0x12};
  std::copy(std::begin(id), std::end(id), block.begin() + 8);
  for (const auto& [start, name] : {std::pair{54, first}, std::pair{72, second}}) {
    if (name.empty()) continue;
    // 0xFC tags the descriptor as a monitor name. Its text starts at offset 5 and has 13 bytes; a
    // longer name would run into the next descriptor.
    block[start + 3] = 0xFC;
    std::copy(name.begin(), name.end(), block.begin() + start + 5);
  }
  // Has to come last, because the checksum covers the bytes written above.
  sim::SetEdidChecksum(block);
  return block;
}

TEST(MonitorEdidRules, ValidatesByChecksumHeaderAndTheHeaderlessLayout) {
  MonitorEdid whole = EdidOf(Block());
  EXPECT_TRUE(whole.Validate());
  EXPECT_FALSE(whole.secondLayout);
  EXPECT_EQ(whole.PnpId(), "ABC1234");

  std::vector<uint8_t> changed = Block();
  // One flipped bit moves the sum by 1, and the checksum is deliberately left as it was.
  changed[20] ^= 1;
  EXPECT_FALSE(EdidOf(changed).Validate());

  // The reply may claim more bytes than the record holds.
  MonitorEdid overlong = whole;
  // One more than the 256 bytes that the second layout fills completely.
  overlong.length = 257;
  EXPECT_FALSE(overlong.Validate());

  // 256 bytes without the header: blanks at 56-63 make it the second layout, with the identifier at 1-4.
  std::vector<uint8_t> second(256, 0);
  const uint8_t id[] = {0x04, 0x43, 0x34, 0x12};
  std::copy(std::begin(id), std::end(id), second.begin() + 1);
  // The tab must come back as a space and the newline must end the name. The 19 characters take
  // bytes 8 to 26, well clear of the blanks at 56.
  const std::string name = "WIDE\tSCREEN\nIGNORED";
  std::copy(name.begin(), name.end(), second.begin() + 8);
  std::fill(second.begin() + 56, second.begin() + 64, ' ');
  unsigned sum = 0;
  for (size_t at = 0; at < 255; ++at) sum += second[at];
  // Brings the sum of all 256 bytes to a multiple of 256. If the others already add up to one, the
  // cast turns 256 into 0.
  second[255] = static_cast<uint8_t>(256 - sum % 256);
  MonitorEdid headerless = EdidOf(second);
  ASSERT_TRUE(headerless.Validate());
  EXPECT_TRUE(headerless.secondLayout);
  EXPECT_EQ(headerless.PnpId(), "ABC1234");
  EXPECT_EQ(headerless.MonitorName(), "WIDE SCREEN");

  second[60] = 'x';
  // 'x' is 88 above a blank, so taking 88 off the last byte keeps the sum valid. The refusal can
  // then only come from the broken run of blanks.
  second[255] = static_cast<uint8_t>(second[255] - ('x' - ' '));
  EXPECT_FALSE(EdidOf(second).Validate());
}

TEST(MonitorEdidRules, JoinsTheNameDescriptorsUpToTheirNewline) {
  MonitorEdid edid = EdidOf(Block("MONITOR A", "LONG NAME\n  "));
  ASSERT_TRUE(edid.Validate());
  // The parts are joined with no space between them, and neither the zero padding after the first
  // nor the blanks after the newline survive.
  EXPECT_EQ(edid.MonitorName(), "MONITOR ALONG NAME");
}

TEST(MonitorEdidRules, HardwareIdentifiersMatchByTheirLastPartWithoutCase) {
  EXPECT_TRUE(page::SameHardwareId(R"(Monitor\ABC1234)", "abc1234"));
  EXPECT_TRUE(page::SameHardwareId(R"(a\b\*PNP09FF)", "*pnp09ff"));
  // A mere prefix is not a match; the last part has to agree in full.
  EXPECT_FALSE(page::SameHardwareId(R"(Monitor\ABC1234)", "ABC123"));
}

TEST(MonitorModeRules, ClassifiesSpannedDesktops) {
  EXPECT_EQ(page::ClassifyDesktop(2048, 768), page::DesktopSpan::kSideBySide);
  EXPECT_EQ(page::ClassifyDesktop(3840, 1000), page::DesktopSpan::kSideBySide);
  EXPECT_EQ(page::ClassifyDesktop(1280, 2048), page::DesktopSpan::kStacked);
  EXPECT_EQ(page::ClassifyDesktop(1280, 1024), page::DesktopSpan::kNone);
}

TEST(MonitorModeRules, BestRefreshStepsDownToAModeBothDisplaysShow) {
  MonitorModeState state;
  // 1600x1200 is missing from the second list, so the choice falls to 1280x1024. The rates common
  // to both there are 60 and 75; 85 is on the first display only.
  state.modeList[0] = {{1600, 1200, 60}, {1600, 1200, 85}, {1280, 1024, 60}, {1280, 1024, 75}, {1280, 1024, 85}};
  state.modeList[1] = {{1280, 1024, 60}, {1280, 1024, 75}};
  for (const auto& [highest, rate] : {std::pair{true, 75u}, std::pair{false, 60u}}) {
    // Set again on each pass because BestRefresh writes the lower size back into the mode it is
    // given.
    state.selectedMode.dmPelsWidth = 1600;
    state.selectedMode.dmPelsHeight = 1200;
    EXPECT_EQ(state.BestRefresh(state.selectedMode, highest), rate);
    EXPECT_EQ(state.selectedMode.dmPelsWidth, 1280u);
    EXPECT_EQ(state.secondSelected.height, 1024u);
  }
}

TEST(MonitorModeRules, GammaRampIsTheIdentityAtOneAndRoundsHalfUp) {
  const auto identity = page::PageMonBuildGammaRamp(1.0f);
  for (size_t i = 0; i < identity.size(); ++i) ASSERT_THAT(identity[i], ElementsAre(i, i, i, 0)) << i;
  const auto bright = page::PageMonBuildGammaRamp(2.0f);
  // 255 x sqrt(64 / 255) = 127.75.
  EXPECT_THAT(bright[64], ElementsAre(128, 128, 128, 0));
}

class MonitorInfRules : public PageTest {
 protected:
  void SetUp() override { Boot(); }
  void AddFile(const std::string& name, const std::string& text) { machine().win32().files().Replace(name, text); }
  // Supplies the Monitor class that Open insists on, so each test writes only the sections it is
  // about.
  static std::string Inf(const std::string& body) {
    return "[Version]\nSignature=\"$CHICAGO$\"\nClass=Monitor\n\n" + body;
  }
};

TEST_F(MonitorInfRules, OpensTheOemCopiesAndSharesTheRootsOfOneManufacturer) {
  AddFile(R"(C:\WINNT\INF\TEST.INF)",
          Inf("[Manufacturer]\nAcme=AcmeModels\n[AcmeModels]\n\"Acme 1\"=A1, Monitor\\ACM0001\n"));
  // With no hardware identifier after the section name, the model's hardwareId is expected to be
  // the section name itself.
  AddFile(R"(C:\WINNT\INF\TEST.0)", Inf("[Manufacturer]\nAcme=Acme0\n[Acme0]\n\"Acme 2\"=Install-Section\n"));
  AddFile(R"(C:\WINNT\INF\TEST.1)", Inf("[Manufacturer]\n%B%=Bee\n[Bee]\n%Bee1%=B1,BEE0001\n"
                                        "[Strings]\nB=\"Bee Screens\"\nBee1=\"Bee One\"\n"));
  // Lies beyond the last copy index of 1 passed to Open; reading it would add a fourth model
  // below.
  AddFile(R"(C:\WINNT\INF\TEST.2)", Inf("[Manufacturer]\nNever=Never\n[Never]\nNot read=N\n"));
  MonitorInfDatabase database;
  ASSERT_TRUE(database.Open(R"(C:\WINNT\INF\TEST.INF)", 1));
  ASSERT_TRUE(database.LoadManufacturers());
  std::vector<std::string> seen;
  for (auto& manufacturer : database.Manufacturers()) {
    for (auto& model : manufacturer.models)
      seen.push_back(manufacturer.name + "/" + model.description + "/" + model.hardwareId);
  }
  EXPECT_THAT(seen, ElementsAre(R"(Acme/Acme 1/Monitor\ACM0001)", "Acme/Acme 2/Install-Section",
                                "Bee Screens/Bee One/BEE0001"));

  const HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(database.FillTree(tree));
  // Two manufacturers' lines named Acme share one root: two roots in all, three models.
  EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 5);
  auto& manufacturers = database.Manufacturers();
  // The two Acme records stay separate in the list and share only their tree item.
  EXPECT_EQ(manufacturers.front().treeItem, std::next(manufacturers.begin())->treeItem);
  DestroyWindow(tree);
}

TEST_F(MonitorInfRules, RefusesFilesOfAnotherClassAndMissingCopiesAreSkipped) {
  // Written without Inf() so that the class differs while the signature stays acceptable.
  AddFile(R"(A:\PRINTER.INF)", "[Version]\nSignature=\"$CHICAGO$\"\nClass=Printer\n[Manufacturer]\nP=P\n");
  MonitorInfDatabase database;
  EXPECT_FALSE(database.Open(R"(A:\PRINTER.INF)", -1));
  EXPECT_FALSE(database.AppendInf(R"(A:\PRINTER.INF)"));
  // The standard file with copies that do not exist.
  ASSERT_TRUE(database.Open(R"(C:\WINNT\INF\MONITOR.INF)", 3));
  EXPECT_TRUE(database.LoadManufacturers());
}

TEST_F(MonitorInfRules, IdentifiesTheModelOrTheGenericMonitorUnderTheEdidsName) {
  MonitorInfDatabase database;
  ASSERT_TRUE(database.Open(R"(C:\WINNT\INF\MONITOR.INF)", -1));
  database.LoadManufacturers();
  MonitorSelection found;
  MonitorEdid known = EdidOf(Block());
  ASSERT_TRUE(known.Validate());
  ASSERT_TRUE(page::PageMonIdentify(known, database, found));
  EXPECT_EQ(found.driverDesc, "ABC 1234 Colour Monitor");
  EXPECT_EQ(found.infSection, "ABC1234.Install");

  std::vector<uint8_t> other = Block("STRANGER");
  // Changes the product number to 5634, which matches no model, so the generic entry is chosen and
  // takes the EDID's name as its description.
  other[11] = 0x56;
  sim::SetEdidChecksum(other);
  MonitorEdid named = EdidOf(other);
  ASSERT_TRUE(named.Validate());
  ASSERT_TRUE(page::PageMonIdentify(named, database, found));
  EXPECT_EQ(found.vendorId, "*PNP09FF");
  EXPECT_EQ(found.driverDesc, "STRANGER");

  MonitorEdid nameless = EdidOf([&] {
    std::vector<uint8_t> block = other;
    // Removes the name but keeps the unmatched identifier, leaving the generic entry with its
    // fallback text. As found is reused, a leftover STRANGER would also show up here.
    for (size_t at = 54; at < 126; ++at) block[at] = 0;
    sim::SetEdidChecksum(block);
    return block;
  }());
  ASSERT_TRUE(nameless.Validate());
  ASSERT_TRUE(page::PageMonIdentify(nameless, database, found));
  EXPECT_EQ(found.driverDesc, "DDC Monitor");
}

}  // namespace
}  // namespace zrv::test
