// Every extension that a card advertises has a cell on that card's generation: a test of this program that draws what
// the extension adds on the card and on the software rasteriser, or that checks what it reports and changes through
// GL calls on that card. An advertised extension whose cells do not yet all hold on some card is listed as open
// there (what some of its features draw differs from what the software draws, or nothing shows it yet), so that the
// list shrinks as the layers catch up.
#include <gmock/gmock.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

// One bit for each generation from the first.
constexpr unsigned kEvery = 0xF, kFromSecond = 0xE, kFromThird = 0xC, kFourth = 0x8;

// Only the text of the name ties an extension to its test, so a test or parameter that is renamed
// must be renamed here too. A stale name still compiles and shows up when the check below runs.
struct Cell {
  // The full name of a test, with "{g}" standing for the generation's name ("G1" .. "G4").
  std::string_view test;
  // The name is looked up only on the cards set here. A lone 0x4 is the third generation.
  unsigned cards = kEvery;
};

// The cards of a row's cells, joined with those in open, must come to exactly the cards that
// advertise the extension: one too few fails the first half of the check below, one too many the
// second. For GL_ZRV_vertex_streams, 0x7 and 0xE together make 0xF, all four generations.
struct Extension {
  // A view, like the test name in a cell, so the text must outlive the table, as string literals
  // do.
  std::string_view name;
  std::vector<Cell> cells;
  // The cards on which the extension is advertised while some of what it adds is not yet drawn as the software
  // draws it: a cell may show the rest.
  unsigned open = 0;
};

// The pictures are parameters of a single test, so this prefix runs on through the test's name to
// the slash. The state cells are tests of their own, so the other prefix stops at the dot after
// the suite.
constexpr std::string_view kFeature = "Cards/ExtensionFeatures.LookTheSameOnBothRoads/";
constexpr std::string_view kState = "Cards/StateExtensions.";

// Every call returns the same object, so an iterator found through one call may be compared with
// the end() of another, as the check below does.
const std::vector<Extension>& Extensions() {
  // Built on the first call and kept. A test whose name does not follow the generation has no {g}
  // and needs a mask for the card it runs on: GL_ARB_multisample has four such cells, 0x1, 0x2,
  // 0x4 and 0x8.
  static const std::vector<Extension> extensions = {
      {"GL_ARB_depth_texture",
       {{"Boards/FallBackFeatures.ADepthTextureComparesWithTheAmbientValue/{g}Card", kFromThird}}},
      {"GL_ARB_shadow", {{"Boards/FallBackFeatures.ADepthTextureComparesWithTheAmbientValue/{g}Card", kFromThird}}},
      {"GL_ARB_shadow_ambient",
       {{"Boards/FallBackFeatures.ADepthTextureComparesWithTheAmbientValue/{g}Card", kFromThird}}},
      {"GL_ARB_fragment_program",
       {{"FragmentPrograms/ProgrammedFragments.LookTheSameOnBothRoads/{g}FragmentProgramBitmaps", kFromThird},
        {"Cards/ExtensionFeatures.LookTheSameOnBothRoads/RectangleInProgramOn{g}", kFromThird}}},
      {"GL_ARB_vertex_program", {{"Boards/VertexPrograms.EveryInstructionOnTheCard/{g}", kFromSecond}}},
      {"GL_ARB_multisample",
       {{"Samples/FirstGenerationSampled.ASwapShowsWhatTheSoftwareDraws/0", 0x1},
        {"Samples/SecondGenerationSampled.ASwapShowsWhatTheSoftwareDraws/0", 0x2},
        {"Samples/Sampled.ASwapShowsWhatTheSoftwareDraws/0", 0x4},
        {"Samples/FourthGenerationSampled.ASwapShowsWhatTheSoftwareDraws/0", kFourth}}},
      {"GL_ARB_multitexture", {{"AddedStagesGrid/Features.LookTheSameOnBothRoads/AddedStagesOn{g}"}}},
      {"GL_ARB_point_parameters", {{"AttenuatedPointsOn{g}"}}},
      {"GL_EXT_point_parameters", {{"AttenuatedPointsOn{g}"}}},
      {"GL_ARB_texture_border_clamp", {{"BorderOnBothAxesOn{g}"}, {"BorderOnOneAxisOn{g}"}}},
      {"GL_ARB_texture_compression", {{"Cards/TexturedScene.TheCardAndTheSoftwareRasteriserDrawOnePicture/{g}"}}},
      {"GL_EXT_texture_compression_s3tc",
       {{"Cards/TexturedScene.TheCardAndTheSoftwareRasteriserDrawOnePicture/{g}"}, {"TransparentBlocksOn{g}"}}},
      {"GL_EXT_texture3D", {{"Cards/TexturedScene.TheCardAndTheSoftwareRasteriserDrawOnePicture/{g}"}}},
      {"GL_ARB_texture_cube_map",
       {{"ReflectionCubeOn{g}"}, {"Generations/RenderTextures.TheCardSamplesEveryFaceOfACubeMapPbuffer/{g}"}}},
      {"GL_NV_texgen_reflection", {{"ReflectionCubeOn{g}"}}},
      {"GL_ARB_texture_env_add",
       {{"AddedTextureOn{g}"}, {"EnvironmentGrid/Features.LookTheSameOnBothRoads/TextureEnvironmentsOn{g}"}}},
      {"GL_EXT_texture_env_add", {{"AddedTextureOn{g}"}}},
      {"GL_ARB_texture_env_combine", {{"AddedStagesGrid/Features.LookTheSameOnBothRoads/CombinedAddedStagesOn{g}"}}},
      {"GL_EXT_texture_env_combine", {{"AddedStagesGrid/Features.LookTheSameOnBothRoads/CombinedAddedStagesOn{g}"}}},
      {"GL_ARB_texture_env_crossbar", {{"Boards/FallBackFeatures.TheCrossbarReadsTheUnitThatItNames/{g}Card"}}},
      {"GL_ARB_texture_env_dot3", {{"SignedDotProductOn{g}"}, {"SignedDotProductIntoAlphaOn{g}"}}},
      {"GL_EXT_texture_env_dot3", {{"DotProductOn{g}"}, {"DotProductIntoAlphaOn{g}"}}},
      {"GL_ZRV_texture_env_combine3", {{"ModulateAddOn{g}"}, {"ModulateSubtractOn{g}"}}},
      {"GL_ARB_texture_mirrored_repeat", {{"MirroredRepeatOn{g}"}}},
      {"GL_ZRV_texture_mirror_once", {{"MirrorOnceToEdgeOn{g}"}, {"MirrorOnceOn{g}"}, {"MirrorOnceInColourOn{g}"}}},
      {"GL_EXT_texture_edge_clamp", {{"EdgeClampOn{g}"}}},
      {"GL_NV_texture_rectangle", {{"RectangleOn{g}"}}},
      {"GL_SGIS_generate_mipmap", {{"GeneratedLevelsOn{g}"}}},
      {"GL_SGIS_texture_lod", {{"LowestLevelClampedOn{g}"}}},
      {"GL_EXT_texture_filter_anisotropic", {{"AnisotropicOn{g}"}}},
      {"GL_EXT_texture_lod_bias", {{"LevelBiasOn{g}"}}},
      {"GL_EXT_texture_object", {{"EnvironmentGrid/Features.LookTheSameOnBothRoads/TextureEnvironmentsOn{g}"}}},
      {"GL_ARB_transpose_matrix", {{"TransposedMatricesDrawAsTheMatricesTheyStandFor/{g}"}}},
      {"GL_ARB_window_pos", {{"WindowPositionsPlaceBitmapsAndPixelsWhateverTheMatrices/{g}"}}},
      {"GL_KTX_buffer_region", {{"ABufferRegionPutsBackWhatItSaved/{g}"}}},
      {"GL_ZRV_map_object_buffer", {{"AMappedBufferFeedsItsArraysOnceUnmapped/{g}"}}},
      {"GL_ZRV_vertex_array_object", {{"ArraysInAnObjectBufferDrawAsTheSameArraysInMemory/{g}"}}},
      {"GL_WIN_swap_hint", {{"ASwapPresentsTheHintedRectangle/{g}"}}},
      {"GL_EXT_compiled_vertex_array", {{"TheArrayExtensionsDrawsLookAsPlainDraws/{g}"}}},
      {"GL_EXT_draw_range_elements", {{"TheArrayExtensionsDrawsLookAsPlainDraws/{g}"}}},
      {"GL_EXT_multi_draw_arrays", {{"TheArrayExtensionsDrawsLookAsPlainDraws/{g}"}}},
      {"GL_EXT_vertex_array", {{"TheArrayExtensionsDrawsLookAsPlainDraws/{g}"}}},
      {"GL_ZRV_element_array",
       {{"TheArrayExtensionsDrawsLookAsPlainDraws/{g}", kFromSecond},
        {"ElementArrayPatches.LookAsThoseOfTheSameIndicesDrawnByGlDrawElements", 0x4}}},
      {"GL_ARB_vertex_blend",
       {{"VertexBlendGrid/Features.LookTheSameOnBothRoads/BlendedVerticesOn{g}"},
        {"BlendedArraysGrid/Features.LookTheSameOnBothRoads/BlendedArrayVerticesOn{g}"}}},
      {"GL_ZRV_vertex_streams",
       {{"SecondStreamGrid/Features.LookTheSameOnBothRoads/SecondStreamVerticesOn{g}", 0x7},
        {"SecondStreamOn{g}", kFromSecond}}},
      {"GL_EXT_abgr", {{"AbgrPixelsOn{g}"}}},
      {"GL_EXT_bgra", {{"WindowPositionsPlaceBitmapsAndPixelsWhateverTheMatrices/{g}"}}},
      {"GL_EXT_packed_pixels", {{"PackedPixelsOn{g}"}}},
      {"GL_EXT_blend_color", {{"ConstantColourOn{g}", kFromSecond}}},
      {"GL_EXT_blend_func_separate", {{"SeparateFactorsOn{g}", kFromSecond}}},
      {"GL_EXT_blend_minmax", {{"SmallestAndLargestOn{g}", kFromSecond}}},
      {"GL_EXT_blend_subtract", {{"SubtractedOn{g}", kFromSecond}}},

      {"GL_EXT_fog_coord",
       {{"Cards/FoggedFaces.AFoggedFaceIsFoggedAsTheSoftwareDrawsIt/{g}Nicest"},
        {"Cards/FoggedFaces.AFoggedFaceIsFoggedAsTheSoftwareDrawsIt/{g}DontCare"},
        {"Cards/FoggedFaces.AFoggedFaceIsFoggedAsTheSoftwareDrawsIt/{g}Fastest"}}},
      {"GL_EXT_secondary_color", {{"Cards/Generations.SecondaryColourArraysOfEveryTypeLookTheSame/{g}"}}},
      {"GL_EXT_rescale_normal", {{"LightingGrid/Features.LookTheSameOnBothRoads/LightingOn{g}"}}},
      {"GL_EXT_separate_specular_color", {{"LightingGrid/Features.LookTheSameOnBothRoads/SpecularHighlightsOn{g}"}}},
      {"GL_EXT_stencil_wrap", {{"Grid/Features.LookTheSameOnBothRoads/StencilAndDepthOn{g}"}}},
      {"GL_EXT_vertex_shader", {{"Boards/VertexPrograms.EveryShaderOperationOnTheCard/{g}", kFromSecond}}},
      {"GL_HP_occlusion_test", {{"Cards/OcclusionCounts.TheCardAnswersWhatTheSoftwareAnswers/{g}"}}},
      {"GL_NV_occlusion_query", {{"Cards/OcclusionCounts.TheCardAnswersWhatTheSoftwareAnswers/{g}"}}},
      {"GL_NV_point_sprite", {{"PointSpritesOn{g}", kFromSecond}}},
      {"GL_ZRV_draw_buffers", {{"DrawBuffersOn{g}", kFromThird}}},
      {"GL_ZRV_envmap_bumpmap", {{"BumpMapGrid/Features.LookTheSameOnBothRoads/BumpMapsOn{g}"}}},
      {"GL_ZRV_fragment_shader",
       {{"FragmentShaders/ProgrammedFragments.LookTheSameOnBothRoads/{g}FragmentShaderBitmaps", kFromSecond}}},
      {"GL_ZRV_pn_triangles",
       {{"MaterialGrid/Features.LookTheSameOnBothRoads/MaterialsInsidePatchesOn{g}", kFromSecond}}},
      {"GL_ZRV_separate_stencil", {{"SeparateStencilOn{g}", kFromThird}}},
  };
  return extensions;
}

// A cell named without its suite is one of the two tables of this program's own: the state cells end with the
// generation, the pictures with "On" and the generation.
std::string FullName(std::string_view test, sim::Generation generation) {
  std::string name(test);
  // A dot means that the suite is already there. RectangleOn{g} has none and becomes
  // Cards/ExtensionFeatures.LookTheSameOnBothRoads/RectangleOnG1 on the first generation, while
  // ABufferRegionPutsBackWhatItSaved/{g} becomes
  // Cards/StateExtensions.ABufferRegionPutsBackWhatItSaved/G1. The ending is tested before the
  // generation is filled in, as afterwards the mark would be gone.
  if (name.find('.') == std::string::npos) name.insert(0, name.ends_with("/{g}") ? kState : kFeature);
  // Only the first {g} is replaced, and a name without one is returned as it stands.
  if (const size_t at = name.find("{g}"); at != std::string::npos) name.replace(at, 3, GenerationName(generation));
  return name;
}

// Generations count from 1, hence the subtraction; a value of 0 would shift by a negative amount,
// which is undefined. With 0xC, the third generation gives 0xC >> 2 = 3, whose low bit is set, and
// the second gives 0xC >> 1 = 6, whose low bit is clear.
bool On(unsigned cards, sim::Generation generation) { return cards >> (static_cast<int>(generation) - 1) & 1; }

// Call this from a running test: GoogleTest expands the parameterised suites when it is
// initialised, and before that their names are missing. The total counts include tests that a
// filter leaves out, so the check also holds when it is run alone.
std::set<std::string> RegisteredTests() {
  std::set<std::string> names;
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      // The suite's name carries the instantiation's prefix and the test's name carries the
      // parameter after a slash, so the two joined by a dot have the form that FullName builds.
      names.insert(std::string(suite.name()) + "." + suite.GetTestInfo(t)->name());
    }
  }
  return names;
}

class ExtensionCells : public WglTest, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  // The generation has to be in the configuration before Advertised calls Start.
  ExtensionCells() { config.adapter.generation = GetParam(); }

  // Splits the extension string at its spaces into a set, so the order and any repeats in the
  // string do not matter.
  std::set<std::string> Advertised() {
    Start();
    std::set<std::string> names;
    // Copied into a string of its own, so that the splitting does not work on memory owned by GL.
    // It comes after Start because glGetString needs a current context.
    std::string all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    for (size_t at = 0; at < all.size();) {
      const size_t end = all.find(' ', at);
      // For the last name end is npos, and substr cuts the oversized count down to what is left.
      names.insert(all.substr(at, end - at));
      // A space at the end of the string moves the position to the size and ends the loop, so it
      // adds no empty name.
      at = end == std::string::npos ? all.size() : end + 1;
    }
    ShutDown();
    return names;
  }
};

// Each advertised extension has a cell on this card or is listed as open on it, and each cell that the table names
// is a test of this program.
TEST_P(ExtensionCells, EachAdvertisedExtensionHasACellOnTheCard) {
  // The names are gathered once and the context is shut down again before anything is compared;
  // the rest works on the two sets and the table alone.
  const std::set<std::string> advertised = Advertised();
  const std::set<std::string> registered = RegisteredTests();
  for (const std::string& name : advertised) {
    SCOPED_TRACE(name);
    // The first row of that name is taken, so an extension's cells belong in one row: cells in a
    // second row would not count here, though the loop over the table below would still check
    // them.
    const auto row = std::ranges::find(Extensions(), std::string_view(name), &Extension::name);
    if (row == Extensions().end()) {
      ADD_FAILURE() << "an advertised extension that the table of cells does not list";
      // There is no row to read from here on. The failure does not end the test, so one run
      // reports every gap.
      continue;
    }
    const bool hasCell = std::ranges::any_of(row->cells, [&](const Cell& cell) { return On(cell.cards, GetParam()); });
    // Being listed as open is enough without a cell. No row of the table sets it at present, so
    // each advertised extension needs a cell on this card.
    EXPECT_TRUE(hasCell || On(row->open, GetParam())) << "advertised with no cell that shows it working";
  }
  // The other direction, from the table to the card, which catches rows and masks that claim more
  // than the card advertises.
  for (const Extension& row : Extensions()) {
    // The set compares std::string keys, and a string_view does not convert to one by itself,
    // hence the explicit string.
    EXPECT_TRUE(!On(row.open, GetParam()) || advertised.contains(std::string(row.name)))
        << row.name << " is listed as open on a card that does not advertise it";
    for (const Cell& cell : row.cells) {
      if (!On(cell.cards, GetParam())) continue;
      EXPECT_TRUE(advertised.contains(std::string(row.name))) << row.name << " has a cell on a card that lacks it";
      // This asks only that the test exists, not that it ran or passed. For a picture, the mask in
      // kRows must cover the cell's: PointSprites has 0xE in both, and were its row cut to 0xC,
      // PointSpritesOnG2 would no longer be registered and this would fail on the second
      // generation.
      EXPECT_TRUE(registered.contains(FullName(cell.test, GetParam())))
          << row.name << ": no test " << FullName(cell.test, GetParam());
    }
  }
}

// The pictures' cases are built from the same list of generations, so a generation added to it is
// checked here and drawn there together, once the masks have a bit for it.
INSTANTIATE_TEST_SUITE_P(Cards, ExtensionCells, ::testing::ValuesIn(kDrawingGenerations),
                         [](const auto& info) { return GenerationName(info.param); });

}  // namespace
}  // namespace zrv::test
