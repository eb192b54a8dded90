// The 3D engine. It fetches, decodes and draws the draws of every generation: the first two's through its renderers,
// the third's and fourth's through their own engines (g3/, g4/). Plain screen rectangles it paints at once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/command_processor.h"
#include "platform/adapter/engine/draw.h"
#include "platform/adapter/engine/g1/renderer.h"
#include "platform/adapter/engine/g2/renderer.h"
#include "platform/adapter/engine/g2/shader_inputs.h"
#include "platform/adapter/engine/g3/engine.h"
#include "platform/adapter/engine/g4/engine.h"
#include "platform/adapter/engine/tcl_memory.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim {

class DrawEngine final : public Unit {
 public:
  struct Totals {
    uint64_t draws = 0;
    uint64_t vertices = 0;
    uint64_t rectangles = 0;    // These are not counted among the draws.
    uint64_t unknownState = 0;  // Draws that met a register or packet field whose effect the card does not know.
    // Those draws by the first such field that each met.
    std::map<std::string_view, uint64_t> unknownFields;
  };

  DrawEngine(Chip& chip, CommandProcessor& processor, bool rasterises = true, bool recordsVertices = true);

  // Shows a test each draw that is not a plain screen rectangle.
  void Watch(std::function<void(const Draw&)> watcher);
  // For tests: off, every plain rectangle goes to the rasteriser too, which must draw the same pixels.
  void PaintPlainRectangles(bool paints) { paintsPlainRectangles_ = paints; }
  Totals GetTotals() const;
  // The fourth generation's shader-state packets, in the order they ran; none on the other generations.
  std::vector<g4::StatePacket> StatePackets() const;

  void Reset() override;

 private:
  struct Array {
    uint32_t address;
    uint32_t words;
    uint32_t stride;  // In words.
  };

  void LoadArrays(CommandProcessor::Dwords data);
  void ExecuteDraw(CommandProcessor::Dwords data, bool mayUseArrays);
  void ExecuteInputArrayDraw(CommandProcessor::Dwords data);
  void ExecuteWindowRectangle(CommandProcessor::Dwords data);
  void ExecuteWindowVertices(CommandProcessor::Dwords data);
  // A rectangle of four corners in the surface's coordinates, drawn under the current state.
  void FinishWindowRectangle(Draw& draw);
  bool FetchInline(CommandProcessor::Dwords data, uint32_t count, Draw& draw) const;
  // Without `record`, each vertex is read and checked, and only counted.
  bool FetchFromArrays(uint32_t count, Draw& draw, bool record = true) const;
  // Whether a draw's vertices must be kept: a renderer draws them or a watcher sees them.
  bool Records() const;
  // The vertices of the vertex engine's primitives are in object space, so none is a plain screen rectangle.
  void Finish(Draw& draw, bool throughVertexEngine = false);
  // The vertex engine's primitives that the stream carries between a start and an end register.
  void BeginStreamedPrimitive(uint32_t code);
  void AddStreamedVertices(CommandProcessor::Dwords data, bool withNormals);
  void AddRegisterVertex(uint32_t position, uint32_t components);
  // The current values that each vertex of the vertex engine takes, besides its position and normal.
  void TakeCurrentValues(DrawVertex& vertex);
  void EndStreamedPrimitive();
  // A draw of the third generation's engine, which drew it itself.
  void Report(Draw& draw, const UnknownField& unknown);
  void Count(const UnknownField& unknown);
  void FastClear(uint32_t value, uint32_t pixelsPerUnit);
  void NoteColour();
  // The second generation's vertex engine runs the program that its registers name on the vertex, whose outputs go
  // to `draw`, or to the streamed primitive. A fetched vertex feeds the inputs that its format has.
  bool ProgramRuns() const;
  void ShadeVertex(const DrawVertex::Vector& position, const DrawVertex* fetched, uint32_t format,
                   Draw* draw = nullptr);
  // True when the program ran on every vertex of the draw.
  bool ShadeFetched(Draw& draw);
  static void FeedFetchedInputs(const DrawVertex& vertex, uint32_t format,
                                std::array<g2::Vector, g2::kInputRegisters>& inputs);

  Chip& chip_;
  std::vector<Array> arrays_;
  TclMemory tclMemory_;
  std::optional<g1::Renderer> renderer_;
  std::optional<g2::Renderer> secondRenderer_;
  std::optional<g2::ShaderInputs> shaderInputs_;
  std::optional<g3::Engine> thirdEngine_;
  std::optional<g4::Engine> fourthEngine_;
  uint32_t unitsToClear_ = 0;
  Totals totals_;
  std::function<void(const Draw&)> watcher_;
  std::optional<Draw> streamed_;
  bool recordsVertices_;
  bool recordsStreamed_ = true;  // Decided as each streamed primitive starts.
  bool paintsPlainRectangles_ = true;
  std::array<float, 4> colour_{0, 0, 0, 1};
  // s, t, r, q of each unit; the second generation's units 1 and 2 take their own.
  std::array<std::array<float, 4>, 3> texCoords_{{{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}};
};

}  // namespace sim
