#include "platform/adapter/engine/rectangle.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/adapter/engine/g1/registers.h"
#include "platform/adapter/engine/g2/registers.h"
#include "platform/adapter/engine/raster/pixel_layout.h"
#include "platform/adapter/engine/surface.h"
#include "platform/adapter/engine/texture/combiner.h"
#include "platform/adapter/engine/texture/registers.h"
#include "platform/adapter/engine/texture/stages.h"
#include "platform/adapter/engine/texture/texels.h"

namespace sim {
namespace {

using Colour = DrawVertex::Vector;

// The registers that the first two generations keep at the same places go by the first generation's names.
using namespace g1::reg;
constexpr uint32_t kCoordinateMode = texture::unit_modes::kRegister;
constexpr uint32_t kTextureFilter = texture::unit_block::kFirst + texture::unit_block::kFilter;
constexpr uint32_t kTextureFormat = texture::unit_block::kFirst + texture::unit_block::kFormat;
constexpr uint32_t kTextureAddress = texture::unit_block::kFirst + texture::unit_block::kAddress;
constexpr uint32_t kColourCombine = texture::unit_block::kFirst + texture::unit_block::kColourCombine;
constexpr uint32_t kAlphaCombine = texture::unit_block::kFirst + texture::unit_block::kAlphaCombine;
constexpr uint32_t kUnitFactor = texture::unit_block::kFirst + texture::unit_block::kFactor;
constexpr uint32_t kTextureSize = texture::kRectangleSize;  // Unit 0's, then its pitch.
constexpr uint32_t kTexturePitch = texture::kRectangleSize + 1;
constexpr uint32_t kUnitRouting = g2::reg::kUnitRouting;

// The enables of the units after the first.
constexpr uint32_t LaterUnits(int firstUnit, int units) { return ((1u << units) - 2) << firstUnit; }

// Where a generation keeps what decides whether a rectangle is plain and how it is drawn. Both lay out their targets,
// tests and set-up alike, but the second turns its stipples and scissor on in a word of its own, has three more units
// and a combiner program in place of the units' combiners, swapped the stencil's operations where the depth test
// passes and fails, and has no set-up bit for the viewport: the corners that reach this engine are the surface's.
struct FieldPlaces {
  uint32_t enables;         // The units, colour sum, fog and the alpha test.
  uint32_t colourControl;   // Blending, the plane mask, the logic op, the stencil and depth tests.
  uint32_t setUp;           // Shading, and on the first generation the viewport.
  uint32_t stippleEnables;  // The polygon stipple and the scissor.
  int firstUnit;
  uint32_t laterUnits;
  int stencilDepthPassLow;
  bool stages;  // The combiner's stages colour each pixel, from the interpolated colours and the texel.
  bool viewportBit;
};

constexpr FieldPlaces kFirstGeneration{
    .enables = g1::reg::kEnables,
    .colourControl = g1::reg::kColourControl,
    .setUp = g1::reg::kSetUp,
    .stippleEnables = g1::reg::kEnables,
    .firstUnit = g1::enables::kFirstUnit,
    .laterUnits = LaterUnits(g1::enables::kFirstUnit, texture::kUnits),
    .stencilDepthPassLow = g1::depth_control::kStencilDepthPassLow,
    .stages = false,
    .viewportBit = true,
};

constexpr FieldPlaces kSecondGeneration{
    .enables = g2::reg::kPixelControl,
    .colourControl = g2::reg::kRenderControl,
    .setUp = g2::reg::kRasterA,
    .stippleEnables = g2::reg::kRasterB,
    .firstUnit = g2::pixel_control::kFirstUnit,
    .laterUnits = LaterUnits(g2::pixel_control::kFirstUnit, g2::pixel_control::kUnits),
    .stencilDepthPassLow = g2::depth_control::kStencilDepthPassLow,
    .stages = true,
    .viewportBit = false,
};

constexpr uint32_t kAlways = 7;
constexpr uint32_t kKeep = 0, kReplace = 2;
constexpr int32_t kLargestSurface = 2048;

const PixelLayout* TextureLayout(uint32_t code) {
  constexpr uint32_t kRedFirst8888 = 22;
  constexpr const PixelLayout* kLayouts[] = {&kGrey8,  &kGreyAlpha88, &kRgb332,  &kArgb1555,
                                             &kRgb565, &kArgb4444,    &kArgb8888};
  if (code == kRedFirst8888) return &kAbgr8888;
  return code < std::size(kLayouts) ? kLayouts[code] : nullptr;
}

uint32_t Load(const Chip& chip, const Surface& surface, uint32_t x, uint32_t y) {
  uint32_t pixel = 0;
  surface.ReadRow(chip, x, y, {reinterpret_cast<uint8_t*>(&pixel), surface.bytesPerPixel});
  return pixel;
}

// Replaces the bits of `mask` in every pixel of the box.
template <typename PixelAt>
void Paint(Chip& chip, const Surface& surface, const Box& box, uint32_t mask, PixelAt pixelAt) {
  if (box.Empty() || mask == 0) return;
  if (box.left < 0 || box.top < 0 || box.right * surface.bytesPerPixel > surface.pitch) {
    return chip.Fault("a rectangle lies outside its surface");
  }
  std::vector<uint8_t> row(box.Width() * surface.bytesPerPixel);
  for (int32_t y = box.top; y < box.bottom; ++y) {
    if (!surface.ReadRow(chip, box.left, y, row)) return;
    uint8_t* byte = row.data();
    if (surface.bytesPerPixel == 4) {
      // A word at a time, as its bytes one after another are replaced.
      for (int32_t x = box.left; x < box.right; ++x, byte += 4) {
        uint32_t word;
        std::memcpy(&word, byte, sizeof word);
        word ^= (word ^ pixelAt(x, y)) & mask;
        std::memcpy(byte, &word, sizeof word);
      }
    } else {
      for (int32_t x = box.left; x < box.right; ++x) {
        const uint32_t pixel = pixelAt(x, y);
        for (uint32_t i = 0; i < surface.bytesPerPixel; ++i, ++byte) *byte ^= (*byte ^ pixel >> 8 * i) & mask >> 8 * i;
      }
    }
    surface.WriteRow(chip, box.left, y, row);
  }
}

class Texture {
 public:
  Texture(const Chip& chip, const PixelLayout& layout)
      : chip_(chip), layout_(layout), filter_(chip.Stored(kTextureFilter)) {
    using namespace texture;
    const uint32_t formatWord = chip.Stored(kTextureFormat);
    const uint32_t addressWord = chip.Stored(kTextureAddress);
    const bool anySize = Bit(formatWord, format::kRectangle);
    const bool micro = Bits(addressWord, address::kTileModeHigh, address::kTileModeLow) == 1;
    // The first generation addresses unit 0 in texels by a mode bit; the second a texture of any size while the
    // routing says that some unit samples one (a plain copy of such a texture leaves that bit clear).
    inTexels_ = chip.board().generation == Generation::kG2
                    ? anySize && Bit(chip.Stored(kUnitRouting), g2::unit_routing::kSamplesAnySize)
                    : Bit(chip.Stored(kCoordinateMode), unit_modes::kRectangle);
    const uint32_t size = chip.Stored(kTextureSize);
    width_ = anySize ? Bits(size, rectangle::kWidthHigh, 0) + 1
                     : 1 << Bits(formatWord, format::kWidthLog2High, format::kWidthLog2Low);
    height_ = anySize ? Bits(size, rectangle::kHeightHigh, rectangle::kHeightLow) + 1
                      : 1 << Bits(formatWord, format::kHeightLog2High, format::kHeightLog2Low);

    // The register gives the pitch of a pair of rows when they are interleaved.
    const uint32_t rows = micro ? 2 : 1;
    constexpr uint32_t kFetchBytes = 32;
    const uint32_t fetches = Bits(chip.Stored(kTexturePitch), rectangle::kPitchHigh, rectangle::kPitchLow);
    const uint32_t pitch = anySize ? (fetches + 1) * kFetchBytes : std::max(width_ * layout.bytes * rows, kFetchBytes);
    surface_ = {
        addressWord & address::kAddressMask, pitch / rows,
        (Bit(addressWord, address::kMacroTiled) ? Surface::kMacroTiled : 0) | (micro ? Surface::kMicroTiled : 0),
        layout.bytes};
  }

  Colour Sample(float s, float t) const {
    const float u = inTexels_ ? s : s * width_;
    const float v = inTexels_ ? t : t * height_;
    if (!texture::Bit(filter_, texture::filter::kMagnifyLinear)) return Fetch(std::floor(u), std::floor(v));

    // Weights have eight bits, so that a copy at its own size is exact.
    const float x = std::round((u - 0.5f) * 256) / 256, left = std::floor(x);
    const float y = std::round((v - 0.5f) * 256) / 256, top = std::floor(y);
    Colour sum{};
    for (int corner = 0; corner < 4; ++corner) {
      const float weight = (corner & 1 ? x - left : 1 - (x - left)) * (corner & 2 ? y - top : 1 - (y - top));
      if (weight == 0) continue;
      const Colour texel = Fetch(left + (corner & 1), top + (corner >> 1));
      for (int i = 0; i < 4; ++i) sum[i] += weight * texel[i];
    }
    return sum;
  }

 private:
  static uint32_t Wrap(float coordinate, int32_t size, uint32_t mode) {
    int32_t i = std::fmin(std::fmax(coordinate, -1e6f), 1e6f);
    if (mode == 0) return (i % size + size) % size;
    if (mode % 2 == 1 && i < 0) i = -1 - i;
    if (mode == 1) return i / size % 2 == 0 ? i % size : size - 1 - i % size;
    return std::clamp(i, 0, size - 1);
  }

  Colour Fetch(float x, float y) const {
    using namespace texture::filter;
    return layout_.Unpack(Load(chip_, surface_, Wrap(x, width_, texture::Bits(filter_, kWrapSHigh, kWrapSLow)),
                               Wrap(y, height_, texture::Bits(filter_, kWrapTHigh, kWrapTLow))));
  }

  const Chip& chip_;
  const PixelLayout& layout_;
  uint32_t filter_;
  bool inTexels_;
  int32_t width_;
  int32_t height_;
  Surface surface_;
};

class Rectangle {
 public:
  Rectangle(Chip& chip, const Draw& draw)
      : chip_(chip),
        draw_(draw),
        fields_(chip.board().generation == Generation::kG2 ? kSecondGeneration : kFirstGeneration) {}

  bool IsPlain() {
    if (!HasRectangleShape() || !CornersAgree() || !IsInWindowSpace() || !ReplacesPixels()) return false;
    if (!fields_.stages) return CombinesAsThisEngineCan();
    // A program that runs before the units sample, or that holds a code with no known meaning, is the rasteriser's.
    stages_ = texture::StageProgram::Read(chip_);
    return !stages_->twoPasses && !stages_->unknownState;
  }

  void Rasterise() const {
    const Box box = Covered();
    if (box.Empty()) return;
    PaintColour(box);
    PaintDepthAndStencil(box);
    chip_.Stored(kPassedPixels) += box.Width() * box.Height();
  }

 private:
  uint32_t Bits(uint32_t index, int low, int count = 1) const {
    return chip_.Stored(index) >> low & ((1u << count) - 1);
  }
  float Viewport(uint32_t i) const { return std::bit_cast<float>(chip_.Stored(kViewport + i)); }
  bool UsesViewport() const { return fields_.viewportBit && Bits(fields_.setUp, g1::set_up::kViewport); }
  bool Textured() const { return Bits(fields_.enables, fields_.firstUnit); }
  bool TestsStencil() const { return Bits(fields_.colourControl, pixel_regs::colour_control::kStencil); }
  bool TestsDepth() const { return Bits(fields_.colourControl, pixel_regs::colour_control::kDepth); }
  uint32_t DepthFormat() const { return Bits(kDepthControl, pixel_regs::depth_control::kFormatLow, 4); }
  uint32_t StencilDepthPass() const { return Bits(kDepthControl, fields_.stencilDepthPassLow, 3); }

  float Coordinate(const DrawVertex& vertex, int axis) const {
    return vertex.position[axis] + (UsesViewport() ? Viewport(2 * axis + 1) : 0);
  }

  // The first vertex that lies elsewhere along an axis.
  const DrawVertex& Across(int axis) const {
    const auto& v = draw_.vertices;
    return v[1].position[axis] != v[0].position[axis] ? v[1] : v[2];
  }

  // The rasteriser completes three corners, one of which lies beside both others, by the corner opposite that one, and
  // draws a strip of four as two triangles that meet along the diagonal between its second and third corners.
  bool HasRectangleShape() const {
    const size_t corners = draw_.primitive == Primitive::kRectangles      ? 3
                           : draw_.primitive == Primitive::kTriangleStrip ? 4
                                                                          : 0;
    if (draw_.fromArrays || corners == 0 || draw_.vertices.size() != corners) return false;
    const auto differ = [](const DrawVertex& a, const DrawVertex& b) {
      return (a.position[0] != b.position[0]) + (a.position[1] != b.position[1]);
    };
    const auto beside = [&](const DrawVertex& a, const DrawVertex& b) { return differ(a, b) == 1; };
    const auto opposite = [&](const DrawVertex& a, const DrawVertex& b) { return differ(a, b) == 2; };
    const auto& v = draw_.vertices;
    const bool inOrder = corners == 3
                             ? beside(v[0], v[1]) + beside(v[1], v[2]) + beside(v[0], v[2]) == 2 &&
                                   opposite(v[0], v[1]) + opposite(v[1], v[2]) + opposite(v[0], v[2]) == 1
                             : beside(v[0], v[1]) && beside(v[0], v[2]) && opposite(v[1], v[2]) && opposite(v[0], v[3]);
    return inOrder && std::ranges::all_of(draw_.vertices, [this](const DrawVertex& vertex) {
             const auto onAnEdge = [&](int axis) {
               return vertex.position[axis] == draw_.vertices[0].position[axis] ||
                      vertex.position[axis] == Across(axis).position[axis];
             };
             return onAnEdge(0) && onAnEdge(1) && vertex.position[3] == 1;
           });
  }

  // The pixels take one colour and one depth, as the corners agree on them; a texture's s follows x alone and its t
  // y alone, undivided.
  bool CornersAgree() const {
    const DrawVertex& first = draw_.vertices[0];
    const auto follows = [&](const DrawVertex& vertex, int axis) {
      const DrawVertex& edge = vertex.position[axis] == first.position[axis] ? first : Across(axis);
      return vertex.texCoord[0][axis] == edge.texCoord[0][axis];
    };
    const bool textured = Textured();
    return std::ranges::all_of(draw_.vertices, [&](const DrawVertex& vertex) {
      return vertex.position[2] == first.position[2] && vertex.colour == first.colour &&
             vertex.secondaryColour == first.secondaryColour && vertex.fog == first.fog &&
             (!textured || (follows(vertex, 0) && follows(vertex, 1) && vertex.texCoord[0][2] == 1));
    });
  }

  // On the first generation unit 0 samples a plain texture by the first set of coordinates, and its combiner, when it
  // runs, holds only codes with a meaning. Without its combiner the unit's texel colours nothing.
  bool CombinesAsThisEngineCan() {
    namespace enables = texture::enables;
    namespace format = texture::format;
    if (!Textured()) return true;
    const uint32_t enablesWord = chip_.Stored(enables::kRegister);
    const uint32_t formatWord = chip_.Stored(kTextureFormat);
    if (texture::Bit(enablesWord, enables::kBump) || texture::Bit(enablesWord, enables::kVolumeOnUnit0) ||
        texture::Bit(formatWord, format::kCubeMap) ||
        texture::Bits(formatWord, format::kCoordinateSetHigh, format::kCoordinateSetLow) != 0) {
      return false;
    }
    unitCombines_ = texture::Bit(enablesWord, enables::kUnitCombines);
    texture::CombineInputs inputs;
    return !unitCombines_ ||
           !texture::Combine(chip_.Stored(kColourCombine), chip_.Stored(kAlphaCombine), {}, inputs).unknownState;
  }

  bool IsInWindowSpace() const { return !UsesViewport() || (Viewport(0) == 1 && Viewport(2) == 1); }

  bool ReplacesPixels() const {
    constexpr uint32_t kColourSumFogAndAlphaTest = 1u << pixel_regs::pixel_enables::kColourSum |
                                                   1u << pixel_regs::pixel_enables::kFog |
                                                   1u << pixel_regs::pixel_enables::kAlphaTest;
    constexpr uint32_t kBlendAndLogicOp =
        1u << pixel_regs::colour_control::kBlend | 1u << pixel_regs::colour_control::kLogicOp;
    return !(chip_.Stored(fields_.enables) & (fields_.laterUnits | kColourSumFogAndAlphaTest)) &&
           !Bits(fields_.stippleEnables, pixel_regs::stipple_enables::kPolygonStipple) &&
           !(chip_.Stored(fields_.colourControl) & kBlendAndLogicOp) &&
           (!TestsDepth() || Bits(kDepthControl, pixel_regs::depth_control::kFunctionLow, 3) == kAlways) &&
           KeepsToStencil();
  }

  // A stencil test that always passes, where the depth test passes too: the rectangle keeps the stencil or replaces it
  // by the reference, and leaves any other operation to the rasteriser.
  bool KeepsToStencil() const {
    if (!TestsStencil()) return true;
    const uint32_t pass = StencilDepthPass();
    return Bits(kDepthControl, pixel_regs::depth_control::kStencilFunctionLow, 3) == kAlways &&
           (pass == kKeep || pass == kReplace);
  }

  // The pixels whose centres lie inside, and that neither clip removes.
  Box Covered() const {
    const auto edges = [this](int axis) {
      const auto pixel = [&](const DrawVertex& vertex) -> int32_t {
        return std::ceil(std::fmin(std::fmax(Coordinate(vertex, axis), 0), kLargestSurface) - 0.5f);
      };
      return std::ranges::minmax({pixel(draw_.vertices[0]), pixel(Across(axis))});
    };
    const auto at = [this](uint32_t index, int low) { return static_cast<int32_t>(Bits(index, low, 14)); };

    Box box = {edges(0).min, edges(1).min, edges(0).max, edges(1).max};
    if (Bits(fields_.stippleEnables, pixel_regs::stipple_enables::kScissor)) {
      box =
          box.Intersect({at(kScissorStart, 0), at(kScissorStart, 16), at(kScissorEnd, 0) + 1, at(kScissorEnd, 16) + 1});
    }
    if (Bits(kWindowClipControl, kClipToWindowRectangle)) {
      const int32_t x = at(kWindowClip, 0), y = at(kWindowClip, 16);
      box = box.Intersect({x, y, x + at(kWindowClip + 1, 0) + 1, y + at(kWindowClip + 1, 16) + 1});
    }
    return box;
  }

  Surface SurfaceAt(uint32_t address, uint32_t pitch, uint32_t bytesPerPixel) const {
    return {chip_.Stored(address) & ~0xFu, Bits(pitch, 3, 10) * 8 * bytesPerPixel, Bits(pitch, 16, 2), bytesPerPixel};
  }

  float TexCoord(int32_t pixel, int axis) const {
    const DrawVertex& from = draw_.vertices[0];
    const DrawVertex& to = Across(axis);
    const float along = (pixel + 0.5f - Coordinate(from, axis)) / (to.position[axis] - from.position[axis]);
    return std::lerp(from.texCoord[0][axis], to.texCoord[0][axis], along);
  }

  // What the second generation's stages or the first's combiner of unit 0 make of the flat colour and the texel.
  Colour Coloured(const Colour& flat, const Colour* texel) const {
    const DrawVertex& corner = draw_.vertices[0];
    if (stages_) {
      texture::StageRegisters registers{};
      if (texel) registers[0] = *texel;
      return stages_->Run(flat, corner.secondaryColour, registers);
    }
    if (!texel || !unitCombines_) return flat;
    texture::CombineInputs inputs{.primary = flat,
                                  .secondary = corner.secondaryColour,
                                  .factor = texture::UnpackArgb(chip_.Stored(kUnitFactor)),
                                  .fog = draw_.format & vertex_bits::kFog ? std::clamp(corner.fog[0], 0.0f, 1.0f) : 1};
    inputs.textures[0] = *texel;
    return texture::Combine(chip_.Stored(kColourCombine), chip_.Stored(kAlphaCombine), flat, inputs).colour;
  }

  void PaintColour(const Box& box) const {
    const uint32_t mask =
        Bits(fields_.colourControl, pixel_regs::colour_control::kPlaneMask) ? chip_.Stored(kPlaneMask) : ~0u;
    if (mask == 0) return;
    const bool textured = Textured();
    const PixelLayout* target = TargetLayout(Bits(fields_.colourControl, 10, 4));
    const PixelLayout* source = TextureLayout(Bits(kTextureFormat, 0, 5));
    if (!target || (textured && !source))
      return chip_.Fault("a rectangle has a colour or texture format that it cannot use");
    const Surface surface = SurfaceAt(kColourAddress, kColourPitch, target->bytes);
    // Without shading bits for the primary colour the solid colour stands for the corners'.
    const bool shaded = Bits(fields_.setUp, 8, 4) != 0;
    const Colour flat = shaded ? draw_.vertices[0].colour : kArgb8888.Unpack(chip_.Stored(kSolidColour));

    if (textured) {
      const Texture texture(chip_, *source);
      return Paint(chip_, surface, box, mask, [&](int32_t x, int32_t y) {
        const Colour texel = texture.Sample(TexCoord(x, 0), TexCoord(y, 1));
        return target->Pack(Coloured(flat, &texel));
      });
    }
    const uint32_t pixel = target->Pack(Coloured(flat, nullptr));
    Paint(chip_, surface, box, mask, [pixel](int32_t, int32_t) { return pixel; });
  }

  void PaintDepthAndStencil(Box box) const {
    const uint32_t format = DepthFormat();
    const uint32_t depthBits = format == 0 ? 0xFFFF : format == 2 ? 0xFFFFFF : ~0u;
    uint32_t mask = TestsDepth() && Bits(kDepthControl, pixel_regs::depth_control::kWrite) ? depthBits : 0;
    if (TestsStencil() && format == 2 && StencilDepthPass() == kReplace) mask |= Bits(kStencil, 24, 8) << 24;
    if (mask == 0) return;
    if (Bits(kDepthPitch, 16, 2) != 0) return chip_.Fault("the simulated engine draws into linear depth surfaces only");

    // A window's own depth surface beside the shared screen starts at the window's corner.
    if (Bits(fields_.colourControl, pixel_regs::colour_control::kPrivateDepth)) {
      const auto offset = [this](int low) { return static_cast<int32_t>(Bits(kDepthOffset, low, 12) << 20) >> 20; };
      box = {box.left + offset(0), box.top + offset(16), box.right + offset(0), box.bottom + offset(16)};
    }
    const float z = std::fmin(std::fmax(draw_.vertices[0].position[2], 0), 1);
    const uint32_t value = std::llround(double{z} * depthBits) | (format == 2 ? Bits(kStencil, 0, 8) << 24 : 0);
    Paint(chip_, SurfaceAt(kDepthAddress, kDepthPitch, format == 0 ? 2 : 4), box, mask,
          [value](int32_t, int32_t) { return value; });
  }

  Chip& chip_;
  const Draw& draw_;
  const FieldPlaces& fields_;
  std::optional<texture::StageProgram> stages_;
  bool unitCombines_ = false;
};

}  // namespace

bool RasteriseIfPlainRectangle(Chip& chip, const Draw& draw) {
  Rectangle rectangle(chip, draw);
  if (!rectangle.IsPlain()) return false;
  rectangle.Rasterise();
  return true;
}

}  // namespace sim
