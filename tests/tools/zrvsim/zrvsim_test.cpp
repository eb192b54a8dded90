#include <gmock/gmock.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "platform/adapter/edid.h"
#include "platform/adapter/image.h"
#include "platform/machine/module.h"
#include "tests/support/bitmap_file.h"

namespace zrv::test {
namespace {

using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;

struct Outcome {
  int status;
  std::string output;
};

std::string ProgramsFolder() { return sim::Module::Locate("triangle").parent_path(); }

// Runs in the folder that holds the programs, unless it is given another.
Outcome Zrvsim(const std::string& arguments, const std::string& folder = ProgramsFolder()) {
  const std::string command = "cd '" + folder + "' && '" + ProgramsFolder() + "/zrvsim' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  for (int c; (c = std::fgetc(pipe)) != EOF;) output += static_cast<char>(c);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class Tool : public testing::Test {
 protected:
  ~Tool() override { std::filesystem::remove(file); }

  sim::Image ReadScreenshot() const { return ReadScreenshot(file); }
  static sim::Image ReadScreenshot(const std::string& path) {
    png_image png = {.version = PNG_IMAGE_VERSION};
    if (!png_image_begin_read_from_file(&png, path.c_str())) return {};
    png.format = PNG_FORMAT_BGRA;
    sim::Image image = {png.width, png.height, std::vector<uint32_t>(png.width * png.height)};
    png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr);
    for (uint32_t& pixel : image.pixels) pixel &= 0xFFFFFF;
    return image;
  }

  const std::string file = testing::TempDir() + "zrvsim_test_" + std::to_string(getpid());
};

TEST_F(Tool, SaysInOneLineWhatIsWrong) {
  const struct {
    const char* arguments;
    int status;
    const char* words;
  } kCases[] = {
      {"", 2, "subcommand"},
      {"modes --board g5", 2, "g5"},
      {"modes --edid /dev/null", 2, "EDID"},
      {"run absent.so", 2, "absent.so"},
      {"run triangle.so --mode 1024x768", 2, "WIDTHxHEIGHTxBITS@HZ"},
      {"run triangle.so --set Name=yes", 2, "NAME=VALUE"},
      {"run triangle.so --frames 0", 2, "--frames"},
      {"run triangle.so --answer IDMAYBE", 2, "--answer"},
      {"run triangle.so --mode 123x456x32@60", 1, "123x456x32@60"},
      {"run zrvdisp.so", 1, "WinMain"},
      {"run leaking_program.so", 1, "123 bytes"},
      {"run triangle.so --screenshot /absent/picture.png", 1, "/absent/picture.png"},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.arguments);
    const Outcome outcome = Zrvsim(each.arguments);
    EXPECT_EQ(outcome.status, each.status);
    EXPECT_THAT(outcome.output, AllOf(MatchesRegex("zrvsim: [^\n]*\n"), HasSubstr(each.words)));
  }
}

// A malformed file is a bad argument. A good one gives the monitor every block; when its base block counts more or
// fewer extensions, the blocks that are there are taken, with a word on standard error.
TEST_F(Tool, TakesEveryBlockOfAnEdidFileOrRefusesIt) {
  std::vector<uint8_t> extended = sim::PanelEdid();
  extended[126] = 2;
  sim::SetEdidChecksum(extended);
  std::vector<uint8_t> extension(128);
  extension[0] = 0x02;
  sim::SetEdidChecksum(extension);
  for (int i = 0; i < 2; ++i) extended.insert(extended.end(), extension.begin(), extension.end());

  const struct {
    const char* what;
    std::vector<uint8_t> edid;
    int status;
    const char* words;
  } kCases[] = {
      {"three blocks", extended, 0, nullptr},
      {"two of three blocks",
       {extended.begin(), extended.begin() + 256},
       0,
       "counts 2 extension blocks and the file holds 1; the monitor gives the 2 blocks of the file, and its missing "
       "extensions cannot be read\n"},
      {"half a block more", {extended.begin(), extended.begin() + 320}, 2, "128-byte blocks"},
      {"a block too many",
       [&] {
         std::vector<uint8_t> longer = extended;
         longer.insert(longer.end(), extension.begin(), extension.end());
         return longer;
       }(),
       0, "counts 2 extension blocks and the file holds 3; the monitor gives the 4 blocks of the file\n"},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.what);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(each.edid.data()), std::ssize(each.edid));
    const Outcome outcome = Zrvsim("modes --shown --edid " + file);
    EXPECT_EQ(outcome.status, each.status) << outcome.output;
    if (each.words == nullptr) {
      EXPECT_THAT(outcome.output, Not(HasSubstr("zrvsim:")));
    } else {
      EXPECT_THAT(outcome.output, AllOf(MatchesRegex("zrvsim: [^\n]*\n(.|\n)*"), HasSubstr(each.words)));
    }
    // The monitor that the driver meets is the same panel, its extensions read or not.
    if (each.status == 0) {
      EXPECT_THAT(outcome.output, HasSubstr("\n1280x1024x32@60\n"));
    }
  }
}

TEST_F(Tool, ListsTheModesOfEveryBoard) {
  for (const std::string board : {"g1", "g2", "g3", "g4"}) {
    const Outcome outcome = Zrvsim("modes --board " + board);
    EXPECT_EQ(outcome.status, 0) << board;
    EXPECT_THAT(outcome.output, AllOf(MatchesRegex("([0-9]+x[0-9]+x[0-9]+@[0-9]+\n)+"), HasSubstr("1024x768x32@60\n")));
  }
}

TEST_F(Tool, RunsTheHookLoaderOnASpannedDesktopAndSaysWhereTheWindowsWent) {
  const Outcome spanned = Zrvsim("hook --set Windows=1 --set Reports=2 --set FullScreen=1");
  EXPECT_EQ(spanned.status, 0) << spanned.output;
  EXPECT_THAT(spanned.output,
              AllOf(HasSubstr("{1000, 50, 1400, 300} is placed at {880, 50, 1280, 300}"),
                    HasSubstr("{1000, 100, 1600, 400} is placed at {1620, 362, 2220, 662}"),
                    HasSubstr("(1500, 10) fills {1280, 0, 2560, 1024}"), HasSubstr("0 hooks are left")));

  const Outcome single = Zrvsim("hook --mode 1024x768x32@60 --set Windows=1");
  EXPECT_EQ(single.status, 0) << single.output;
  EXPECT_THAT(single.output, HasSubstr("{1000, 50, 1400, 300} is placed at {1000, 50, 1400, 300}"));

  // Two screens one above the other: the cursor's height picks the screen that a maximised window fills.
  for (const auto& [y, fills] : {std::pair{10, "{0, 0, 1280, 1024}"}, std::pair{1500, "{0, 1024, 1280, 2048}"}}) {
    const Outcome stacked =
        Zrvsim("hook --mode 1280x2048x32@60 --set FullScreen=1 --cursor-x 600 --cursor-y " + std::to_string(y));
    EXPECT_EQ(stacked.status, 0) << stacked.output;
    EXPECT_THAT(stacked.output, HasSubstr("(600, " + std::to_string(y) + ") fills " + fills));
  }
}

// What the hook would never read, and a desktop that no board can have, are refused before the machine starts.
TEST_F(Tool, RefusesHookSettingsItDoesNotKnowAndImpossibleDesktops) {
  for (const char* arguments :
       {"hook --set Window=1", "hook --set fullscreen=1", "hook --mode 0x1024x32@60", "hook --mode 2560x1024x7@60",
        "hook --mode 9000x1024x32@60", "hook --mode 2560x1024x32@0"}) {
    SCOPED_TRACE(arguments);
    const Outcome outcome = Zrvsim(arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_THAT(outcome.output, MatchesRegex("zrvsim: --(set|mode): [^\n]*\n"));
  }
}

// The list is the board's either way; what the monitor cannot show is lowered when the mode is set, and said.
TEST_F(Tool, AMonitorIsDrivenWithinItsLimitsAndADigitalOneAsAFlatPanel) {
  std::vector<uint8_t> analogue = sim::PanelEdid();
  constexpr size_t kVideoInput = 20;
  analogue[kVideoInput] = sim::CrtEdid()[kVideoInput];
  sim::SetEdidChecksum(analogue);
  // A version 2 structure that tells no more than that the monitor's interface is a digital one.
  std::vector<uint8_t> digitalVersion2(256);
  digitalVersion2[0] = 0x20;
  digitalVersion2[79] = 0x10;
  sim::SetEdidChecksum(digitalVersion2);
  const struct {
    const char* monitor;
    std::vector<uint8_t> edid;
    uint32_t width, height;
  } kCases[] = {
      // Its limits of 140 MHz and 76 Hz hold on either connector.
      {"analogue", analogue, 1280, 1024},
      {"digital", sim::PanelEdid(), 1280, 1024},
      // With no limits of its own, a flat panel is held to what one link carries.
      {"digital, version 2", digitalVersion2, 1600, 1200},
  };
  const std::string screenshot = file + ".png";
  const std::string boardsModes = Zrvsim("modes").output;
  ASSERT_THAT(boardsModes, AllOf(HasSubstr("1600x1200x32@85\n"), HasSubstr("1920x1200x32@60\n")));
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.monitor);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(each.edid.data()), std::ssize(each.edid));
    EXPECT_EQ(Zrvsim("modes --edid " + file).output, boardsModes);
    const std::string shown = Zrvsim("modes --shown --edid " + file).output;
    const std::string size = std::to_string(each.width) + "x" + std::to_string(each.height);
    EXPECT_THAT(shown, AllOf(HasSubstr("\n" + size + "x32@60\n"), Not(HasSubstr("1920x1200x32@60\n"))));

    const Outcome outcome =
        Zrvsim("run triangle.so --edid " + file + " --mode 1920x1200x32@60 --screenshot " + screenshot);
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_THAT(outcome.output, HasSubstr("it shows the top-left " + size + " of the 1920x1200 desktop\n"));
    const sim::Image screen = ReadScreenshot(screenshot);
    EXPECT_EQ(screen.width, each.width);
    EXPECT_EQ(screen.height, each.height);
  }
  std::filesystem::remove(screenshot);
}

// Without an EDID of its own the board's monitor is a CRT that reaches 2048x1536 and 160 Hz.
TEST_F(Tool, ListsTheModesThatTheMonitorIsSentAsTheyAre) {
  const Outcome shown = Zrvsim("modes --shown");
  ASSERT_EQ(shown.status, 0) << shown.output;
  EXPECT_THAT(shown.output,
              AllOf(HasSubstr("\n2048x1536x32@60\n"), HasSubstr("\n1024x768x32@150\n"), Not(HasSubstr("@200\n"))));
  EXPECT_THAT(Zrvsim("modes").output, HasSubstr("\n1024x768x32@200\n"));
}

TEST_F(Tool, DrawsTheModellingHostsViewportsAlikeInTheNewerBuilds) {
  const Outcome newest = Zrvsim("max --board g3 --screenshot " + file);
  ASSERT_EQ(newest.status, 0) << newest.output;
  EXPECT_THAT(newest.output, HasSubstr("zrvmaxgl5 drew the four viewports"));
  const sim::Image five = ReadScreenshot();
  const std::string other = file + "_4";
  const Outcome older = Zrvsim("max --board g3 --build zrvmaxgl4 --screenshot " + other);
  ASSERT_EQ(older.status, 0) << older.output;
  const sim::Image four = ReadScreenshot(other);
  std::filesystem::remove(other);
  EXPECT_EQ(five.pixels, four.pixels);
  // Each viewport shows more than its background: the mesh, the wireframe, the markers, the polygons.
  for (uint32_t top : {0u, 240u}) {
    for (uint32_t left : {0u, 320u}) {
      const uint32_t background = five.At(left + 300, top + 230);
      size_t drawn = 0;
      for (uint32_t y = top; y < top + 240; ++y) {
        for (uint32_t x = left; x < left + 320; ++x) drawn += five.At(x, y) != background;
      }
      EXPECT_GT(drawn, 100u) << "viewport at " << left << ", " << top;
    }
  }
}

TEST_F(Tool, PicturesThePanelsPageAfterItsScript) {
  const std::string script = file + "_script";
  std::ofstream(script) << "page zrvp3d\nclick 1043   # the W-buffer\nclick 1052\napply\n";
  const Outcome outcome = Zrvsim("panel --page direct3d --script " + script + " --screenshot " + file);
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const sim::Image picture = ReadScreenshot();
  EXPECT_GT(picture.width, 300u);
  EXPECT_GT(picture.height, 250u);
  EXPECT_EQ(picture.At(2, 2), 0x0A246Au);  // The title bar.

  std::ofstream(script) << "jump 12\n";
  const Outcome refused = Zrvsim("panel --script " + script);
  EXPECT_EQ(refused.status, 2) << refused.output;
  EXPECT_THAT(refused.output, HasSubstr(":1: not 'click N'"));
  const Outcome missing = Zrvsim("panel --page Nonesuch");
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.output,
              HasSubstr("no page Nonesuch; the panel has: zrvp3d zrvpadj zrvpcfg zrvpevis zrvpinf zrvpmon"));
  std::filesystem::remove(script);
}

// A script acts as a person: after OK the picture is of what the panel showed last; a click on a skinned button
// lands on its face; a dialog that a timer opens is answered by the next line; and every mistake is told.
TEST_F(Tool, APanelScriptActsAsAPersonWould) {
  const std::string script = file + "_script";
  std::ofstream(script) << "click 1043\nok\n";
  const Outcome ok = Zrvsim("panel --page zrvp3d --script " + script + " --screenshot " + file);
  ASSERT_EQ(ok.status, 0) << ok.output;
  EXPECT_EQ(ReadScreenshot().At(2, 2), 0x0A246Au);

  // New on a consumer board's skinned page opens the dialog for the name, which then stands in for the sheet.
  std::ofstream(script) << "click 29\n";
  const Outcome skinned = Zrvsim("panel --consumer --page zrvpcfg --script " + script + " --screenshot " + file);
  ASSERT_EQ(skinned.status, 0) << skinned.output;
  const sim::Image named = ReadScreenshot();
  EXPECT_LT(named.width, 300u);
  EXPECT_LT(named.height, 150u);

  // The mode that Apply sets asks to be kept, after a moment; No answers it, and the sheet is shown again.
  const std::string keep = std::string(ZRV_DOCS_FOLDER) + "/panel_scripts/keep.txt";
  const Outcome asked = Zrvsim("panel --page zrvpmon --script " + keep + " --screenshot " + file);
  ASSERT_EQ(asked.status, 0) << asked.output;
  EXPECT_EQ(ReadScreenshot().width, 300u);
  std::ofstream(script) << "click 1003\napply\nclick 7\n";
  const Outcome answered = Zrvsim("panel --page zrvpmon --script " + script + " --screenshot " + file);
  ASSERT_EQ(answered.status, 0) << answered.output;
  EXPECT_GT(ReadScreenshot().width, 350u);

  // Delete is greyed while the default profile is selected.
  std::ofstream(script) << "click 30\nclick 4444\nset 29 yes\nclick 5555\n";
  const Outcome wrong = Zrvsim("panel --page zrvpcfg --script " + script);
  EXPECT_EQ(wrong.status, 1);
  EXPECT_THAT(wrong.output, AllOf(HasSubstr("line 1: control 30 is disabled"), HasSubstr("line 2: no control 4444"),
                                  HasSubstr("line 4: no control 5555")));
  std::filesystem::remove(script);
}

// The visuals page's first switch gives the driver's overlay formats, as a program started after Apply finds.
TEST_F(Tool, RunsAProgramOnTheMachineThatThePanelLeft) {
  const std::string script = file + "_script";
  for (const auto& [lines, overlays] : {std::pair{"", 0}, std::pair{"click 1067\napply\n", 2}}) {
    std::ofstream(script) << lines;
    const Outcome outcome = Zrvsim("panel --page zrvpevis --script " + script +
                                   " --then-run overlay_formats_program.so --screenshot " + file);
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_THAT(outcome.output, HasSubstr("overlay_formats_program.so ended with " + std::to_string(overlays) +
                                          " on a desktop of 1024x768x32@60"));
    EXPECT_EQ(ReadScreenshot().width, 1024u);
  }
  std::filesystem::remove(script);
}

// The README's script picks a model that takes 55-75 Hz and keeps the mode that Apply sets; a program run afterwards
// finds its desktop within those rates.
TEST_F(Tool, AProgramRunAfterA55To75HzMonitorIsChosenFindsItsDesktopWithinThoseRates) {
  const std::string script = std::string(ZRV_DOCS_FOLDER) + "/panel_scripts/monitor_55_75.txt";
  const Outcome outcome = Zrvsim("panel --page zrvpmon --script " + script + " --then-run triangle.so");
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  std::smatch desktop;
  ASSERT_TRUE(std::regex_search(outcome.output, desktop,
                                std::regex(R"(triangle\.so ended with 0 on a desktop of 1024x768x32@(\d+))")))
      << outcome.output;
  EXPECT_GE(std::stoi(desktop[1]), 55);
  EXPECT_LE(std::stoi(desktop[1]), 75);
}

// Each picture of the panel in the README is what its command there makes.
TEST_F(Tool, TheReadmesPicturesOfThePanelAreWhatItsCommandsMake) {
  const std::string docs = ZRV_DOCS_FOLDER;
  const struct {
    std::string arguments;
    const char* picture;
  } kPictures[] = {
      {"--board g2 --panel --page zrvpmscr", "panel.png"},
      {"--page zrvpmon --script " + docs + "/panel_scripts/detect.txt", "monitor_page.png"},
      {"--page zrvpmon --script " + docs + "/panel_scripts/keep.txt", "keep_dialog.png"},
      {"--language ARA --page zrvpadj", "gamma_page_right_to_left.png"},
      {"--consumer --page zrvpcfg --script " + docs + "/panel_scripts/new_profile.txt", "config_page_consumer.png"},
  };
  for (const auto& each : kPictures) {
    SCOPED_TRACE(each.picture);
    const Outcome outcome = Zrvsim("panel " + each.arguments + " --screenshot " + file);
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const sim::Image made = ReadScreenshot(), shown = ReadScreenshot(docs + "/" + each.picture);
    EXPECT_EQ(made.width, shown.width);
    EXPECT_EQ(made.height, shown.height);
    EXPECT_TRUE(made.pixels == shown.pixels);
  }
}

TEST_F(Tool, SaysWhatTheSetupToolsAnswerAndShowInReadableText) {
  const Outcome installed = Zrvsim("install");
  ASSERT_EQ(installed.status, 0) << installed.output;
  EXPECT_THAT(installed.output, AllOf(HasSubstr("answered 0xe0000226 (call again once the device is installed)"),
                                      HasSubstr("answered 0x0 (done)")));
  const Outcome removed = Zrvsim("remove --language DEU");
  ASSERT_EQ(removed.status, 0) << removed.output;
  EXPECT_THAT(removed.output, HasSubstr("Die Software f\xC3\xBCr Ihr"));
}

// The first and fourth generations' renderer strings name no Tessel board, so the plug-in hands the host over to its
// own driver, and says so.
TEST_F(Tool, SaysWhyThePlugInGaveTheHostNoViewports) {
  for (const auto& [board, renderer] : {std::pair{"g1", "Vireo"}, std::pair{"g4", "Gouache"}}) {
    SCOPED_TRACE(board);
    const Outcome outcome = Zrvsim(std::string("max --board ") + board);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.output, AllOf(HasSubstr("zrvmaxgl5 gave the host no viewport windows"),
                                      HasSubstr(std::string("zrvmaxgl5: the renderer \"") + renderer),
                                      HasSubstr("names no Tessel board; the host gets its own OpenGL driver")));
  }
}

TEST_F(Tool, ClosesTheWindowAfterTheFramesAndKeepsTheLastOne) {
  const Outcome outcome = Zrvsim("run endless_program.so --mode 640x480x32@60 --frames 5 --screenshot " + file);
  EXPECT_EQ(outcome.status, 5) << outcome.output;
  const sim::Image screen = ReadScreenshot();
  ASSERT_EQ(screen.width, 640);
  EXPECT_EQ(screen.At(8, 8), 0x050000);
  EXPECT_EQ(screen.At(23, 23), 0x050000);
  EXPECT_EQ(screen.At(24, 23), screen.At(0, 0));
}

// The software rasteriser draws it, and then the card's own 3D engine.
TEST_F(Tool, TheTriangleExampleEndsByItselfWithItsCornersInPlace) {
  for (const std::string road : {"", " --hardware"}) {
    const Outcome outcome = Zrvsim("run triangle.so --screenshot " + file + road);
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const sim::Image screen = ReadScreenshot();
    const auto strongChannels = [&](uint32_t x, uint32_t y) { return screen.At(x, y) & 0x808080; };
    EXPECT_EQ(strongChannels(280, 565), 0x800000) << road;
    EXPECT_EQ(strongChannels(744, 565), 0x008000) << road;
    EXPECT_EQ(strongChannels(512, 220), 0x000080) << road;
    EXPECT_EQ(strongChannels(280, 220), 0) << road;
  }
}

TEST_F(Tool, ComparesTheTwoRoadsPictures) {
  const std::string hardware = file + "_hardware";
  ASSERT_EQ(Zrvsim("run triangle.so --screenshot " + file).status, 0);
  ASSERT_EQ(Zrvsim("run triangle.so --hardware --screenshot " + hardware).status, 0);
  EXPECT_EQ(Zrvsim("compare " + file + " " + file).output,
            "0 of 786432 pixels (0.00%) differ by more than 3 in a channel\n");
  const Outcome apart = Zrvsim("compare " + file + " " + hardware + " --tolerance 3");
  EXPECT_EQ(apart.status, 0);
  EXPECT_THAT(apart.output,
              MatchesRegex("[0-9]+ of 786432 pixels \\(0\\.[0-9]{2}%\\) differ by more than 3 in a channel\n"));
  std::filesystem::remove(hardware);
}

TEST_F(Tool, TheQuadricsExampleFindsGluBesideOpenGl) {
  const Outcome outcome = Zrvsim("run quadrics.so --screenshot " + file);
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const sim::Image screen = ReadScreenshot();
  const auto strongChannels = [&](uint32_t x, uint32_t y) { return screen.At(x, y) & 0x808080; };
  EXPECT_EQ(strongChannels(365, 400), 0x800000);
  EXPECT_EQ(strongChannels(512, 400), 0x008000);
  EXPECT_EQ(strongChannels(659, 400), 0x000080);
  EXPECT_EQ(strongChannels(300, 200), 0);
}

TEST_F(Tool, TheQuestionExampleRunsInFullScreenUnlessItIsToldNo) {
  constexpr uint32_t kBackground = 0x0D1A4D;
  constexpr uint32_t kDiamond = 0xFFCC1A;
  const struct {
    const char* arguments;
    uint32_t corner;
    uint32_t centreX, centreY;
  } kCases[] = {
      {"", kBackground, 512, 384},
      {" --answer IDYES", kBackground, 512, 384},
      {" --answer IDNO", 0x283848, 400, 300},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.arguments);
    const Outcome outcome = Zrvsim("run question.so --screenshot " + file + each.arguments);
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const sim::Image screen = ReadScreenshot();
    EXPECT_EQ(screen.At(4, 4), each.corner);
    EXPECT_EQ(screen.At(170, 130), kBackground);
    EXPECT_EQ(screen.At(each.centreX, each.centreY), kDiamond);
  }
}

TEST_F(Tool, TheTextExampleWritesItsLinesAndNothingElse) {
  const Outcome outcome = Zrvsim("run text.so --screenshot " + file);
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const sim::Image screen = ReadScreenshot();
  const auto isWhite = [](uint32_t pixel) { return pixel == 0xFFFFFF; };
  const auto isYellow = [](uint32_t pixel) {
    return pixel >> 16 == 0xFF && (pixel >> 8 & 0xFF) > 0xC0 && (pixel & 0xFF) < 0x40;
  };
  // In the screen's rows: the large line above the two small ones, all from x = 232 on.
  const auto count = [&](auto colour, uint32_t top, uint32_t bottom) {
    size_t pixels = 0;
    for (uint32_t y = top; y < bottom; ++y) {
      for (uint32_t x = 0; x < screen.width; ++x) pixels += colour(screen.At(x, y)) && x >= 232;
    }
    return pixels;
  };
  EXPECT_GT(count(isWhite, 200, 248), 1000u);
  EXPECT_EQ(count(isWhite, 0, 200) + count(isWhite, 248, screen.height), 0u);
  EXPECT_GT(count(isYellow, 270, 304), 300u);
  EXPECT_EQ(count(isYellow, 0, 270) + count(isYellow, 304, screen.height), 0u);
}

TEST_F(Tool, AProgramWrittenAsTutorialsWriteThemBuildsAndKeepsItsGlobals) {
  EXPECT_EQ(Zrvsim("run tutorial_program.so").status, 35);
}

// Written as the old tutorials were, it runs in a folder of its own that holds data/scene.txt, which names
// data/Checker.bmp, and it opens DATA\\Scene.TXT and then Data/CHECKER.BMP. The picture's quarters are red, green,
// blue and white, one pixel each, in rows padded to whole words.
class OldProgram : public Tool {
 protected:
  OldProgram() {
    std::filesystem::create_directories(folder / "data");
    std::ofstream(folder / "data" / "scene.txt") << "CHECKER.BMP\n";
    std::ofstream(folder / "data" / "Checker.bmp", std::ios::binary)
        << BitmapFile(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
  }
  ~OldProgram() override { std::filesystem::remove_all(folder); }

  // The window covers the screen's top left 512 x 512 pixels.
  void ExpectItDrawsTheBitmap(const std::string& road, const std::string& program = "textured_program.so") {
    SCOPED_TRACE(program + road);
    const Outcome outcome =
        Zrvsim("run " + ProgramsFolder() + "/" + program + " --mode 640x480x32@60 --screenshot " + file + road, folder);
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_THAT(outcome.output, HasSubstr(program + " left 1 font(s) undeleted"));
    const sim::Image screen = ReadScreenshot();
    EXPECT_EQ(screen.At(128, 128), 0xFF0000u);
    EXPECT_EQ(screen.At(384, 128), 0x00FF00u);
    EXPECT_EQ(screen.At(128, 384), 0x0000FFu);
    EXPECT_EQ(screen.At(384, 384), 0xFFFFFFu);
  }

  const std::filesystem::path folder = file + "_folder";
};

// On every board through the software rasteriser, and on the first two through the card's own engine as well.
class OldProgramOnEveryBoard : public OldProgram, public testing::WithParamInterface<const char*> {};

TEST_P(OldProgramOnEveryBoard, FindsItsFilesInAnyCaseDrawsItsBitmapAndIsForgivenItsFont) {
  ExpectItDrawsTheBitmap(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Roads, OldProgramOnEveryBoard,
                         testing::Values(" --board g1", " --board g2", " --board g3", " --board g4",
                                         " --hardware --board g1", " --hardware --board g2"));

// Its references to the C library lie in what the loader makes read-only once it has bound them all.
TEST_F(OldProgram, FindsItsFilesAlsoWhenItIsLinkedToBeBoundAtLoad) {
  ExpectItDrawsTheBitmap("", "textured_bound_program.so");
}

// Replacing a reference that lies in the program's code leaves that code as runnable as the loader made it.
TEST_F(Tool, AProgramWhoseCodeRefersToTheCLibraryRunsAfterItsReferenceIsReplaced) {
  EXPECT_EQ(Zrvsim("run patched_code_program.so").status, 7);
}

TEST_F(Tool, OnTheHardwarePathItEndsWithWhatTheAdapterSaw) {
  const Outcome outcome = Zrvsim("run triangle.so --hardware --frames 1");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, "1 draws, 3 vertices, 0 faults, 0 draws with unknown state\n");
}

}  // namespace
}  // namespace zrv::test
