#include "platform/adapter/engine/g2/vertex_engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/adapter/engine/g2/registers.h"

namespace sim::g2 {
namespace {

using Vec3 = std::array<float, 3>;
using raster::ClipVertex;

constexpr uint32_t kLights = 8;
constexpr uint32_t kTextureSets = 3;
constexpr uint32_t kInputCoordinateBits = 3;
constexpr uint32_t kNoCoordinates = 0;
// The input format: bit 14 brings a secondary colour.
constexpr int kInputSecondary = 14;
// The bits of the light control word whose effect on the picture is known; the others only say how the driver chose
// its paths (12-16) or are set from the start (8).
constexpr uint32_t kKnownLightControl = 0x7F | 1u << 8 | 1u << 10 | 0x1F000;
// The user's clip planes; the fog function; the switch of clipping; the front face and culling, which the
// rasteriser's own words repeat.
constexpr uint32_t kClipPlanes = 6;
constexpr uint32_t kKnownOutputControl = 0x3F | 0x300 | 1u << 11 | 0x70000000;
// What a material colour takes, two bits for each in the colour-source word: 1 is the vertex colour.
constexpr uint32_t kFromVertex = 1;

float Dot3(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 Xyz(const Vec4& v) { return {v[0], v[1], v[2]}; }

Vec3 Normalised(const Vec3& v) {
  const float length = std::sqrt(Dot3(v, v));
  return length > 0 ? Vec3{v[0] / length, v[1] / length, v[2] / length} : v;
}

}  // namespace

VertexEngine::VertexEngine(const Chip& chip, const TclMemory& memory, bool fromInputArrays)
    : chip_(chip),
      memory_(memory),
      lightControl_(chip.Stored(reg::kLightControl)),
      outputControl_(chip.Stored(reg::kOutputControl)),
      colourSources_(chip.Stored(reg::kColourSources)),
      inputFormat_(chip.Stored(reg::kInputFormat)),
      inputCoordinates_(chip.Stored(reg::kInputCoordinates)),
      combined_(ColumnsOf(tcl_memory::kCombined)),
      modelview_(ColumnsOf(tcl_memory::kModelview)),
      normal_(ColumnsOf(tcl_memory::kNormal)),
      texture0_(ColumnsOf(tcl_memory::kTexture0)) {
  const uint32_t engineControl = chip.Stored(reg::kEngineControl);
  unknownState_.Note((engineControl & engine_control::kProgram) != 0, "engine control: program bits");
  unknownState_.Note((engineControl & engine_control::kTessellates) != 0, "engine control: tessellation");
  unknownState_.Note((lightControl_ & ~kKnownLightControl) != 0, "light control: an unknown bit");
  unknownState_.Note((outputControl_ & ~kKnownOutputControl) != 0, "output control: an unknown bit");
  // A draw from the input arrays finds unit 0's coordinate count in the register, and each unit takes its own set.
  for (uint32_t unit = 0; unit < kTextureSets && !fromInputArrays; ++unit) {
    const uint32_t source = inputCoordinates_ >> kInputCoordinateBits * unit & 7;
    unknownState_.Note(source != kNoCoordinates && source != input_coordinates::kFromOwnSet,
                       "input coordinates: a set taken from another");
  }
  if (!Flag(lightControl_, light_control::kLighting)) return;
  registerMaterials_ = {MaterialOf({}, false, nullptr, true), MaterialOf({}, true, nullptr, true)};

  using namespace tcl_memory;
  for (uint32_t k = 0; k < kLights; ++k) {
    const uint32_t flags = chip.Stored(reg::kLightFlags + k / 2) >> 16 * (k % 2) & 0xFFFF;
    if (!Flag(flags, light_flags::kOn)) continue;
    // A spot at infinity would need its direction, where the engine keeps its half-angle vector.
    unknownState_.Note(Flag(flags, light_flags::kSpot) && !Flag(flags, light_flags::kLocal),
                       "light flags: spot at infinity");
    const Vec4 attenuation = memory.Vector(kLightAttenuation + k);
    lights_.push_back({memory.Vector(kLightAmbient + k),
                       memory.Vector(kLightDiffuse + k),
                       memory.Vector(kLightSpecular + k),
                       memory.Vector(kLightPlace + k),
                       memory.Vector(kLightAxis + k),
                       {attenuation[2], attenuation[1], attenuation[0]},
                       memory.scalars[kSpotCosine + k],
                       memory.scalars[kSpotExponent + k],
                       Flag(flags, light_flags::kLocal),
                       Flag(flags, light_flags::kSpot),
                       Flag(flags, light_flags::kRangeAttenuation) || Flag(flags, light_flags::kConstantAttenuation)});
  }
}

VertexEngine::Columns VertexEngine::ColumnsOf(uint32_t slot) const {
  Columns matrix;
  for (uint32_t row = 0; row < 4; ++row) {
    const Vec4 values = Row(slot, row);
    for (uint32_t column = 0; column < 4; ++column) matrix.column[column][row] = values[column];
  }
  return matrix;
}

// The rows' products worked together, a column at a time: each row's terms are still added from the first.
Vec4 VertexEngine::Apply(const Columns& matrix, const Vec4& v) {
  using Lanes = float __attribute__((vector_size(16)));
  const auto lanes = [](const Vec4& column) {
    Lanes loaded;
    std::memcpy(&loaded, column.data(), sizeof loaded);
    return loaded;
  };
  Lanes sum = lanes(matrix.column[0]) * v[0];
  sum = sum + lanes(matrix.column[1]) * v[1];
  sum = sum + lanes(matrix.column[2]) * v[2];
  sum = sum + lanes(matrix.column[3]) * v[3];
  Vec4 result;
  std::memcpy(result.data(), &sum, sizeof result);
  return result;
}

// In object space when the lights are given there, else in eye space. Object space is chosen only when nothing
// normalises, and there the normal is used as given: with the lights' vectors taken back by the inverse modelview,
// each product is the one that the unnormalised eye-space normal would give. The rescale factor scales it in either
// space, as it scales every such product alike.
Vec3 VertexEngine::Normal(const DrawVertex& vertex) const {
  const Vec4 given = {vertex.normal[0], vertex.normal[1], vertex.normal[2], 0};
  const bool objectSpace = Flag(lightControl_, light_control::kObjectSpace);
  Vec3 normal = objectSpace ? Xyz(given) : Xyz(Apply(normal_, given));
  if (!objectSpace && Flag(lightControl_, light_control::kNormalize)) return Normalised(normal);
  if (Flag(lightControl_, light_control::kRescale)) {
    const float factor = memory_.Vector(tcl_memory::kEyeVector)[3];
    for (float& part : normal) part *= factor;
  }
  return normal;
}

VertexEngine::Material VertexEngine::MaterialOf(const DrawVertex& vertex, bool back, const MaterialWords* words,
                                                bool registersAlone) const {
  const uint32_t sources = registersAlone ? 0 : colourSources_ >> (back ? 8 : 0);
  if (words == nullptr && !registersAlone) {
    Material material = registerMaterials_[back ? 1 : 0];
    const std::array<Vec4*, 4> colours = {&material.emission, &material.ambient, &material.diffuse, &material.specular};
    for (uint32_t field = 0; field < colours.size(); ++field) {
      if ((sources >> 2 * field & 3) == kFromVertex) *colours[field] = vertex.colour;
    }
    return material;
  }
  const uint32_t base = back ? reg::kBackMaterial : reg::kFrontMaterial;
  const auto stored = [&](uint32_t index) {
    if (words == nullptr) return chip_.Stored(index);
    return index >= reg::kFrontShininess ? (*words)[32 + index - reg::kFrontShininess]
                                         : (*words)[index - reg::kFrontMaterial];
  };
  const auto colour = [&](uint32_t offset, uint32_t field) {
    if ((sources >> 2 * field & 3) == kFromVertex) return vertex.colour;
    Vec4 v;
    for (uint32_t i = 0; i < 4; ++i) v[i] = std::bit_cast<float>(stored(base + offset + i));
    return v;
  };
  return {colour(material::kEmission, 0), colour(material::kAmbient, 1), colour(material::kDiffuse, 2),
          colour(material::kSpecular, 3),
          std::bit_cast<float>(stored(back ? reg::kBackShininess : reg::kFrontShininess))};
}

ClipVertex VertexEngine::Transform(const DrawVertex& vertex, const MaterialWords* material) const {
  ClipVertex out;
  out.clip = Apply(combined_, vertex.position);
  out.eye = Apply(modelview_, vertex.position);

  using raster::kColour, raster::kSecondary, raster::kFog, raster::kTexture;
  std::copy_n(vertex.colour.begin(), 4, &out.attributes[kColour]);
  if (Flag(inputFormat_, kInputSecondary)) std::copy_n(vertex.secondaryColour.begin(), 4, &out.attributes[kSecondary]);
  if (Flag(lightControl_, light_control::kLighting)) {
    const bool objectSpace = Flag(lightControl_, light_control::kObjectSpace);
    const Vec4 place = objectSpace ? vertex.position : out.eye;
    const Vec3 normal = Normal(vertex);
    Light(vertex, place, normal, false, &out.attributes[kColour], material);
    std::copy_n(&out.attributes[kColour], out.back.size(), out.back.begin());
    if (TwoSided()) Light(vertex, place, {-normal[0], -normal[1], -normal[2]}, true, out.back.data(), material);
  } else {
    std::copy_n(&out.attributes[kColour], out.back.size(), out.back.begin());
  }
  const bool fogFromDepth = Field(outputControl_, output_control::kFogHigh, output_control::kFogLow) != 0;
  out.attributes[kFog] = fogFromDepth ? std::abs(out.eye[2]) : vertex.fog[0];

  for (uint32_t unit = 0; unit < kTextureSets; ++unit) {
    float* strq = &out.attributes[kTexture + 4 * unit];
    const DrawVertex::Vector& given = vertex.texCoord[unit];
    const Vec4 coordinates = {given[0], given[1], given[3], given[2]};
    const Vec4 result = unit == 0 ? Apply(texture0_, coordinates) : coordinates;
    std::copy_n(result.begin(), 4, strq);
  }
  return out;
}

// GL's lighting equation, with each light's own colours and the material of the registers, or the vertex colour
// where the colour-source word names it.
void VertexEngine::Light(const DrawVertex& vertex, const Vec4& place, const Vec3& normal, bool back, float* colours,
                         const MaterialWords* words) const {
  const Material material = MaterialOf(vertex, back, words);
  const Vec4 scene = memory_.Vector(tcl_memory::kSceneAmbient);
  Vec3 primary{}, specular{};
  for (int i = 0; i < 3; ++i) primary[i] = material.emission[i] + scene[i] * material.ambient[i];

  const bool localViewer = Flag(lightControl_, light_control::kLocalViewer);
  const bool objectSpace = Flag(lightControl_, light_control::kObjectSpace);
  const Vec3 position = Xyz(place);
  const Vec3 toViewer = localViewer ? Normalised({-position[0], -position[1], -position[2]}) : Vec3{0, 0, 1};
  for (const LightSource& light : lights_) {
    Vec3 toLight;
    float attenuation = 1;
    Vec3 half;
    if (light.local) {
      const float w = light.place[3] != 0 ? light.place[3] : 1;
      toLight = {light.place[0] / w - position[0], light.place[1] / w - position[1], light.place[2] / w - position[2]};
      const float distance = std::sqrt(Dot3(toLight, toLight));
      if (light.attenuated) {
        const float divisor =
            light.attenuation[0] + light.attenuation[1] * distance + light.attenuation[2] * distance * distance;
        attenuation = divisor != 0 ? 1 / divisor : 0;
      }
      toLight = Normalised(toLight);
      half = Normalised({toLight[0] + toViewer[0], toLight[1] + toViewer[1], toLight[2] + toViewer[2]});
    } else if (objectSpace) {
      // Unit vectors of eye space, whose length in object space is part of the products.
      toLight = Xyz(light.place);
      half = Xyz(light.axis);
    } else {
      toLight = Normalised(Xyz(light.place));
      half = localViewer ? Normalised({toLight[0] + toViewer[0], toLight[1] + toViewer[1], toLight[2] + toViewer[2]})
                         : Normalised(Xyz(light.axis));
    }
    // A spot at infinity shines along its direction, so only its cone can leave a vertex out.
    if (light.spot) {
      const float cosine = light.local ? Dot3(toLight, Normalised(Xyz(light.axis))) : 1.0f;
      attenuation *= cosine >= light.spotCosine ? std::pow(std::max(cosine, 0.0f), light.spotExponent) : 0;
    }
    if (attenuation == 0) continue;
    const float diffuse = std::max(Dot3(normal, toLight), 0.0f);
    float shine = 0;
    if (diffuse > 0) {
      const float facing = std::max(Dot3(normal, half), 0.0f);
      shine = material.shininess != 0 ? std::pow(facing, material.shininess) : 1;
    }
    for (int i = 0; i < 3; ++i) {
      primary[i] +=
          attenuation * (light.ambient[i] * material.ambient[i] + diffuse * light.diffuse[i] * material.diffuse[i]);
      specular[i] += attenuation * shine * light.specular[i] * material.specular[i];
    }
  }

  const bool single = Flag(lightControl_, light_control::kSingleColour);
  float* secondary = colours + raster::kSecondary - raster::kColour;
  for (int i = 0; i < 3; ++i) {
    colours[i] = std::clamp(primary[i] + (single ? specular[i] : 0), 0.0f, 1.0f);
    secondary[i] = single ? 0 : std::clamp(specular[i], 0.0f, 1.0f);
  }
  colours[3] = std::clamp(material.diffuse[3], 0.0f, 1.0f);
  secondary[3] = 0;
}

// The vector holds {0, first, second, 0}.
void VertexEngine::SetFogFunction(raster::RasterState& state) const {
  using raster::FogFunction;
  const Vec4 vector = memory_.Vector(tcl_memory::kFogVector);
  switch (Field(outputControl_, output_control::kFogHigh, output_control::kFogLow)) {
    case 0: state.fogFunction = FogFunction::kFactor; return;
    case 1: state.fogFunction = FogFunction::kExp; break;
    case 2: state.fogFunction = FogFunction::kExp2; break;
    default: state.fogFunction = FogFunction::kLinear; break;
  }
  state.fogFirst = vector[1];
  state.fogSecond = vector[2];
}

std::vector<Vec4> VertexEngine::ClipPlanes() const {
  std::vector<Vec4> planes;
  for (uint32_t plane = 0; plane < kClipPlanes; ++plane) {
    if (Flag(outputControl_, output_control::kFirstClipPlane + static_cast<int>(plane))) {
      planes.push_back(memory_.Vector(tcl_memory::kClipPlanes + plane));
    }
  }
  return planes;
}

bool VertexEngine::TwoSided() const {
  return Flag(lightControl_, light_control::kLighting) && Flag(lightControl_, light_control::kTwoSided);
}

}  // namespace sim::g2
