// What programs written for the system expect of its files and of its graphics objects: names in any case, bitmaps
// loaded from .bmp files, and what they forget to delete.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/machine/host_files.h"
#include "tests/support/bitmap_file.h"
#include "tests/support/plain_display.h"

namespace zrv::test {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;

// Gives every test a folder of its own on the host, made before the test and removed with all its
// contents after it.
class ProgramFiles : public PlainDisplayTest {
 protected:
  ProgramFiles() { std::filesystem::create_directories(folder / "Data"); }
  ~ProgramFiles() override { std::filesystem::remove_all(folder); }

  void Write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary, so the file is written and closed when the statement ends. Binary
    // mode keeps the bytes of a bitmap as they are.
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }
  std::string Named(const std::string& name) const { return (folder / name).string(); }

  // The process id keeps test programs that run at the same time out of each other's folders.
  const std::filesystem::path folder = testing::TempDir() + "program_files_" + std::to_string(getpid());
};

TEST_F(ProgramFiles, AHostFileIsFoundWhateverTheCaseAndSeparatorsOfItsName) {
  // Two names that differ in case alone need a host file system that tells them apart.
  Write("Data/Sphere.txt", "");
  Write("Data/sphere.TXT", "");
  const struct {
    const char* name;
    const char* found;
  } kCases[] = {
      {"Data/Sphere.txt", "Data/Sphere.txt"},
      // Of two spellings that both match, the first in the folder's order.
      {"DATA/SPHERE.TXT", "Data/Sphere.txt"},
      {"data\\sphere.TXT", "Data/sphere.TXT"},
      {"./data/./Sphere.txt", "./Data/./Sphere.txt"},
      // What is not there keeps the name given, behind a folder that is.
      {"data/New.txt", "Data/New.txt"},
      {"absent/Sphere.txt", "absent/Sphere.txt"},
      {"data/", "Data/"},
  };
  for (const auto& each : kCases) {
    // An exact spelling wins, so "sphere.TXT" finds the second file although "Sphere.txt" comes
    // first. Folders are matched in the same way, one part at a time.
    EXPECT_EQ(sim::HostPath(Named(each.name)), folder / each.found) << each.name;
  }
  // The host's own calls keep its rules.
  EXPECT_EQ(std::fopen(Named("DATA/SPHERE.TXT").c_str(), "r"), nullptr);
}

TEST_F(ProgramFiles, ABitmapFileLoadsAsASectionWithTheFilesOwnRows) {
  // The six values all differ, so swapped rows, columns or colour channels would show.
  const std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x123456, 0x654321};
  const std::string file = BitmapFile(3, 2, pixels);
  Write("Data/Checker.bmp", file);

  const auto section = static_cast<HBITMAP>(
      LoadImage(nullptr, Named("data/CHECKER.BMP").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  ASSERT_NE(section, nullptr);
  BITMAP described{};
  EXPECT_EQ(GetObject(section, sizeof described, &described), int{sizeof described});
  EXPECT_EQ(described.bmWidth, 3);
  EXPECT_EQ(described.bmHeight, 2);
  // Three pixels of 3 bytes are 9, and rows are padded to a multiple of 4, hence 12.
  EXPECT_EQ(described.bmWidthBytes, 12);
  EXPECT_EQ(described.bmBitsPixel, 24);
  ASSERT_NE(described.bmBits, nullptr);
  // The file's headers take 14 + 40 = 54 bytes, and two rows of 12 follow. The section holds these
  // 24 bytes unchanged, padding included.
  EXPECT_EQ(std::string(static_cast<const char*>(described.bmBits), 24), file.substr(54));
  EXPECT_EQ(machine.win32().paint().BitmapPixels(section)->pixels, pixels);
  EXPECT_TRUE(DeleteObject(section));

  // Without a section the bitmap is the device's own, whose bits the program does not see.
  const auto plain =
      static_cast<HBITMAP>(LoadImage(nullptr, Named("Data/checker.bmp").c_str(), IMAGE_BITMAP, 3, 2, LR_LOADFROMFILE));
  ASSERT_NE(plain, nullptr);
  // `described` still holds the section's values, so the null `bmBits` below must have been
  // written by this call.
  EXPECT_EQ(GetObject(plain, sizeof described, &described), int{sizeof described});
  EXPECT_EQ(described.bmBits, nullptr);
  EXPECT_EQ(machine.win32().paint().BitmapPixels(plain)->pixels, pixels);
  EXPECT_TRUE(DeleteObject(plain));
}

TEST_F(ProgramFiles, ABitmapFileThatIsMissingOrMalformedLoadsNothing) {
  const std::string good = BitmapFile(2, 2, {0, 0, 0, 0});
  // Answers a copy of the good file with one header field replaced. The type of `value` decides
  // how many bytes change, so it must have the field's width, and memcpy allows offsets that are
  // not aligned.
  const auto with = [&](size_t offset, auto value) {
    std::string bytes = good;
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
    int width;
    DWORD error;
  } kCases[] = {
      {"no file", "", 0, ERROR_FILE_NOT_FOUND},
      {"another kind of file", with(0, uint16_t{0x4D4D}), 0, ERROR_INVALID_DATA},
      {"rows cut short", good.substr(0, good.size() - 1), 0, ERROR_INVALID_DATA},
      {"rows beyond the end", with(10, uint32_t{0x7FFFFFFF}), 0, ERROR_INVALID_DATA},
      {"a header that says it is larger than the file", with(14, uint32_t{0x10000}), 0, ERROR_INVALID_DATA},
      {"no width", with(18, int32_t{0}), 0, ERROR_INVALID_DATA},
      {"a height too large to hold", with(22, int32_t{-0x7FFFFFFF}), 0, ERROR_INVALID_DATA},
      {"compressed rows", with(30, uint32_t{1}), 0, ERROR_INVALID_DATA},
      {"16 bits a pixel", with(28, uint16_t{16}), 0, ERROR_INVALID_DATA},
      {"another size than its own", good, 4, ERROR_INVALID_PARAMETER},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.what);
    // The previous case's file must go, as a case without bytes writes none and expects the name
    // to be missing.
    std::filesystem::remove(folder / "picture.bmp");
    if (!each.bytes.empty()) Write("picture.bmp", each.bytes);
    // Clearing the error keeps one case's code from passing for the next one's.
    SetLastError(0);
    // A width of 0 accepts the file's own. The last case asks for 4 where the file has 2, and the
    // load fails instead of scaling.
    EXPECT_EQ(LoadImage(nullptr, Named("picture.bmp").c_str(), IMAGE_BITMAP, each.width, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(GetLastError(), each.error);
  }
}

// The system frees them without complaint, so they are no leak; a line says what was left.
TEST_F(ProgramFiles, WhatAProgramLeavesOfItsGraphicsObjectsIsFreedAtItsExit) {
  // The handles are kept outside the lambda so that they can be tried again after the process has
  // gone.
  HGDIOBJ font = nullptr, brush = nullptr, kept = nullptr;
  other.Run([&] {
    font = CreateFont(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                      ANTIALIASED_QUALITY, FF_DONTCARE | DEFAULT_PITCH, "Sans");
    brush = CreateSolidBrush(RGB(1, 2, 3));
    const PALETTEENTRY entry{};
    const LOGPALETTE palette{0x300, 1, {entry}};
    // The handle is dropped at once, so nothing but the process's exit can free this palette.
    CreatePalette(&palette);
  });
  // This brush is made outside `other`, so it must outlive that process's exit and still be
  // deletable at the end.
  kept = CreateSolidBrush(RGB(4, 5, 6));
  testing::internal::CaptureStderr();
  // The lines about leftovers go to the standard error stream during the exit, so the capture has
  // to surround it.
  other.Exit();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_THAT(said, HasSubstr("second.exe left 1 font(s) undeleted"));
  EXPECT_THAT(said, HasSubstr("second.exe left 1 palette(s) undeleted"));
  EXPECT_THAT(said, HasSubstr("second.exe left 1 brush(es) undeleted"));
  EXPECT_THAT(machine.report().Take(), IsEmpty());
  // The exit already freed both objects, and their old handles must no longer name anything.
  EXPECT_FALSE(DeleteObject(font));
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(kept));
}

}  // namespace
}  // namespace zrv::test
