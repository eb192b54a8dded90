// The state words of a state set, by number: one list, which the library's translation and its clients' writers both
// read, so that a word cannot mean one thing to the writer and another to the reader.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zrv::gl {

// One row of a list of words: the name, the first word and the number of words that it names.
struct LwpWordName {
  // Holds the spelling of the row's constant, since the list macros fill it with #name: the row at
  // word 9 reads "kBlendColor", with the leading k. It views a string literal, which lives as long
  // as the program, so a row can be copied freely and owns nothing.
  std::string_view name;
  // What this counts from depends on the table. In kLwpStateWordNames it is a word of the whole
  // state set; in the unit and stream tables it is an offset from the record's own first word. The
  // unit row kFormat has 16 here, which in texture unit 2 is word 154 + 33 * 2 + 16 = 236 of the
  // set.
  uint32_t first;
  // The row covers the words first to first + count - 1. The blend colour, at 9 with a count of 4,
  // covers 9 to 12, and the next row begins at 13. A record array is a single row: kTextureUnits
  // has 33 * 24 = 792 words, 154 to 945, so a word inside it has to be looked up again in the
  // unit's table.
  uint32_t count;
};

// Turns a row into a constant for its first word and drops the count, so the length of a row is
// known only to the name tables. The remarks inside the lists have to stay in the slash-star form:
// lines joined by a backslash become one line before comments are removed, so a double-slash
// remark would swallow every row after it.
#define ZRV_LWP_WORD_CONSTANT(name, word, count) inline constexpr uint32_t name = word;
// Turns the same row into an element of a braced list. The comma at the end is allowed after the
// last element too, so no row needs special treatment. As the braces forbid narrowing, a negative
// word or count in a row does not compile.
#define ZRV_LWP_WORD_NAME(name, word, count) LwpWordName{#name, word, count},

// clang-format off
#define ZRV_LWP_STATE_WORDS(X)                                                                                         \
  X(kVertexProgram, 0, 1)                                                                                              \
  X(kPixelProgram, 1, 1)                                                                                               \
  X(kBlendEnable, 2, 1)                                                                                                \
  X(kBlendSourceColor, 3, 1)                                                                                           \
  X(kBlendSourceAlpha, 4, 1)                                                                                           \
  X(kBlendDestinationColor, 5, 1)                                                                                      \
  X(kBlendDestinationAlpha, 6, 1)                                                                                      \
  X(kBlendEquationColor, 7, 1)                                                                                         \
  X(kBlendEquationAlpha, 8, 1)                                                                                         \
  X(kBlendColor, 9, 4) /* Four floats. */                                                                              \
  X(kAlphaTestEnable, 13, 1)                                                                                           \
  X(kAlphaReference, 14, 1)                                                                                            \
  X(kAlphaFunction, 15, 1)                                                                                             \
  X(kRasterOperation, 17, 1)                                                                                           \
  X(kDepthTestEnable, 18, 1)                                                                                           \
  X(kDepthWriteEnable, 19, 1)                                                                                          \
  X(kDepthFunction, 20, 1)                                                                                             \
  X(kFrontOffsetEnable, 21, 1)                                                                                         \
  X(kFrontOffsetUnits, 22, 1)                                                                                          \
  X(kFrontOffsetFactor, 23, 1)                                                                                         \
  X(kBackOffsetEnable, 24, 1)                                                                                          \
  X(kBackOffsetUnits, 25, 1)                                                                                           \
  X(kBackOffsetFactor, 26, 1)                                                                                          \
  X(kWord28, 28, 1)                                                                                                    \
  X(kDepthAddress, 29, 1)                                                                                              \
  X(kDepthFormat, 30, 1)                                                                                               \
  X(kWord31, 31, 1)                                                                                                    \
  X(kAuxDepthA, 32, 1)                                                                                                 \
  X(kClearDepth, 33, 1)                                                                                                \
  X(kAuxDepthB, 34, 1)                                                                                                 \
  X(kAuxClearDepthOn, 35, 1)                                                                                           \
  X(kStencilEnable, 37, 1)                                                                                             \
  X(kStencilFailOp, 38, 1)                                                                                             \
  X(kStencilDepthFailOp, 39, 1)                                                                                        \
  X(kStencilDepthPassOp, 40, 1)                                                                                        \
  X(kStencilFunction, 41, 1)                                                                                           \
  X(kStencilReference, 42, 1)                                                                                          \
  X(kStencilValueMask, 43, 1)                                                                                          \
  X(kStencilWriteMask, 44, 1)                                                                                          \
  X(kWord49, 49, 1)                                                                                                    \
  X(kSecondStencilReference, 50, 1)                                                                                    \
  X(kSecondStencilWriteMask, 52, 1)                                                                                    \
  X(kAuxDepthC, 53, 1)                                                                                                 \
  X(kClearStencil, 54, 1)                                                                                              \
  X(kAuxClearStencilOn, 57, 1)                                                                                         \
  X(kScissorEnable, 59, 1)                                                                                             \
  /* Right and bottom lie one past the box's last column and row. */                                                  \
  X(kScissorLeft, 60, 1)                                                                                               \
  X(kScissorTop, 61, 1)                                                                                                \
  X(kScissorRight, 62, 1)                                                                                              \
  X(kScissorBottom, 63, 1)                                                                                             \
  X(kCullFront, 64, 1)                                                                                                 \
  X(kCullBack, 65, 1)                                                                                                  \
  X(kFrontCounterClockwise, 66, 1)                                                                                     \
  X(kBlitMode, 67, 1)                                                                                                  \
  /* Six user clip planes of five words each: on, then the plane's four floats in clip space. */                      \
  X(kClipPlanes, 68, 5 * 6)                                                                                            \
  X(kPointSize, 100, 1)                                                                                                \
  X(kViewport, 108, 6) /* x scale, x offset, y scale, y offset, z scale, z offset. */                                  \
  X(kPipelineOn, 114, 6) /* Six words, 1 in every set that the layer uses. */                                          \
  X(kWindowCoordinatesX, 120, 1)                                                                                       \
  X(kWindowCoordinatesY, 121, 1)                                                                                       \
  X(kViewportTransform, 122, 1)                                                                                        \
  X(kWord124, 124, 4) /* Four floats. */                                                                               \
  X(kFogEnable, 128, 1)                                                                                                \
  X(kFogColor, 130, 3) /* Three floats. */                                                                             \
  X(kFogCleared, 133, 1) /* 0 whenever the layer enables fog. */                                                       \
  X(kFogMode, 137, 1)                                                                                                  \
  X(kTextureUnits, 154, 33 * 24)                                                                                       \
  X(kPolygonModeNotFill, 946, 1)                                                                                       \
  X(kFrontPolygonMode, 947, 1)                                                                                         \
  X(kBackPolygonMode, 948, 1)                                                                                          \
  X(kShadeModel, 949, 1)                                                                                               \
  X(kLineWidth, 950, 1)                                                                                                \
  X(kLineStippleEnable, 951, 1)                                                                                        \
  X(kLineStipplePattern, 952, 1)                                                                                       \
  X(kLineStippleFactor, 953, 1)                                                                                        \
  X(kWord954, 954, 1)                                                                                                  \
  X(kWord955, 955, 1)                                                                                                  \
  X(kWord957, 957, 1)                                                                                                  \
  X(kPolygonStippleEnable, 958, 1)                                                                                     \
  X(kPolygonStipple, 959, 31) /* One word a row. */                                                                    \
  /* Bit 0 goes into the fetch constant of every sampler but those that read a render surface; the layer writes 1 */   \
  /* unless a setting turns it off. */                                                                                 \
  X(kWord991, 991, 1)                                                                                                  \
  X(kColorMask, 992, 4) /* Red, green, blue, alpha of the first target. */                                             \
  X(kSecondColorMask, 996, 4) /* Of the second. */                                                                     \
  X(kAuxClearColorOn, 1008, 1)                                                                                         \
  X(kColorTargetsTiled, 1010, 1)                                                                                       \
  X(kWord1011, 1011, 1)                                                                                                \
  X(kWord1012, 1012, 1)                                                                                                \
  X(kColorAddress, 1013, 1)                                                                                            \
  X(kColorFormat, 1014, 1)                                                                                             \
  X(kColorWord1015, 1015, 1)                                                                                           \
  X(kAuxClearColor, 1016, 4) /* Four floats. */                                                                        \
  X(kSecondColorAddress, 1020, 1)                                                                                      \
  X(kSecondColorFormat, 1021, 1)                                                                                       \
  X(kSecondColorWord, 1022, 1)                                                                                         \
  X(kColorPitch, 1041, 1)                                                                                              \
  X(kColorHeight, 1042, 1)                                                                                             \
  X(kWord1043, 1043, 1)                                                                                                \
  X(kAuxDepthAddress, 1044, 1)                                                                                         \
  X(kWord1054, 1054, 1)                                                                                                \
  X(kWord1055, 1055, 1)                                                                                                \
  X(kColorTargets, 1056, 1)                                                                                            \
  X(kStreams, 1057, 10 * 24)                                                                                           \
  X(kPointSmooth, 1297, 1)                                                                                             \
  X(kLineSmooth, 1298, 1)                                                                                              \
  X(kMultisampleOn, 1319, 1)                                                                                           \
  X(kMultisampleCount, 1320, 1)                                                                                        \
  /* A sampler whose kind word says that it reads a render surface (the drawable copy's source) takes these in */      \
  /* place of its own words: the surface's samples and texture format code, which the drawable copy writes; the */     \
  /* third of the multisample words, which the multisample state sets to 1 with the other two; and the word that */    \
  /* fills the address field where another sampler has its next level's. */                                            \
  X(kSurfaceSamples, 1321, 1)                                                                                          \
  X(kSurfaceFormat, 1322, 1)                                                                                           \
  X(kMultisampleWord1323, 1323, 1)                                                                                     \
  X(kSurfaceWord1324, 1324, 1)
// clang-format on

namespace lwp_word {
// Gives one constant for each row. Numbers that no row covers, such as 16, 27 and 36, get no
// constant and no name. The same name in two rows is a redefinition and stops the build, but two
// rows with the same or overlapping numbers compile without complaint, so the numbers of a new row
// must be compared with those of its neighbours by hand.
ZRV_LWP_STATE_WORDS(ZRV_LWP_WORD_CONSTANT)
inline constexpr uint32_t kTextureUnitWords = 33;
// Has to agree with the row kTextureUnits, which spells out 33 * 24 for itself: changing this
// constant or the one above does not change the row. Together they end the array exactly where the
// next row starts, as 154 + 33 * 24 = 946 is kPolygonModeNotFill.
inline constexpr uint32_t kTextureUnitCount = 24;
// Gives the first word of a unit's record, to which an offset from lwp_unit_word is added. Unit 0
// starts at 154 and unit 23 at 154 + 33 * 23 = 913, with 945 as its last word. The unit is not
// checked against kTextureUnitCount: 24 gives 946, which is already the polygon mode's word.
inline constexpr uint32_t TextureUnit(uint32_t unit) { return kTextureUnits + kTextureUnitWords * unit; }
// Each of the four colour targets has seven words, from its address and format on; a target is drawn into while its
// address is not 0.
inline constexpr uint32_t kColorTargetWords = 7;
// The four records start at 1013, 1020, 1027 and 1034, and the last one ends at 1040, right before
// kColorPitch at 1041. A fifth target would therefore run into the pitch and the height. The rows
// of the state list name words of the first two targets only; the other two are reached through
// the functions below.
inline constexpr uint32_t kColorTargetCount = 4;
// For target 0 this is kColorAddress and for target 1 it is 1013 + 7 = 1020, the same word as
// kSecondColorAddress. Both ways of naming a word of the second target must keep giving the same
// number. The index is not checked and has to be below kColorTargetCount.
inline constexpr uint32_t ColorTargetAddress(uint32_t t) { return kColorAddress + kColorTargetWords * t; }
// Lies one word after the target's address, in the same stride of seven: target 1 gives 1014 + 7 =
// 1021, which is kSecondColorFormat, and target 3 gives 1035. The index must be below
// kColorTargetCount here too.
inline constexpr uint32_t ColorTargetFormat(uint32_t t) { return kColorFormat + kColorTargetWords * t; }
// One word that turns the plane on and four for its floats. The row kClipPlanes writes the same 5
// into its count, 5 * 6, so the two have to be changed together.
inline constexpr uint32_t kClipPlaneWords = 5;
// Gives the word that turns the plane on; its four floats start one word further. Plane 2 is on at
// 68 + 5 * 2 = 78 and has its floats in 79 to 82. The last plane, 5, starts at 93 and ends at 97.
// Nothing stops a larger index, and plane 6 would give 98, which no row covers.
inline constexpr uint32_t ClipPlane(uint32_t plane) { return kClipPlanes + kClipPlaneWords * plane; }
// The distance from one stream to the next, which is one more than the number of words named for a
// stream: the stream list covers offsets 0 to 8, and offset 9 has no name. Taking the length of
// that list as the stride would put each stream after the first in the wrong place.
inline constexpr uint32_t kStreamWords = 10;
// With ten words each, the streams take 240 words, 1057 to 1296, and kPointSmooth follows at 1297.
// The row kStreams states the same product for itself, so a change here has to be made there as
// well.
inline constexpr uint32_t kStreamCount = 24;
// Gives the word that a stream's offsets are added to. The stride of stream 2 is Stream(2) +
// lwp_stream_word::kStride = 1077 + 3 = 1080. The last stream, 23, starts at 1287. The index is
// not checked: 24 gives 1297, which is no longer a stream's word.
inline constexpr uint32_t Stream(uint32_t k) { return kStreams + kStreamWords * k; }
}  // namespace lwp_word

// The words of one texture unit, from its first.
// clang-format off
#define ZRV_LWP_UNIT_WORDS(X)                                                                                          \
  X(kEnable, 0, 1)                                                                                                     \
  X(kFilters, 1, 4) /* Four words. */                                                                                  \
  X(kLevelSpan, 7, 1)                                                                                                  \
  X(kBorderColor, 11, 4) /* Red, green, blue, alpha. */                                                                \
  X(kBaseLevel, 8, 1)                                                                                                  \
  X(kFormat, 16, 1)                                                                                                    \
  X(kAddress, 17, 1)                                                                                                   \
  X(kNextAddress, 18, 1)                                                                                               \
  X(kPitch, 19, 1)                                                                                                     \
  X(kWidth, 20, 1)                                                                                                     \
  X(kHeight, 21, 1)                                                                                                    \
  X(kDimension, 22, 1)                                                                                                 \
  X(kTiled, 23, 1)                                                                                                     \
  X(kNonPowerOfTwo, 25, 1)                                                                                             \
  X(kWrap, 26, 3) /* s, t, r. */
// clang-format on

namespace lwp_unit_word {
// These constants are offsets and mean nothing as words of the set until TextureUnit is added: the
// format of unit 1 is 187 + 16 = 203. Used alone, kFormat would address word 16 of the set. The
// offsets 5, 6, 9, 10, 15, 24 and 29 to 32 have no row, yet they are part of the 33 words of a
// unit.
ZRV_LWP_UNIT_WORDS(ZRV_LWP_WORD_CONSTANT)
}  // namespace lwp_unit_word

// The fields of a vertex stream, from its first word.
// clang-format off
#define ZRV_LWP_STREAM_WORDS(X)                                                                                        \
  X(kEnable, 0, 1)                                                                                                     \
  X(kAddress, 1, 1)                                                                                                    \
  X(kOffset, 2, 1)                                                                                                     \
  X(kStride, 3, 1)                                                                                                     \
  X(kType, 4, 1)                                                                                                       \
  X(kComponents, 5, 1)                                                                                                 \
  X(kSigned, 6, 1)                                                                                                     \
  X(kFetch, 7, 1)                                                                                                      \
  X(kSize, 8, 1)
// clang-format on

namespace lwp_stream_word {
// Offsets again, to be added to Stream(k). They need a namespace of their own because the unit
// list uses some of the same names: kAddress is 1 here and 17 in a texture unit. Code that pulls
// both namespaces into one scope finds such names ambiguous, so they are best written with their
// namespace.
ZRV_LWP_STREAM_WORDS(ZRV_LWP_WORD_CONSTANT)
// The data types of kType: floats, and integers of one, two and four bytes.
inline constexpr uint32_t kFloatType = 0x11;
// The first of three consecutive codes, ordered by width, so that an integer type's size in bytes
// is 1 shifted left by type - kByteType: 0x13 gives 1, 0x14 gives 2 and 0x15 gives 4. This does
// not hold for kFloatType, which lies below them, and the code 0x12 between the two has no
// constant here.
inline constexpr uint32_t kByteType = 0x13;
// Stands for two-byte integers whatever their sign: there is one code for each width, and the
// stream list has a separate word, kSigned.
inline constexpr uint32_t kShortType = 0x14;
// The four-byte integers have the same size as a 32-bit float, so the size of a component alone
// does not tell the two types apart; kType does.
inline constexpr uint32_t kIntType = 0x15;
}  // namespace lwp_stream_word

// The same lists read the other way, for a reader that names what a state set holds. The record words of a texture
// unit and of a vertex stream are named from their own first word.
inline constexpr std::array kLwpStateWordNames{ZRV_LWP_STATE_WORDS(ZRV_LWP_WORD_NAME)};
// The array takes its length from the list, so a new row needs no change here. The rows are not
// sorted by number, as kBorderColor at 11 stands before kBaseLevel at 8, so a search has to go
// through them all and cannot halve the range. To name word 236 of a set, subtract 154, which
// leaves 82: that is unit 82 / 33 = 2 and offset 82 % 33 = 16, the row kFormat.
inline constexpr std::array kLwpUnitWordNames{ZRV_LWP_UNIT_WORDS(ZRV_LWP_WORD_NAME)};
// Works like the table above, with the streams' base and stride: word 1080 is 23 words past 1057,
// hence stream 2 and offset 3, kStride. A reader must expect to find no row, as it does for offset
// 9 of each stream. The two row macros are dropped after this last use, while the three lists stay
// defined, so a file that includes this header can expand them with a macro of its own.
inline constexpr std::array kLwpStreamWordNames{ZRV_LWP_STREAM_WORDS(ZRV_LWP_WORD_NAME)};

#undef ZRV_LWP_WORD_CONSTANT
#undef ZRV_LWP_WORD_NAME

}  // namespace zrv::gl
