// The third generation's 3D command set: the draw packets and their vertex forms, the vertex streams, register
// vertices, the pixel counters and the configuration register. Each draw is fetched, checked and decoded into a
// `Draw`, and drawn by the renderer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/command_processor.h"
#include "platform/adapter/engine/draw.h"
#include "platform/adapter/engine/g3/renderer.h"
#include "platform/adapter/engine/g3/vertex_engine.h"

namespace sim::g3 {

// The state registers that a watching test sees with each draw.
inline constexpr std::pair<uint32_t, uint32_t> kWatchedRegisters[] = {{0x820, 0x930}, {0x1000, 0x1400}};

class Engine {
 public:
  // Gets each decoded draw, with the first field of its state or program whose effect the card does not know.
  using Report = std::function<void(Draw& draw, const UnknownField& unknown)>;

  Engine(Chip& chip, CommandProcessor& processor, bool rasterises, Report report);

  void Reset();
  // Without records, a draw that the card does not rasterise is fetched and checked, and its vertices only counted.
  void RecordVertices(bool records) { recordsVertices_ = records; }
  std::vector<float> Constants() const { return vertexEngine_.Constants(); }

 private:
  struct Array {
    uint32_t address;
    uint32_t words;
    uint32_t stride;  // In words; 0 reads one element for every vertex.
  };
  struct Stream {
    uint32_t format;
    uint32_t input;
    uint32_t swizzle;
    bool isSigned;
    bool normalised;
  };

  std::optional<std::vector<Stream>> ReadStreams() const;
  void LoadArrays(CommandProcessor::Dwords data);
  void DrawImmediate(CommandProcessor::Dwords data);
  void DrawVertexList(CommandProcessor::Dwords data);
  void DrawIndexed(CommandProcessor::Dwords data);
  void IndexBuffer(CommandProcessor::Dwords data);
  void DrawStreams(CommandProcessor::Dwords data);
  // The arrays that the stream-format registers name; none, with a fault, for a count they cannot hold.
  std::optional<std::vector<Array>> StreamFormatArrays() const;
  // A draw whose control word says how its vertices come: inline after it, in order or by index from the arrays.
  bool Fetch(uint32_t control, CommandProcessor::Dwords rest, const std::vector<Array>& arrays,
             std::optional<std::vector<uint32_t>> indices, const char* what);
  bool FetchVertex(const std::vector<Stream>& streams, std::span<const uint32_t> words, Inputs& inputs) const;
  void Finish(Draw& draw, std::vector<Inputs> vertices, const std::vector<bool>& edgeFlags = {});

  void BeginRegisterPrimitive(uint32_t code);
  void AddRegisterVertex(uint32_t position, uint32_t components);
  void AddPacketVertices(CommandProcessor::Dwords data, bool withNormals);
  void EndRegisterPrimitive();
  void LatchInputs(const Vector& position, const Vector& normal, Inputs& inputs) const;

  void StoreCounters(uint32_t address);
  void ClearTileFlags(CommandProcessor::Dwords data);
  void FillClearedTiles(uint32_t value);
  void ClearSamples(CommandProcessor::Dwords data);

  Chip& chip_;
  Report report_;
  bool recordsVertices_ = true;
  bool recordsRegisterDraw_ = true;  // Decided as each register primitive starts.
  VertexEngine vertexEngine_;
  std::optional<Renderer> renderer_;
  std::vector<Array> arrays_;
  std::optional<uint32_t> pendingIndexed_;  // The control word of a draw that waits for its index buffer.
  std::optional<Draw> registerDraw_;
  std::vector<Inputs> registerVertices_;
  std::vector<bool> registerEdgeFlags_;
  bool edgeFlag_ = true;
  uint32_t tileUnitsToClear_ = 0;  // Marked by the last flag clear, until the clear value comes.
  Vector colour_{0, 0, 0, 1};
  Vector secondaryColour_{0, 0, 0, 0};
  std::array<Vector, 8> texCoords_{};
};

}  // namespace sim::g3
