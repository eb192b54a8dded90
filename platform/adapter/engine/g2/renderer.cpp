#include "platform/adapter/engine/g2/renderer.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/adapter/engine/g2/raster_registers.h"
#include "platform/adapter/engine/g2/registers.h"
#include "platform/adapter/engine/g2/vertex_engine.h"
#include "platform/adapter/engine/raster/assemble.h"
#include "platform/adapter/engine/raster/clip.h"
#include "platform/adapter/engine/raster/setup.h"

namespace sim::g2 {
namespace {

using namespace raster;

// The vertex format of a window rectangle whose corners bring a fog factor.
constexpr uint32_t kFogged = 0x20;

// Which of a program's outputs the engine hands on to the rasteriser: bit 0 the position, 8 and 9 the primary and
// secondary colours, 16 and up each unit's coordinates, 24 the fog. The back colours go on whenever they are written.
constexpr uint32_t kRoutesPrimary = 1u << 8, kRoutesSecondary = 1u << 9, kFirstRoutedUnit = 16, kRoutesFog = 1u << 24;

// The lanes that a program left unwritten keep these values.
constexpr Vec4 kNoColour = {0, 0, 0, 1};
constexpr Vec4 kNoSecondary = {0, 0, 0, 0};
constexpr Vec4 kNoCoordinates = {0, 0, 0, 1};

Vec4 Lanes(const VertexOutputs::Output& output, const Vec4& unwritten) {
  Vec4 value = unwritten;
  for (uint32_t lane = 0; lane < 4; ++lane) {
    if (output.written >> lane & 1) value[lane] = output.value[lane];
  }
  return value;
}

// Colours are clamped at each vertex, before they are interpolated.
Vec4 Colour(const VertexOutputs::Output& output, const Vec4& unwritten) {
  Vec4 value = Lanes(output, unwritten);
  for (float& channel : value) channel = std::clamp(channel, 0.0f, 1.0f);
  return value;
}

// The vertex that the rasteriser gets from what a program made of one vertex, already in clip space. A program that
// wrote a back colour is two-sided: back faces take its back colours, and one left unwritten repeats the front's.
ClipVertex FromProgram(const VertexOutputs& outputs, uint32_t routing) {
  ClipVertex out;
  out.clip = Lanes(outputs.position, {0, 0, 0, 1});
  out.eye = out.clip;
  const Vec4 primary = routing & kRoutesPrimary ? Colour(outputs.colours[0], kNoColour) : kNoColour;
  const Vec4 secondary = routing & kRoutesSecondary ? Colour(outputs.colours[1], kNoSecondary) : kNoSecondary;
  std::ranges::copy(primary, &out.attributes[kColour]);
  std::ranges::copy(secondary, &out.attributes[kSecondary]);
  const Vec4 backPrimary = outputs.colours[2].written ? Colour(outputs.colours[2], kNoColour) : primary;
  const Vec4 backSecondary = outputs.colours[3].written ? Colour(outputs.colours[3], kNoSecondary) : secondary;
  std::ranges::copy(backPrimary, out.back.begin());
  std::ranges::copy(backSecondary, out.back.begin() + 4);
  out.attributes[kFog] = routing & kRoutesFog && outputs.fog.written & 1 ? outputs.fog.value[0] : 0;
  for (uint32_t unit = 0; unit < texture::kUnits; ++unit) {
    const bool routed = (routing >> (kFirstRoutedUnit + unit) & 1) != 0;
    std::ranges::copy(routed ? Lanes(outputs.texCoords[unit], kNoCoordinates) : kNoCoordinates,
                      &out.attributes[kTexture + 4 * unit]);
  }
  return out;
}

// The texture units and combiner of a draw, with a one-pass stage program run on the channels of its values together.
class StagedShading final : public FragmentShading {
 public:
  explicit StagedShading(const Texturing& texturing) : texturing_(texturing), stages_(texturing.OnePassStages()) {}

  bool Active() const override { return texturing_.Active(); }
  bool UsesUnit(uint32_t unit) const override { return texturing_.UsesUnit(unit); }
  bool ShadesAlike() const override { return texturing_.ShadesAlike(); }
  ShadedFragment Run(const TexturedFragment& fragment) const override {
    if (stages_ == nullptr) return texturing_.Run(fragment);
    return {.colour =
                stages_->RunTogether(fragment.primary, fragment.secondary, texturing_.StageRegistersOf(fragment))};
  }

 private:
  const Texturing& texturing_;
  const texture::StageProgram* stages_;
};

bool ProgramSizesPoints(const Chip& chip) { return !Flag(chip.Stored(reg::kPointOutputs), point_outputs::kStateSize); }

// The whole part of the size that the program wrote, within one pixel and the raster's maximum; a point whose size
// was not written keeps the state's.
float PointSize(const Chip& chip, const VertexOutputs& outputs, float stateSize) {
  if ((outputs.pointSize.written & 1) == 0) return stateSize;
  const uint32_t maximum = Field(chip.Stored(reg::kPointRaster), point_raster::kMaximumHigh, point_raster::kMaximumLow);
  const float largest = std::max(1.0f, maximum / 16.0f);
  const float size = outputs.pointSize.value[0];
  return std::isnan(size) ? 1.0f : std::floor(std::clamp(size, 1.0f, largest));
}

bool TwoSided(const std::vector<VertexOutputs>& shaded) {
  return std::ranges::any_of(shaded,
                             [](const VertexOutputs& v) { return v.colours[2].written || v.colours[3].written; });
}

// The fourth corner of a quad's second triangle, and the corners of a polygon's fan, come from the primitives that
// the engine assembles itself.
class Assembly {
 public:
  Assembly(const RasterRegisters& registers, Rasteriser& rasteriser, bool twoSided, bool clipping,
           std::vector<Vec4> userPlanes)
      : registers_(registers),
        rasteriser_(rasteriser),
        twoSided_(twoSided),
        clipping_(clipping),
        clipper_(std::move(userPlanes)) {}

  // The last corner, or the first, is the one whose colours shade a flat triangle.
  void Triangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& provokingVertex) {
    const WindowVertex provoking = ToWindow(provokingVertex, registers_.viewport);
    if (!clipping_ || (clipper_.Inside(a) && clipper_.Inside(b) && clipper_.Inside(c))) {
      if (Projects(a) && Projects(b) && Projects(c)) {
        rasteriser_.Triangle(Window(a), Window(b), Window(c), provoking, twoSided_);
      }
      return;
    }
    const std::vector<ClipVertex> polygon = clipper_.Polygon({a, b, c});
    for (size_t i = 2; i < polygon.size(); ++i) {
      rasteriser_.Triangle(Window(polygon[0]), Window(polygon[i - 1]), Window(polygon[i]), provoking, twoSided_);
    }
  }
  void Triangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
    Triangle(a, b, c, registers_.firstVertexProvokes ? a : c);
  }

  void Line(ClipVertex a, ClipVertex b) {
    const WindowVertex provoking = ToWindow(registers_.firstVertexProvokes ? a : b, registers_.viewport);
    if (clipping_ ? !clipper_.Segment(a, b) : !(Projects(a) && Projects(b))) return;
    rasteriser_.Line(Window(a), Window(b), provoking);
  }

  void Point(const ClipVertex& a) {
    if (clipping_ ? clipper_.Inside(a) : Projects(a)) rasteriser_.Point(Window(a));
  }

  // Unclipped, a vertex at or behind the eye has no place in the window: what the card would draw is not known.
  bool UnprojectedVertex() const { return unprojected_; }

 private:
  WindowVertex Window(const ClipVertex& vertex) const { return ToWindow(vertex, registers_.viewport); }
  bool Projects(const ClipVertex& vertex) {
    const bool projects = vertex.clip[3] > 0;
    unprojected_ |= !projects;
    return projects;
  }

  const RasterRegisters& registers_;
  Rasteriser& rasteriser_;
  bool twoSided_;
  bool clipping_;  // Off, the primitives are drawn as they lie, over the viewport's edges too.
  bool unprojected_ = false;
  Clipper clipper_;
};

void Assemble(Primitive primitive, const std::vector<ClipVertex>& v, Assembly& assembly, bool firstProvokes) {
  struct {
    const std::vector<ClipVertex>& v;
    Assembly& assembly;
    bool firstProvokes;
    void Point(size_t i) { assembly.Point(v[i]); }
    void Line(size_t i, size_t j) { assembly.Line(v[i], v[j]); }
    void Triangle(const CutTriangle& t) {
      assembly.Triangle(v[t.a], v[t.b], v[t.c], v[firstProvokes ? t.first : t.last]);
    }
  } cut{v, assembly, firstProvokes};
  CutPrimitive(primitive, v.size(), cut);
}

}  // namespace

Renderer::Renderer(Chip& chip, const TclMemory& memory) : chip_(chip), memory_(memory), stipple_(chip) {
  chip.OnWrite(reg::kLineStipplePosition, [this](const RegisterWrite&) { stippleCounter_ = 0; });
}

void Renderer::Reset() {
  stippleCounter_ = 0;
  stipple_.Reset();
}

UnknownField Renderer::Render(const Draw& draw) {
  if (!IsCutPrimitive(draw.primitive)) return UnknownField::Of("draw control: primitive code");
  const bool shaded = (chip_.Stored(reg::kEngineControl) & engine_control::kProgram) == engine_control::kProgram;
  // The program runs on the vertices that come through the vertex registers, one by one.
  if (shaded && draw.shaded.size() != draw.vertices.size())
    return UnknownField::Of("engine control: program on fetched vertices");
  RasterRegisters registers = ReadRasterRegisters(chip_, stipple_.Rows());
  const VertexEngine engine(chip_, memory_, draw.fromInputArrays);
  // A program's fog output goes through the fog function of the output control, as the eye's distance does.
  if (!registers.fogFromVertex || shaded) engine.SetFogFunction(registers.state);
  const Texturing texturing(chip_);
  const StagedShading shading(texturing);
  FragmentStage stage(chip_, registers.state, shading);
  Rasteriser rasteriser(stage, stippleCounter_);

  std::vector<ClipVertex> vertices;
  vertices.reserve(draw.vertices.size());
  const uint32_t routing = chip_.Stored(reg::kOutputRouting);
  const bool ownMaterials = draw.materials.size() == draw.vertices.size();
  // A vertex that an index fetches again is transformed once, unless it brings a material of its own.
  const std::vector<uint32_t> firstOf = shaded || ownMaterials ? std::vector<uint32_t>{} : draw.FirstOfEachIndex();
  for (size_t i = 0; i < draw.vertices.size(); ++i) {
    if (!firstOf.empty() && firstOf[i] != i) {
      vertices.push_back(vertices[firstOf[i]]);
      continue;
    }
    const MaterialWords* material = ownMaterials ? &draw.materials[i] : nullptr;
    vertices.push_back(shaded ? FromProgram(draw.shaded[i], routing) : engine.Transform(draw.vertices[i], material));
    if (registers.solidColour) std::ranges::copy(*registers.solidColour, &vertices.back().attributes[kColour]);
  }
  const bool clipping = !Flag(chip_.Stored(reg::kOutputControl), output_control::kClippingOff);
  // The user's planes lie in eye space, which a program's vertices do not pass through.
  std::vector<Vec4> userPlanes = clipping && !shaded ? engine.ClipPlanes() : std::vector<Vec4>{};
  Assembly assembly(registers, rasteriser, shaded ? TwoSided(draw.shaded) : engine.TwoSided(), clipping,
                    std::move(userPlanes));
  if (draw.primitive == Primitive::kPoints && shaded && ProgramSizesPoints(chip_)) {
    for (size_t i = 0; i < vertices.size(); ++i) {
      registers.state.pointSize = PointSize(chip_, draw.shaded[i], registers.state.pointSize);
      assembly.Point(vertices[i]);
    }
  } else {
    Assemble(draw.primitive, vertices, assembly, registers.firstVertexProvokes);
  }
  chip_.Stored(reg::kPassedPixels) += static_cast<uint32_t>(stage.Passed());
  // The fixed functions' state does not matter to a program's vertices.
  UnknownField unknown = registers.unknownState;
  unknown.Note(texturing.UnknownState());
  if (!shaded) unknown.Note(engine.UnknownState());
  unknown.Note(assembly.UnprojectedVertex(), "clipping off: a vertex at or behind the eye");
  return unknown;
}

UnknownField Renderer::RenderWindowRectangle(const Draw& draw) {
  constexpr size_t kCorners = 4;
  if (draw.vertices.size() != kCorners) return UnknownField::Of("window rectangle: corner count");
  RasterRegisters registers = ReadRasterRegisters(chip_, stipple_.Rows());
  RasterState& state = registers.state;
  const uint32_t routing = chip_.Stored(reg::kUnitRouting);
  if (routing == unit_routing::kBitmap) state.polygonStipple = true;
  state.drawFront = state.drawBack = true;
  state.offsetEnabled = {};
  state.fogFunction = FogFunction::kFactor;
  const Texturing texturing(chip_, IsImageRouting(routing));
  const StagedShading shading(texturing);
  FragmentStage stage(chip_, state, shading);
  Rasteriser rasteriser(stage, stippleCounter_);

  std::array<WindowVertex, kCorners> corners;
  for (size_t i = 0; i < kCorners; ++i) {
    const DrawVertex& vertex = draw.vertices[i];
    WindowVertex& corner = corners[i];
    corner.x = vertex.position[0];
    corner.y = vertex.position[1];
    corner.z = vertex.position[2];
    std::copy_n(vertex.colour.begin(), 4, &corner.attributes[kColour]);
    if (registers.solidColour) std::ranges::copy(*registers.solidColour, &corner.attributes[kColour]);
    std::copy_n(vertex.secondaryColour.begin(), 4, &corner.attributes[kSecondary]);
    corner.attributes[kFog] = draw.format & kFogged ? vertex.fog[0] : 1;
    // A corner's coordinates of a set are s, t and q.
    for (uint32_t unit = 0; unit < texture::kUnits; ++unit) {
      const DrawVertex::Vector& given = vertex.texCoord[unit];
      const std::array<float, 4> strq{given[0], given[1], 0, given[2]};
      std::ranges::copy(strq, &corner.attributes[kTexture + 4 * unit]);
    }
    std::copy_n(&corner.attributes[kColour], corner.back.size(), corner.back.begin());
  }
  rasteriser.Triangle(corners[0], corners[1], corners[2], corners[3], false);
  rasteriser.Triangle(corners[2], corners[1], corners[3], corners[3], false);
  chip_.Stored(reg::kPassedPixels) += static_cast<uint32_t>(stage.Passed());
  UnknownField unknown = registers.unknownState;
  unknown.Note(texturing.UnknownState());
  return unknown;
}

}  // namespace sim::g2
