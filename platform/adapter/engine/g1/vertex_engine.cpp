/*
 * Turns object-space vertices into lit, fogged and textured clip vertices. The constructor copies
 * the control words and gathers the lights that are on, while matrices, material values and fog
 * terms are read from the chip and its memory when they are needed, so both must outlive the
 * engine. Transform finds the clip and eye positions and the eye normal first, because lighting,
 * fog and texture coordinates are made from them. The renderer also asks the engine for its clip
 * planes, culling, two-sidedness and fog function.
 */
#include "platform/adapter/engine/g1/vertex_engine.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/adapter/engine/g1/registers.h"

namespace sim::g1 {
namespace {

using Vec3 = std::array<float, 3>;
using raster::ClipVertex;

float Dot3(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Dot4(const Vec4& a, const Vec4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

// A zero vector comes back unchanged, which avoids a division by zero.
Vec3 Normalised(const Vec3& v) {
  const float length = std::sqrt(Dot3(v, v));
  return length > 0 ? Vec3{v[0] / length, v[1] / length, v[2] / length} : v;
}

Vec3 Xyz(const Vec4& v) { return {v[0], v[1], v[2]}; }

// Fields of the light control word that name the vertex colour as a material colour's source.
bool FromVertex(uint32_t control, int field) { return Field(control, field + 1, field) == light_control::kFromVertex; }

}  // namespace

VertexEngine::VertexEngine(const Chip& chip, const TclMemory& memory, uint32_t weights, uint32_t thirdIsR)
    : chip_(chip),
      memory_(memory),
      weights_(weights),
      thirdIsR_(thirdIsR),
      outputFormat_(chip.Stored(reg::kOutputFormat)),
      outputSelect_(chip.Stored(reg::kOutputSelect)),
      control_(chip.Stored(reg::kTclControl)),
      textureControl_(chip.Stored(reg::kTextureControl)),
      lightControl_(chip.Stored(reg::kLightControl)) {
  unknownState_.Note(chip.Stored(reg::kTclWords) != reg::kTclWordsReset[0] ||
                         chip.Stored(reg::kTclWords + 1) != reg::kTclWordsReset[1],
                     "vertex engine: the two words after its control");
  unknownState_.Note((control_ & tcl_control::kUnknownBits) != 0, "vertex engine control: an unknown bit");
  unknownState_.Note((lightControl_ & light_control::kUnknownBits) != 0, "light control: an unknown bit");

  // With lighting off, lights_ stays empty and the light memory is not read.
  if (!Flag(lightControl_, light_control::kLighting)) return;
  using namespace tcl_memory;
  for (uint32_t index = 0; index < 8; ++index) {
    // Two lights share a register: light 5 has the upper half of the third one.
    const uint32_t flags = chip.Stored(reg::kLightFlags + index / 2) >> 16 * (index % 2) & 0xFFFF;
    if (!Flag(flags, light_flags::kOn)) continue;
    // Vectors of one kind lie together, eight lights to a group: light 2's position, with n = 3,
    // is vector 64 + 2 + 24 = 90.
    const auto vector = [&](uint32_t n) { return memory.Vector(kLightVectors + index + n * kLightStep); };
    // Memory holds the quadratic term first and LightSource the constant one, so the order is
    // reversed below.
    const Vec4 attenuation = vector(5);
    const auto scalar = [&](uint32_t n) { return memory.scalars[kSpotCutoff + index + n * kLightStep]; };
    lights_.push_back({vector(0),
                       vector(1),
                       vector(2),
                       vector(3),
                       vector(4),
                       {attenuation[2], attenuation[1], attenuation[0]},
                       scalar(0),
                       scalar(1),
                       Flag(flags, light_flags::kPositional),
                       Flag(flags, light_flags::kSpot)});
  }
}

Vec4 VertexEngine::Apply(uint32_t slot, const Vec4& v) const {
  return {Dot4(Row(slot, 0), v), Dot4(Row(slot, 1), v), Dot4(Row(slot, 2), v), Dot4(Row(slot, 3), v)};
}

Vec4 VertexEngine::Blended(const DrawVertex& vertex, uint32_t slot, const Vec4& v) const {
  if (!Flag(control_, tcl_control::kBlendPositions) || weights_ == 0) return Apply(slot, v);
  // The unity flag adds a unit that takes what the given weights leave of 1: after 0.5 and 0.3,
  // the third unit gets 0.2. Units lie three slots apart, so the combined matrices are in slots 4,
  // 7 and 10. The weight count comes from a three-bit field that can hold up to 7, hence the limit
  // of four.
  const uint32_t units = std::min(weights_ + (Flag(control_, tcl_control::kWeightSumUnity) ? 1 : 0), 4u);
  Vec4 sum{};
  float rest = 1;
  for (uint32_t unit = 0; unit < units; ++unit) {
    const float weight = unit < weights_ ? vertex.weights[unit] : rest;
    rest -= weight;
    const Vec4 part = Apply(slot + tcl_memory::kSlotsPerVertexUnit * unit, v);
    for (int i = 0; i < 4; ++i) sum[i] += weight * part[i];
  }
  return sum;
}

std::array<float, 3> VertexEngine::EyeNormal(const DrawVertex& vertex) const {
  // The zero in fourth place keeps a matrix's translation out of the normal.
  const Vec4 normal = {vertex.normal[0], vertex.normal[1], vertex.normal[2], 0};
  Vec3 eye = Xyz(Flag(control_, tcl_control::kBlendNormals) ? Blended(vertex, tcl_memory::kNormalSlot, normal)
                                                            : Apply(tcl_memory::kNormalSlot, normal));
  // Normalising wins over rescaling when both flags are set.
  if (Flag(lightControl_, light_control::kNormalize)) return Normalised(eye);
  if (Flag(lightControl_, light_control::kRescale)) {
    const float factor = memory_.Vector(tcl_memory::kLightModel)[3];
    for (float& part : eye) part *= factor;
  }
  return eye;
}

ClipVertex VertexEngine::Transform(const DrawVertex& vertex) const {
  ClipVertex out;
  out.clip = Blended(vertex, tcl_memory::kCombinedSlot, vertex.position);
  out.eye = Blended(vertex, tcl_memory::kModelviewSlot, vertex.position);
  const Vec3 normal = EyeNormal(vertex);

  using raster::kColour, raster::kSecondary, raster::kFog;
  std::copy_n(vertex.colour.begin(), 4, &out.attributes[kColour]);
  if (outputFormat_ & vertex_format::kFloatSecondary)
    std::copy_n(vertex.secondaryColour.begin(), 4, &out.attributes[kSecondary]);
  const bool lit = Flag(lightControl_, light_control::kLighting) && Flag(outputSelect_, output_select::kDiffuse);
  if (lit) Light(vertex, out.eye, normal, &out.attributes[kColour]);
  // Must follow the front lighting, since the back keeps this copy unless two-sided lighting
  // replaces it. Light takes its input from the vertex's own colour, so the first call does not
  // feed the second.
  std::copy_n(&out.attributes[kColour], out.back.size(), out.back.begin());
  if (lit && TwoSided()) Light(vertex, out.eye, {-normal[0], -normal[1], -normal[2]}, out.back.data());
  // The depth goes out as it is, for each fragment to put through the function that SetFogFunction
  // chose.
  out.attributes[kFog] = FogMode{Field(control_, 9, 8)} == FogMode::kNone ? 1 : out.eye[2];
  TextureCoordinates(vertex, out.eye, normal, out);
  return out;
}

// GL's lighting equation, with the material colours that the driver has multiplied into the lights' colours, or the
// vertex colour where colour material names it.
void VertexEngine::Light(const DrawVertex& vertex, const Vec4& eye, const Vec3& normal, float* colours) const {
  using namespace light_control;
  const Vec4& colour = vertex.colour;
  const uint32_t mode = Field(lightControl_, kAmbientMode + 1, kAmbientMode);
  const bool ambientFromVertex = mode == 1 || FromVertex(lightControl_, kAmbientSource);
  const bool diffuseFromVertex = FromVertex(lightControl_, kDiffuseSource);
  const bool specularFromVertex = FromVertex(lightControl_, kSpecularSource);
  const auto reg = [this](uint32_t index) { return std::bit_cast<float>(chip_.Stored(index)); };

  Vec3 primary{}, specular{};
  const Vec4 scene = memory_.Vector(tcl_memory::kSceneColour);
  for (int i = 0; i < 3; ++i) {
    // With scene 0.2, vertex colour 0.5 and emission register 0.1, mode 1 starts from 0.2 * 0.5 +
    // 0.1 = 0.2. Mode 2 with ambient not from the vertex starts from 0.2 + 0.5 = 0.7.
    primary[i] = scene[i] * (ambientFromVertex ? colour[i] : 1);
    if (mode == 1) primary[i] += reg(reg::kEmission + i);
    if (mode == 2) primary[i] += colour[i];
  }
  const float shininess = reg(reg::kShininess);
  const bool localViewer = Flag(control_, tcl_control::kLocalViewer);
  const Vec3 position = Xyz(eye);
  for (const auto& light : lights_) {
    Vec3 toLight;
    float attenuation = 1;
    if (light.positional) {
      const float w = light.position[3] != 0 ? light.position[3] : 1;
      toLight = {light.position[0] / w - position[0], light.position[1] / w - position[1],
                 light.position[2] / w - position[2]};
      // The distance has to be taken before toLight is normalised. Terms 1, 0 and 0.25 at distance
      // 2 make a divisor of 2 and a factor of 0.5; a zero divisor puts the light out.
      const float distance = std::sqrt(Dot3(toLight, toLight));
      const float divisor =
          light.attenuation[0] + light.attenuation[1] * distance + light.attenuation[2] * distance * distance;
      attenuation = divisor != 0 ? 1 / divisor : 0;
      toLight = Normalised(toLight);
    } else {
      toLight = Normalised(Xyz(light.position));
    }
    if (light.spotLight) {
      const Vec3 direction = Normalised(Xyz(light.spot));
      // toLight points to the light and the spot's direction away from it, hence the minus sign.
      // The cutoff is a cosine: with cutoff 0.5 and exponent 2, a cosine of 0.8 gives 0.64 and one
      // of 0.4 gives 0. The max keeps a negative base out of pow.
      const float cosine = -Dot3(toLight, direction);
      attenuation *= cosine >= light.spotCutoff ? std::pow(std::max(cosine, 0.0f), light.spotExponent) : 0;
    }
    if (attenuation == 0) continue;
    const float diffuse = std::max(Dot3(normal, toLight), 0.0f);
    float shine = 0;
    // A surface turned away from the light gets no highlight, whatever the half vector says.
    if (diffuse > 0) {
      const Vec3 toViewer = localViewer ? Normalised({-position[0], -position[1], -position[2]}) : Vec3{0, 0, 1};
      const Vec3 half = Normalised({toLight[0] + toViewer[0], toLight[1] + toViewer[1], toLight[2] + toViewer[2]});
      const float facing = std::max(Dot3(normal, half), 0.0f);
      shine = shininess != 0 ? std::pow(facing, shininess) : 1;
    }
    for (int i = 0; i < 3; ++i) {
      primary[i] += attenuation * (light.ambient[i] * (ambientFromVertex ? colour[i] : 1) +
                                   diffuse * light.diffuse[i] * (diffuseFromVertex ? colour[i] : 1));
      specular[i] += attenuation * shine * light.specular[i] * (specularFromVertex ? colour[i] : 1);
    }
  }

  // The specular term goes out on its own when the engine sends a secondary colour.
  const bool separate = (outputFormat_ & vertex_format::kPackedSecondary) != 0;
  // The caller's buffer must hold the secondary colour at this distance from the primary, as both
  // the attributes and the back colours do. Its fourth float is left alone.
  float* secondary = colours + raster::kSecondary - raster::kColour;
  for (int i = 0; i < 3; ++i) {
    // Clamping waits until the lights are summed: primary 0.8 and specular 0.5 go out as 1
    // together, or as 0.8 and 0.5 apart.
    colours[i] = std::clamp(primary[i] + (separate ? 0 : specular[i]), 0.0f, 1.0f);
    secondary[i] = separate ? std::clamp(specular[i], 0.0f, 1.0f) : 0;
  }
  // Alpha comes from the diffuse material or the vertex; the lights do not change it.
  colours[3] = std::clamp(diffuseFromVertex ? colour[3] : reg(reg::kDiffuse + 3), 0.0f, 1.0f);
}

// The vector holds {0, first, second, 0}; the distance is the eye's depth, as for GL's fragment depth.
void VertexEngine::SetFogFunction(raster::RasterState& state) const {
  using raster::FogFunction;
  const Vec4 vector = memory_.Vector(tcl_memory::kFogVector);
  switch (FogMode{Field(control_, 9, 8)}) {
    case FogMode::kNone: return;
    case FogMode::kExp: state.fogFunction = FogFunction::kExp; break;
    case FogMode::kExp2: state.fogFunction = FogFunction::kExp2; break;
    case FogMode::kLinear: state.fogFunction = FogFunction::kLinear; break;
  }
  state.fogFirst = vector[1];
  state.fogSecond = vector[2];
}

void VertexEngine::TextureCoordinates(const DrawVertex& vertex, const Vec4& eye, const Vec3& normal,
                                      ClipVertex& out) const {
  for (uint32_t unit = 0; unit < 3; ++unit) {
    float* strq = &out.attributes[raster::kTexture + 4 * unit];
    if (!(outputFormat_ & output_format::kSt[unit])) {
      strq[0] = strq[1] = strq[2] = 0;
      strq[3] = 1;
      continue;
    }
    const uint32_t select = Field(outputSelect_, 19 + 4 * unit, 16 + 4 * unit);
    const uint32_t input = Field(textureControl_, 19 + 4 * unit, 16 + 4 * unit);
    const bool computed = (select & output_select::kComputed) != 0;
    const auto coordinates = [&](uint32_t set) {
      // The third number given moves to fourth place, where q belongs, and a set number above 2
      // reads set 2.
      const Vec4& given = vertex.texCoord[std::min(set, 2u)];
      return Vec4{given[0], given[1], 0, given[2]};
    };
    Vec4 source = coordinates(select & 7);
    if (computed) {
      const Vec3 toEye = Normalised({eye[0], eye[1], eye[2]});
      const float twice = 2 * Dot3(normal, toEye);
      switch (input) {
        case 4: source = vertex.position; break;
        case 5: source = eye; break;
        case 6: source = {normal[0], normal[1], normal[2], 1}; break;
        case 7:
          // Mirrors the direction from the eye to the vertex about the normal: (0,0,-1) against
          // normal (0,0,1) has twice = -2 and becomes (0,0,1).
          source = {toEye[0] - twice * normal[0], toEye[1] - twice * normal[1], toEye[2] - twice * normal[2], 1};
          break;
        default: source = coordinates(input); break;
      }
    }
    // The texture matrix, in the slot numbered as the unit, applies to computed coordinates alone;
    // an input set chosen directly passes through as it is.
    const bool transformed = computed && (textureControl_ >> unit & 1);
    // The third output is the matrix's third row, which the driver makes q's where the coordinates are projective.
    const Vec4 result = transformed ? Apply(unit, source) : source;
    // A matrix delivers the third output in its third row, while untransformed coordinates still
    // have it in fourth place. Without the unit's kQ bit it is 1.
    const float third = outputFormat_ & output_format::kQ[unit] ? (transformed ? result[2] : source[3]) : 1;
    const bool cube = (thirdIsR_ >> unit & 1) != 0;
    strq[0] = result[0];
    strq[1] = result[1];
    strq[2] = cube ? third : 0;
    strq[3] = cube ? 1 : third;
  }
}

std::vector<Vec4> VertexEngine::ClipPlanes() const {
  std::vector<Vec4> planes;
  for (uint32_t plane = 0; plane < 6; ++plane) {
    // Control bits 2 to 7 switch the six planes, and planes that are off are left out of the list.
    if (Flag(control_, tcl_control::kFirstClipPlane + plane))
      planes.push_back(memory_.Vector(tcl_memory::kClipPlanes + plane));
  }
  return planes;
}

bool VertexEngine::TwoSided() const {
  return Flag(lightControl_, light_control::kLighting) && !Flag(lightControl_, light_control::kSingleSided);
}

bool VertexEngine::Culls(bool counterClockwise) const {
  // The flag names the winding that counts as front. When it is set, a counter-clockwise triangle
  // goes by kCullFront and a clockwise one by kCullBack; with both cull bits set, either is
  // dropped.
  const bool front = counterClockwise == Flag(control_, tcl_control::kFrontIsCounterClockwise);
  return front ? Flag(control_, tcl_control::kCullFront) : Flag(control_, tcl_control::kCullBack);
}

}  // namespace sim::g1
