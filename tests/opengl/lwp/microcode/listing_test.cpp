/*
 * Builds shader images by hand, or takes one from the emitter, and compares what two readers make
 * of them with exact text. ImageText packs control-flow entries and instruction slots into bytes.
 * ListProgram walks those bytes and prints through the Append callback, while CheckTranslatedImage
 * hands its lines and its unexpected items to the two callbacks that Check installs. Clause
 * addresses count 12-byte slots from the start of the image, so each test has to match its
 * addresses to the number of entries it writes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "opengl/lwp/microcode/check_walk.h"
#include "opengl/lwp/microcode/emitter.h"
#include "opengl/lwp/microcode/format.h"
#include "opengl/lwp/microcode/listing.h"
#include "tests/opengl/lwp/microcode/builders.h"

namespace zrv::test::microcode {
namespace {

using ::testing::HasSubstr;

// Printf-style callback whose device is the std::string that collects the listing. One call adds
// at most 511 characters, since vsnprintf cuts longer text to fit the buffer and still terminates
// it.
void Append(void* device, const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  *static_cast<std::string*>(device) += text;
}

// An image written word by word: control-flow entries as 48-bit values, then instruction slots as three words.
class ImageText {
 public:
  // Appends the low 48 bits, lowest byte first and without padding. Two entries fill the 12 bytes
  // of one slot, so tests write them in pairs: four entries occupy slots 0 and 1, and the first
  // instruction is then slot 2.
  ImageText& Cf(uint64_t entry) {
    for (int i = 0; i < 6; ++i) cf_.push_back(std::byte((entry >> (8 * i)) & 0xff));
    return *this;
  }
  ImageText& Slot(uint32_t w0, uint32_t w1, uint32_t w2) {
    for (uint32_t word : {w0, w1, w2}) {
      for (int i = 0; i < 4; ++i) slots_.push_back(std::byte((word >> (8 * i)) & 0xff));
    }
    return *this;
  }
  // Entries go before slots whatever the order of the calls. An odd number of entries would shift
  // the instructions by six bytes against the addresses.
  std::vector<std::byte> Image() const {
    std::vector<std::byte> image = cf_;
    image.insert(image.end(), slots_.begin(), slots_.end());
    return image;
  }
  std::string List() const {
    std::string text;
    ListProgram(Image(), {&Append, &text});
    return text;
  }

 private:
  std::vector<std::byte> cf_;
  std::vector<std::byte> slots_;
};

constexpr uint64_t Opcode(uint64_t opcode) { return opcode << 44; }
// The fields are not masked, so a count above 15 would spill into serialize. Serialize holds two
// bits per instruction, lowest pair first: the low bit marks a fetch, the high bit a sync. For
// example, 0b0110 describes a synced ALU instruction followed by a fetch.
constexpr uint64_t Exec(uint64_t opcode, uint64_t address, uint64_t count, uint64_t serialize) {
  return Opcode(opcode) | address | count << 12 | serialize << 16;
}

// Swizzles are stored as offsets from the component's own position. The 0xff for c[2] adds 3 to
// each of x, y, z and w, which wraps to wxyz. The entry behind exec_end only completes the pair
// and is not listed.
TEST(MicrocodeListing, ListsAnAllocAndAClauseOfAnAluAndAVertexFetch) {
  std::string text =
      ImageText()
          .Cf(Opcode(12) | 3 | uint64_t{2} << 41)
          .Cf(0)
          .Cf(Exec(2, 2, 2, 0b0110))
          .Cf(0)
          .Slot(3 | 3 << 16 | 5 << 26, 0xff << 8 | 1 << 26 | 1 << 28 | 1 << 27, 1 << 16 | 2 << 8 | 1u << 31 | 1 << 29)
          .Slot(1 << 5 | 5 << 12 | 1 << 19 | 2 << 20, 0 | 1 << 3 | 2 << 6 | 5 << 9 | 36 << 16 | 1u << 31, 4 | 3 << 8)
          .List();
  EXPECT_EQ(text,
            "alloc size = 0x3 buffer sel = 0x2\n"
            "nop\n"
            "exec_end address = 0x2 count = 0x2 serialize = 0x6\n"
            "\n(2) alu Sync ?p\nVector:add r[3].xy  = -r[1] c[2].wxyz\nScalar:nop\n"
            " ?!p\n(3)vfetch r[5] xyz1 r[1].x const 2[0] stride = 0x4 offset = 0x3\n"
            "unsigned  rep fract  dx  round data format: FMT_32_FLOAT \n"
            "\n");
}

// Two entries take one slot, so the clause starts at address 1. In a register operand 0x40 adds a0
// and 0x80 takes the absolute value, hence 7 | 0x40 prints r[7+a0] and 3 | 0x80 prints |r[3]|.
TEST(MicrocodeListing, ListsExportsRelativeOperandsAndATextureFetch) {
  std::string text = ImageText()
                         .Cf(Exec(2, 1, 2, 0b0100))
                         .Cf(0)
                         .Slot(62 | 1 << 15 | 0xf << 16 | 0x8 << 20 | 1 << 24 | 19 << 26 | 2 << 8, 1u << 31 | 1 << 29,
                               4 << 16 | (7 | 0x40) << 8 | (3 | 0x80) | 1 << 24 | 1 << 30 | 1 << 29)
                         .Slot(1 | 4 << 5 | 6 << 12 | 3 << 20 | 1 << 28 | 2u << 30,
                               0 | 1 << 3 | 2 << 6 | 3 << 9 | 1 << 12 | 3 << 14 | 3 << 16 | 7 << 18 | 7 << 21 |
                                   3 << 24 | 3 << 26 | 2 << 29,
                               5 << 2)
                         .List();
  EXPECT_EQ(text,
            "exec_end address = 0x1 count = 0x2 serialize = 0x4\n"
            "\n(1) alu \nVector:mul export[62] clamp  = c[4+a0] r[7+a0]\nScalar:recip  export[2].w |r[3]|"
            "\n(2)FetchTextureMap r[6]  xyzw r[4]xyz (fetch_valid 0)  const 3 linear  LOD not used yes per pixel "
            " sample location centroid 5 \n"
            "\n");
}

// Both exec entries address slot 2, so the same clause text appears twice. The scalar mask is 0xf
// here, yet no scalar line is printed, because muladd uses all three sources.
TEST(MicrocodeListing, ShowsLiteralsHidesTheScalarHalfOfThreeSourcesAndStopsAtTheEnd) {
  const uint32_t muladd[] = {1 | 0xf << 16 | 0xf << 20 | 5 << 26, 1 << 29, 2 << 16 | 5 << 8 | 6 | 11 << 24 | 1u << 31};
  std::string text = ImageText()
                         .Cf(Opcode(13))
                         .Cf(Opcode(5))
                         .Cf(Exec(1, 2, 1, 0) | uint64_t{1} << 34)
                         .Cf(Exec(2, 2, 1, 0))
                         .Slot(muladd[0], muladd[1], muladd[2])
                         .List();
  const std::string clause = "\n(2) alu \nVector:muladd r[1]  = r[2] k[5] k[6]\n\n";
  EXPECT_EQ(text,
            "unknown opcode = 0xd\n"
            "\n"
            "exec address = 0x2 count = 0x1 serialize = 0x0*** reserved = 0x1\n" +
                clause + "exec_end address = 0x2 count = 0x1 serialize = 0x0\n" + clause);
}

// The second entry addresses the same slot and would print it again if the walk went past the end.
// With both write masks empty, the two halves list as nop despite the opcode bits.
TEST(MicrocodeListing, ListsOnlyTheFirstClauseOfAnImageThatStartsWithItsEnd) {
  std::string text =
      ImageText().Cf(Exec(2, 1, 1, 0)).Cf(Exec(1, 1, 1, 0)).Slot(0, 0, 2 << 24 | 1u << 31 | 1 << 30 | 1 << 29).List();
  EXPECT_EQ(text, "exec_end address = 0x1 count = 0x1 serialize = 0x0\n\n(1) alu \nVector:nop\nScalar:nop\n\n");
}

// The stream's stride of 12 bytes lists as 0x3 dwords. Five entries are listed up to the end;
// padded to six they fill three slots, which is why the first clause sits at address 3.
TEST(MicrocodeListing, ReadsAnEmittedProgramBack) {
  HostMemory host;
  VertexStream stream{0, 12, 0, false, false, 1};
  std::vector<Instruction> code = {VertexFetch(2, 0), Export(Dest(0, kFileEP), Source(2))};
  Block block;
  block.instructions = code;
  Program program;
  program.blocks = std::span(&block, 1);
  program.streams = std::span(&stream, 1);
  program.positionExportCount = 1;
  std::optional<MicrocodeImage> image = EmitProgram(program, host.memory);
  ASSERT_TRUE(image);
  std::string text;
  ListProgram(std::span<const std::byte>(image->bytes, size_t{image->slots} * gl::microcode::kSlotBytes),
              {&Append, &text});
  // The caller owns the emitted bytes, so they go back to the allocator once the listing has read
  // them.
  host.memory.Free(image->bytes);
  EXPECT_EQ(text,
            "exec address = 0x3 count = 0x1 serialize = 0x3\n"
            "\n(3)vfetch r[2] xyzw r[0].x const 0[0] stride = 0x3 offset = 0x0\n"
            "unsigned  rep fract  dx  round data format: FMT_32_FLOAT \n"
            "\n"
            "nop\n"
            "alloc size = 0x0 buffer sel = 0x1\n"
            "nop\n"
            "exec_end address = 0x4 count = 0x1 serialize = 0x2\n"
            "\n(4) alu Sync\nVector:max export[62]  = r[2] r[2]\nScalar:nop\n"
            "\n");
}

struct CheckTexts {
  std::vector<std::string> texts;
  int unexpected = 0;
};

// The callbacks are captureless lambdas that convert to plain function pointers, so the result
// travels through the data pointer. Each text is copied into a std::string and need not outlive
// its callback.
CheckTexts Check(const ImageText& image, bool vertex) {
  CheckTexts seen;
  const CheckSink sink{[](void* data, const char* text) { static_cast<CheckTexts*>(data)->texts.push_back(text); },
                       [](void* data) { ++static_cast<CheckTexts*>(data)->unexpected; }, &seen};
  CheckTranslatedImage(image.Image(), vertex, sink);
  return seen;
}

// Slot 3 lies between the two clauses and slot 6 behind the end: only the first is within the walk.
TEST(TranslatorCheckWalk, FormatsEntriesAndCoveredSlotsAndHandsOnTheRest) {
  const ImageText image =
      ImageText()
          .Cf(Opcode(12) | uint64_t{2} << 41)
          .Cf(Exec(1, 2, 1, 0b11))
          .Cf(Opcode(7))
          .Cf(Exec(2, 4, 2, 0b0010))
          .Slot(3 << 12 | 5 << 5 | 19 << 20 | 1 | 1u << 30, 0x688, 0)
          .Slot(0, 0, 0)
          .Slot(1 | 0xf << 16 | 19u << 26 | 1 << 20, 0x40 | 0x1b << 16 | 1 << 26, 11u << 24 | 2 << 16 | 1u << 31 | 4)
          .Slot(0, 0, 15u << 24 | 1u << 31 | 1 << 30)
          .Slot(0, 0, 0);
  const CheckTexts pixel = Check(image, false);
  // Entry texts come first, then the slots. In slot 4 the swizzle 0x1b holds the offsets 3, 2, 1,
  // 0, which lead from x, y, z and w to w each time: -2.wwww.
  EXPECT_THAT(pixel.texts, ::testing::ElementsAre("ALLOC interps/color 0", "EXEC 2 1 00003", "EXEC_END 4 2 00002",
                                                  "2 TF_TEXMAP 3.xyzw 5.xxy 19",
                                                  "4 MULADDv 1.xyzw -2.wwww c0.xyzw c4.xyzx ; RECIPs 0.x___ c4.xyzx",
                                                  "5 DOT4v 0.____ 0.xyzw 0.xyzw ; ADDs 0.____ c0.xyzw"));
  EXPECT_EQ(pixel.unexpected, 2);  // the LOOP and slot 3

  // Only the reading of slot 2 changes: its top six bits give the coordinates xxy for a texture
  // fetch, but the top two alone give the component y for a vertex fetch.
  const CheckTexts vertex = Check(image, true);
  ASSERT_EQ(vertex.texts.size(), 6u);
  EXPECT_EQ(vertex.texts[3], "2 VFETCH 3.xyzw 5.y FMT_1_reverse");
}

TEST(TranslatorCheckWalk, StopsAtTheFirstClauseAndTheImageEndWithoutAnExecEnd) {
  // The clause claims nine slots from address 1, but the image holds just slots 0 and 1, so one
  // instruction is formatted. The clause's address also bounds the entries, which keeps slot 1
  // from being read as control flow.
  const CheckTexts seen = Check(ImageText().Cf(Exec(1, 1, 9, 0)).Cf(0).Slot(0, 0, 0), true);
  EXPECT_THAT(seen.texts,
              ::testing::ElementsAre("EXEC 1 9 00000", "1 ADDv 0.____ c0.xyzw c0.xyzw ; ADDs 0.____ c0.xyzw"));
  EXPECT_EQ(seen.unexpected, 1);  // the NOP_CF
}

}  // namespace
}  // namespace zrv::test::microcode
