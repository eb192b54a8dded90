// The software rasteriser. Both sides cover the window with right triangles whose legs are 32 pixels long.
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include <GL/glext.h>

#include "bench/harness.h"

namespace zrv::bench {
namespace {

// Times the software rasteriser by tiling the window with squares of two triangles each, and sets
// it against a hand-written span loop. Attributes::At is the common source: the driver side
// evaluates it at vertices and leaves interpolation to the GL, while the reference evaluates it at
// the start of each span and steps it with Add. Both sides take their texture from MakeTexels.
// kLeg must divide kSize, or the reference would run past the end of a row, and kTextureSide must
// be a power of two for the mask in Modulate.
constexpr int kSize = Session::kSize;
constexpr int kLeg = 32;
constexpr int kTextureSide = 64;

// Every attribute is linear over the window, so that a reference needs no set-up of its own for each triangle.
struct Attributes {
  static Attributes At(float x, float y) {
    const float u = x / kSize, v = y / kSize;
    return {0.25f + 0.5f * u, {u, v, 1 - u, 1}, 4 * u, 4 * v, 1 + v};
  }

  // Moves one pixel to the right when given the step in TimeReference, whose members are the x
  // derivatives of At; a change to At must be made there too.
  void Add(const Attributes& step) {
    z += step.z;
    for (int i = 0; i < 4; ++i) colour[i] += step.colour[i];
    s += step.s;
    t += step.t;
    q += step.q;
  }

  float z;
  std::array<float, 4> colour;
  float s, t, q;
};

std::vector<uint32_t> MakeTexels() {
  std::vector<uint32_t> texels(kTextureSide * kTextureSide);
  // The product wraps at 32 bits, so each call yields the same image and both sides filter the
  // same texels.
  for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = i * 0x9E3779B1;
  return texels;
}

// Sixteen instructions: the textured fill's modulation, with a little arithmetic of no net effect around it.
constexpr std::string_view kTexturedProgram = R"(!!ARBfp1.0
TEMP texel, colour, spare;
TEX texel, fragment.texcoord[0], texture[0], 2D;
MOV colour, fragment.color;
MUL spare, texel, 0.5;
ADD spare, spare, spare;
SUB spare, spare, texel;
MAD spare, spare, 0, texel;
MAX spare, spare, 0;
MIN spare, spare, 1;
DP4 colour.w, colour, {0, 0, 0, 1};
LRP spare, 1, spare, texel;
CMP spare, spare, texel, spare;
ABS spare, spare;
MOV colour.xyz, colour;
FRC texel.w, 0.5;
MUL colour, colour, spare;
MOV result.color, colour;
END)";

// Run this once the session exists, as wglGetProcAddress answers for the current context.
void UseTexturedProgram() {
  const auto load =
      reinterpret_cast<void(APIENTRY*)(GLenum, GLenum, GLsizei, const void*)>(wglGetProcAddress("glProgramStringARB"));
  load(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, kTexturedProgram.size(), kTexturedProgram.data());
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
}

enum class Shading { kColour, kTexture, kProgram };

// Programs are offered from the third generation on.
template <Shading kShading, sim::Generation kBoard = sim::Generation::kG1>
void TimeDriver(benchmark::State& state) {
  const Session session(Path::kSoftware, kBoard);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // Depth is cleared only once, so later passes meet their own depths; GL_LESS would reject them
  // and time an empty fill.
  glDepthFunc(GL_LEQUAL);
  // The program samples unit 0, so it needs the texture as well.
  constexpr bool Textured = kShading != Shading::kColour;
  if (Textured) {
    // Only level 0 is supplied, and the default minifying filter would need mipmaps to make the
    // texture complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureSide, kTextureSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 MakeTexels().data());
    glEnable(GL_TEXTURE_2D);
  }
  if (kShading == Shading::kProgram) UseTexturedProgram();
  Time(state, [] {
    glBegin(GL_TRIANGLES);
    for (int cell = 0; cell < kSize / kLeg * (kSize / kLeg); ++cell) {
      // Bit 0 of a corner is its x offset and bit 1 its y offset: 3 lies opposite 0, and both
      // triangles share that diagonal.
      for (int corner : {0, 1, 3, 0, 3, 2}) {
        const float x = (cell % (kSize / kLeg) + corner % 2) * kLeg, y = (cell / (kSize / kLeg) + corner / 2) * kLeg;
        const Attributes at = Attributes::At(x, y);
        glColor4fv(at.colour.data());
        if (Textured) glTexCoord4f(at.s, at.t, 0, at.q);
        glVertex3f(x, y, 1 - 2 * at.z);
      }
    }
    glEnd();
    glFinish();
  });
}

void Modulate(std::array<float, 4>& colour, const Attributes& at, const uint32_t* texels) {
  const float u = at.s / at.q * kTextureSide - 0.5f, v = at.t / at.q * kTextureSide - 0.5f;
  // Floor, not truncation, keeps the weights in 0 to 1: at s = 0, u is -0.5, so x is -1 and a is
  // 0.5, and the mask turns column -1 into 63, as a repeating texture does.
  const int x = static_cast<int>(std::floor(u)), y = static_cast<int>(std::floor(v));
  const float a = u - x, b = v - y;
  const auto texel = [texels](int x, int y) {
    return texels[(y & (kTextureSide - 1)) * kTextureSide + (x & (kTextureSide - 1))];
  };
  const uint32_t corners[] = {texel(x, y), texel(x + 1, y), texel(x, y + 1), texel(x + 1, y + 1)};
  for (int i = 0; i < 4; ++i) {
    const auto channel = [&](int corner) { return static_cast<float>(corners[corner] >> 8 * i & 0xFF); };
    colour[i] *= ((channel(0) * (1 - a) + channel(1) * a) * (1 - b) + (channel(2) * (1 - a) + channel(3) * a) * b) *
                 (1 / 255.0f);
  }
}

template <bool Textured>
void TimeReference(benchmark::State& state) {
  std::vector<uint32_t> pixels(kSize * kSize), depths(kSize * kSize, 0xFFFFFF);
  const std::vector<uint32_t> texels = MakeTexels();
  // Hidden from the compiler by the next line, so that it cannot fold the zero steps away.
  Attributes step = {0.5f / kSize, {1.0f / kSize, 0, -1.0f / kSize, 0}, 4.0f / kSize, 0, 0};
  benchmark::DoNotOptimize(step);

  const auto fillSpan = [&](int x, int end, int y) {
    for (Attributes at = Attributes::At(x + 0.5f, y + 0.5f); x < end; ++x, at.Add(step)) {
      // Depth has 24 bits: 0.25 becomes 4194303. Equal depths pass below, as with GL_LEQUAL.
      const auto depth = static_cast<uint32_t>(at.z * 0xFFFFFF);
      if (depth > depths[y * kSize + x]) continue;
      std::array<float, 4> colour = at.colour;
      if constexpr (Textured) Modulate(colour, at, texels.data());
      const auto byte = [&](int i) { return static_cast<uint32_t>(colour[i] * 255 + 0.5f); };
      depths[y * kSize + x] = depth;
      pixels[y * kSize + x] = byte(3) << 24 | byte(0) << 16 | byte(1) << 8 | byte(2);
    }
  };
  Time(state, [&] {
    for (int top = 0; top < kSize; top += kLeg) {
      for (int left = 0; left < kSize; left += kLeg) {
        // The diagonal pixel belongs to this triangle alone: its rows shrink from 32 pixels to 1,
        // the other's grow from 0 to 31, and 528 + 496 covers the 1024 once each.
        for (int row = 0; row < kLeg; ++row) fillSpan(left + row, left + kLeg, top + row);
        for (int row = 0; row < kLeg; ++row) fillSpan(left, left + row, top + row);
      }
    }
    benchmark::DoNotOptimize(pixels.data());
  });
}

const Row fill("fill", 1.2, TimeDriver<Shading::kColour>, TimeReference<false>);
const Row textured("textured", 3, TimeDriver<Shading::kTexture>, TimeReference<true>);
// Against the driver's own fixed-function fill of the same picture.
const Row program("textured program", 4, TimeDriver<Shading::kProgram, sim::Generation::kG3>,
                  TimeDriver<Shading::kTexture, sim::Generation::kG3>);

}  // namespace
}  // namespace zrv::bench
