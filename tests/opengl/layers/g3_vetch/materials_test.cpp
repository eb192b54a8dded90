// Lit frames in which every object brings a material of its own, large enough to be recorded. The card lights them by
// a fixed-function program that keeps the material in its constants: each draw must find there the material of its
// object, with the recorder on as with it off, in a replayed frame, in the frame where one object's material changes,
// and where the object that set the material lies outside the view and its recorded range is left out.
#include <algorithm>
#include <bit>
#include <span>

#include "opengl/shading/fixed/builder.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/shading/fixed/constants.h"
#include "tests/opengl/layers/g3_vetch/g3_vetch_fixture.h"

namespace zrv::test {
namespace {

using ::testing::Gt;
using Color = std::array<float, 4>;

// The front face's material as the calls leave it.
struct Material {
  Color diffuse{0.8f, 0.8f, 0.8f, 1};
  Color ambient{0.2f, 0.2f, 0.2f, 1};
  Color emission{0, 0, 0, 1};
  bool operator==(const Material&) const = default;
};

// How an object gives its material, one way after the other: two colours, both in one call, or the diffuse of both
// faces and an emission. An object that gives none draws with the material of the one before it.
enum class Form { kDiffuseThenAmbient, kAmbientAndDiffuse, kBothFacesAndEmission, kNone };

struct Object {
  Form form = Form::kDiffuseThenAmbient;
  Color diffuse, ambient, emission;
  Draw positions;
};
using LitScene = std::vector<Object>;

// 150 objects of 120 vertices, each with a normal: some 0x23000 words of immediate packets.
LitScene SceneOf(uint32_t objects = 150, uint32_t vertices = 120) {
  LitScene scene;
  for (uint32_t o = 0; o < objects; ++o) {
    const auto f = static_cast<float>(o) / static_cast<float>(objects);
    scene.push_back({.form = static_cast<Form>(o % 3),
                     .diffuse = {0.2f + 0.5f * f, 0.5f, 0.9f - 0.5f * f, 1},
                     .ambient = {0.3f, 0.1f + 0.4f * f, 0.2f, 1},
                     .emission = {0.05f * f, 0, 0.1f, 1},
                     .positions = G3VetchTest::DrawOf(o, vertices)});
  }
  return scene;
}

void Give(const Object& object, Material& front) {
  switch (object.form) {
    case Form::kDiffuseThenAmbient:
      glMaterialfv(GL_FRONT, GL_DIFFUSE, object.diffuse.data());
      glMaterialfv(GL_FRONT, GL_AMBIENT, object.ambient.data());
      front.diffuse = object.diffuse, front.ambient = object.ambient;
      return;
    case Form::kAmbientAndDiffuse:
      glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, object.diffuse.data());
      front.diffuse = front.ambient = object.diffuse;
      return;
    case Form::kBothFacesAndEmission:
      glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, object.diffuse.data());
      glMaterialfv(GL_FRONT, GL_EMISSION, object.emission.data());
      front.diffuse = object.diffuse, front.emission = object.emission;
      return;
    case Form::kNone: return;
  }
}

// Sends the scene, and answers the material that each object draws with.
std::vector<Material> SendLit(const LitScene& scene) {
  std::vector<Material> materials;
  Material front;
  glMaterialfv(GL_FRONT, GL_DIFFUSE, front.diffuse.data());
  glMaterialfv(GL_FRONT, GL_AMBIENT, front.ambient.data());
  glMaterialfv(GL_FRONT, GL_EMISSION, front.emission.data());
  glEnable(GL_LIGHTING);
  for (const Object& object : scene) {
    Give(object, front);
    materials.push_back(front);
    glBegin(GL_TRIANGLES);
    const std::vector<float>& p = object.positions.positions;
    for (size_t v = 0; v + 2 < p.size(); v += 3) {
      glNormal3f(0.0f, 0.6f, 0.8f);
      glVertex3f(p[v], p[v + 1], p[v + 2]);
    }
    glEnd();
  }
  glDisable(GL_LIGHTING);
  return materials;
}

constexpr Color kLightModelAmbient{0.2f, 0.2f, 0.2f, 1};

// A vertex as the vertex engine took it, with the material constants of its draw.
struct Seen {
  Position position;
  Color diffuse, ambient, scene;
  bool operator==(const Seen&) const = default;
};

class G3VetchMaterials : public G3VetchTest, public ::testing::WithParamInterface<bool> {
 protected:
  // With the parameter false the recorder is switched off; every draw closes a group of its own.
  void AdjustSettings(gl::DeviceProcRecord& driver) override {
    if (!GetParam()) driver.Capabilities |= gl::kCapsNoVetch;
    driver.VETCHBboxThreshold = 1;
  }
  void SetUp() override {
    G3VetchTest::SetUp();
    glEnable(GL_LIGHT0);
    Settle();
  }

  // The constant of the front face's material value that the current program keeps.
  uint32_t SlotOf(gl::ConstantKind kind) {
    const gl::FixedFunctionCacheEntry* entry = gl::ProgCurrentFixedFunctionProgram(*ctx);
    if (entry == nullptr || entry->program == nullptr) return ~0u;
    const int32_t slot = entry->program->constants[gl::ProgConstantSlot({kind, 0})];
    return slot < 0 ? ~0u : static_cast<uint32_t>(slot);
  }

  std::vector<Seen> Frame(const LitScene& scene) {
    last = RunFrame([&] { SendLit(scene); });
    // The lit program of the scene is the one left current.
    const uint32_t diffuse = SlotOf(gl::ConstantKind::kDiffuse);
    const uint32_t ambient = SlotOf(gl::ConstantKind::kAmbient);
    const uint32_t sceneColor = SlotOf(gl::ConstantKind::kSceneColor);
    EXPECT_NE(diffuse, ~0u);
    EXPECT_NE(ambient, ~0u);
    EXPECT_NE(sceneColor, ~0u);
    if (diffuse == ~0u || ambient == ~0u || sceneColor == ~0u) return {};
    std::vector<Seen> seen;
    for (const sim::Draw& draw : draws_) {
      const auto constant = [&](uint32_t slot) {
        Color c{};
        if (draw.vectors.size() >= 4 * (slot + 1)) std::copy_n(&draw.vectors[4 * slot], 4, c.begin());
        return c;
      };
      for (size_t v = 0; v < draw.vertices.size() && v < draw.inputs.size(); ++v) {
        if (draw.vertices[v].position[0] >= 100) continue;
        const auto& input = draw.inputs[v][0];
        seen.push_back({{input[0], input[1], input[2]}, constant(diffuse), constant(ambient), constant(sceneColor)});
      }
    }
    return seen;
  }

  // What the card must see: every vertex of the objects inside the view, with the material that its object draws
  // with, and the scene colour that it and the light model make.
  static std::vector<Seen> Expected(const LitScene& scene, bool withOutside) {
    const std::vector<Material> materials = [&] {
      // The same calls' bookkeeping, without sending them.
      std::vector<Material> all;
      Material front;
      for (const Object& object : scene) {
        switch (object.form) {
          case Form::kDiffuseThenAmbient: front.diffuse = object.diffuse, front.ambient = object.ambient; break;
          case Form::kAmbientAndDiffuse: front.diffuse = front.ambient = object.diffuse; break;
          case Form::kBothFacesAndEmission: front.diffuse = object.diffuse, front.emission = object.emission; break;
          case Form::kNone: break;
        }
        all.push_back(front);
      }
      return all;
    }();
    std::vector<Seen> seen;
    for (size_t o = 0; o < scene.size(); ++o) {
      const std::vector<float>& p = scene[o].positions.positions;
      if (!withOutside && p[0] > 1) continue;
      const Material& m = materials[o];
      Color sceneColor;
      for (size_t c = 0; c < 4; ++c) sceneColor[c] = kLightModelAmbient[c] * m.ambient[c] + m.emission[c];
      for (size_t v = 0; v + 2 < p.size(); v += 3)
        seen.push_back({{p[v], p[v + 1], p[v + 2]}, m.diffuse, m.ambient, sceneColor});
    }
    return seen;
  }

  static void ExpectSameVertices(const std::vector<Seen>& seen, const std::vector<Seen>& expected) {
    ASSERT_EQ(seen.size(), expected.size());
    const auto [at, _] = std::ranges::mismatch(seen, expected);
    if (at == seen.end()) return;
    const auto index = static_cast<size_t>(at - seen.begin());
    ADD_FAILURE() << "vertex " << index << " of " << seen.size() << ": position "
                  << ::testing::PrintToString(at->position) << " / "
                  << ::testing::PrintToString(expected[index].position) << ", diffuse "
                  << ::testing::PrintToString(at->diffuse) << " / " << ::testing::PrintToString(expected[index].diffuse)
                  << ", ambient " << ::testing::PrintToString(at->ambient) << " / "
                  << ::testing::PrintToString(expected[index].ambient) << ", scene "
                  << ::testing::PrintToString(at->scene) << " / " << ::testing::PrintToString(expected[index].scene);
  }

  bool Replaying() { return Recorder().state == gl::VetchState::kReplay && Recorder().active; }

  FrameSeen last;  // of the last frame
};

TEST_P(G3VetchMaterials, EveryDrawFindsItsObjectsMaterialInEveryFrame) {
  const LitScene scene = SceneOf();
  const std::vector<Seen> expected = Expected(scene, true);
  // Frames replayed whole: every draw came from a call of the recording, none from the immediate packets.
  uint32_t whole = 0, calls = 0;
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE(frame);
    ExpectSameVertices(Frame(scene), expected);
    calls += last.calls;
    if (last.calls > 0 && last.packetDraws == 0 && last.draws == scene.size()) whole += 1;
  }
  if (GetParam()) {
    EXPECT_THAT(whole, Gt(2u));
    EXPECT_TRUE(Replaying());
  } else {
    EXPECT_EQ(calls, 0u);
  }
}

TEST_P(G3VetchMaterials, AMaterialChangedInAFrameShowsInThatFrame) {
  const LitScene scene = SceneOf();
  for (int frame = 0; frame < 6 && !(GetParam() ? Replaying() : frame == 4); ++frame) Frame(scene);
  ASSERT_TRUE(!GetParam() || Replaying());
  for (const auto& [object, form] : {std::pair{60, Form::kDiffuseThenAmbient}, std::pair{61, Form::kAmbientAndDiffuse},
                                     std::pair{62, Form::kBothFacesAndEmission}}) {
    SCOPED_TRACE(object);
    LitScene changed = scene;
    ASSERT_EQ(changed[object].form, form);
    changed[object].diffuse[1] = 0.0625f;
    changed[object].ambient[2] = 0.875f;
    changed[object].emission[0] = 0.375f;
    ExpectSameVertices(Frame(changed), Expected(changed, true));
    ExpectSameVertices(Frame(scene), Expected(scene, true));
  }
  ExpectSameVertices(Frame(scene), Expected(scene, true));
  EXPECT_TRUE(!GetParam() || (Replaying() && last.packetDraws == 0)) << last.packetDraws << " draws of packets";
}

// Objects outside the view set the material that the object after each of them, which gives none, draws with. In
// replay their ranges are left out, and what they loaded is loaded without them.
TEST_P(G3VetchMaterials, AMaterialOfALeftOutRangeReachesTheNextDraw) {
  LitScene scene = SceneOf();
  for (size_t o = 20; o + 1 < scene.size(); o += 10) {
    scene[o].positions = DrawOf(static_cast<uint32_t>(o), 120, 3.0f);
    scene[o + 1].form = Form::kNone;
  }
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE(frame);
    const std::vector<Seen> seen = Frame(scene);
    // The card is given the objects outside while the frame is not replayed.
    ExpectSameVertices(seen, Expected(scene, !Replaying()));
  }
  EXPECT_TRUE(!GetParam() || Replaying());
}

// What the recording holds for a material: a value that the program keeps in a constant is loaded there, the
// emission and the ambient with the scene colour after them; one that it does not (the back face's, which the
// program does not light) goes to its registers.
class G3VetchRecordedMaterials : public G3VetchMaterials {};

TEST_P(G3VetchRecordedMaterials, TheRecordingLoadsTheProgramsConstants) {
  const LitScene scene = SceneOf();
  for (int frame = 0; frame < 6 && !Replaying(); ++frame) Frame(scene);
  ASSERT_TRUE(Replaying());
  const auto slot = [&](gl::ConstantKind kind) { return 0x200 + SlotOf(kind); };
  const auto words = [](const Color& c) {
    return std::vector<uint32_t>{std::bit_cast<uint32_t>(c[0]), std::bit_cast<uint32_t>(c[1]),
                                 std::bit_cast<uint32_t>(c[2]), std::bit_cast<uint32_t>(c[3])};
  };
  const auto load = [&](gl::ConstantKind kind, const Color& c, bool flush) {
    std::vector<uint32_t> out = flush ? std::vector<uint32_t>{0x8A1, 0} : std::vector<uint32_t>{};
    for (uint32_t w : {0x880u, slot(kind), 0x38882u}) out.push_back(w);
    for (uint32_t w : words(c)) out.push_back(w);
    return out;
  };
  const auto joined = [](std::initializer_list<std::vector<uint32_t>> parts) {
    std::vector<uint32_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const auto recorded = [&](const std::vector<uint32_t>& sequence) {
    for (const gl::VetchRecording* r = &Recorder().Current(); r != nullptr; r = r->next) {
      const std::span<const uint32_t> copy(r->CopyWord(0), r->CopyWords());
      if (!std::ranges::search(copy, sequence).empty()) return true;
    }
    return false;
  };
  // Object 30 gives its diffuse, then its ambient, over the emission that object 29 gave.
  const Object& plain = scene[30];
  ASSERT_EQ(plain.form, Form::kDiffuseThenAmbient);
  ASSERT_EQ(scene[29].form, Form::kBothFacesAndEmission);
  Color sceneColor;
  for (size_t c = 0; c < 4; ++c) sceneColor[c] = kLightModelAmbient[c] * plain.ambient[c] + scene[29].emission[c];
  EXPECT_TRUE(recorded(load(gl::ConstantKind::kDiffuse, plain.diffuse, true)));
  EXPECT_TRUE(recorded(joined({load(gl::ConstantKind::kAmbient, plain.ambient, true),
                               load(gl::ConstantKind::kSceneColor, sceneColor, false)})));
  // Object 32 gives the diffuse of both faces.
  const Object& both = scene[32];
  ASSERT_EQ(both.form, Form::kBothFacesAndEmission);
  EXPECT_TRUE(recorded(joined({load(gl::ConstantKind::kDiffuse, both.diffuse, true), {0x308E0}, words(both.diffuse)})));
}

INSTANTIATE_TEST_SUITE_P(RecorderOnAndOff, G3VetchMaterials, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });
INSTANTIATE_TEST_SUITE_P(RecorderOn, G3VetchRecordedMaterials, ::testing::Values(true));

}  // namespace
}  // namespace zrv::test
