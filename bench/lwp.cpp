// The fourth generation's shader library, through the calls that its layer makes: the link of a vertex program, and
// the commit of a state set whose link the cache holds.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "opengl/il/tokens.h"
#include "opengl/lwp/library/device.h"
#include "opengl/lwp/library/program_table.h"
#include "opengl/lwp/library/state_set.h"
#include "opengl/lwp/link/program_link.h"
#include "opengl/lwp/lwp.h"

namespace zrv::bench {
namespace {

using namespace gl;
using Words = std::vector<uint32_t>;

// Host memory for everything, video memory included, and one command buffer that each commit starts again.
class Client {
 public:
  explicit Client(std::map<std::string, uint32_t> settings) : settings_(std::move(settings)) {
    record_ = {
        .Version = LWP_CLIENT_VERSION,
        .ClientData = this,
        .Allocate = [](void*, size_t bytes) { return std::calloc(1, bytes); },
        .Free =
            [](void*, void* block) {
              std::free(block);
              return LWP_OK;
            },
        .AllocateVideoMemory =
            [](void* data, uint32_t bytes, uint32_t, LwpVideoMemoryRecord& memory) {
              Client& client = *static_cast<Client*>(data);
              client.video_.push_back(std::make_unique<std::byte[]>(bytes));
              memory.cpuAddress = client.video_.back().get();
              memory.cardAddress = 0x1000000 + 0x1000 * static_cast<uint32_t>(client.video_.size());
              memory.handle = static_cast<uint32_t>(client.video_.size());
              return LWP_OK;
            },
        .FreeVideoMemory = [](void*, const LwpVideoMemoryRecord&) { return LWP_OK; },
        .ReserveCommandSpace =
            [](void* data, uint32_t dwords) {
              Client& client = *static_cast<Client*>(data);
              if (client.commands_.size() < dwords) client.commands_.resize(dwords);
              return client.commands_.data();
            },
        .CommitCommandSpace =
            [](void* data, uint32_t dwords) {
              static_cast<Client*>(data)->committed = dwords;
              return true;
            },
        .QuerySetting =
            [](void* data, const char* name, uint32_t* value) {
              const Client& client = *static_cast<Client*>(data);
              if (auto it = client.settings_.find(name); it != client.settings_.end()) *value = it->second;
              return true;
            },
        .DebugMessage = [](void*, uint32_t, const char*, va_list) {},
    };
    context = LwpCreateContext(nullptr, record_, LWP_CLIENT_VERSION);
  }
  ~Client() { LwpDestroyContext(context); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // A set of the two programs whose vertex inputs are four floats on streams 0-3.
  LwpStateSet* NewSet(const Words& vertex, const Words& pixel) {
    LwpStateSet* set = LwpCreateStateSet(context, 2);
    LwpWriteStateWord(*set, kLwpVertexProgramWord, LwpAddProgram(context, vertex.data(), 4 * vertex.size()));
    LwpWriteStateWord(*set, kLwpPixelProgramWord, LwpAddProgram(context, pixel.data(), 4 * pixel.size()));
    for (uint32_t k = 0; k < 4; ++k) {
      LwpWriteStateWord(*set, 1057 + 10 * k, 1);
      LwpWriteStateWord(*set, 1057 + 10 * k + 3, 16);
      LwpWriteStateWord(*set, 1057 + 10 * k + 4, 3);
    }
    return set;
  }

  const uint32_t* Commands() const { return commands_.data(); }

  LwpContext* context = nullptr;
  uint32_t committed = 0;

 private:
  std::map<std::string, uint32_t> settings_;
  LwpClientCallbacks record_{};
  std::vector<std::unique_ptr<std::byte[]>> video_;
  std::vector<uint32_t> commands_;
};

uint32_t Reg(IlRegisterType type, uint32_t number) { return IlRegisterWord(type, number); }

// 64 instructions: a transform by a matrix of constants, then a chain of multiply-adds over four inputs and eight
// temporaries, the position written last.
Words VertexProgram() {
  Words words{kIlStreamMark, kIlGeneratedVertexVersion};
  for (uint32_t input = 0; input < 4; ++input) {
    words.insert(words.end(), {IlOpcodeWord(IL_DCLV, input), Reg(kIlInput, input)});
  }
  for (uint32_t row = 0; row < 4; ++row) {
    words.insert(words.end(), {IlOpcodeWord(IL_DP4), Reg(kIlTemporary, row), Reg(kIlInput, 0), Reg(kIlConstant, row)});
  }
  for (uint32_t i = 4; i < 63; ++i) {
    words.insert(words.end(), {IlOpcodeWord(IL_MAD), Reg(kIlTemporary, i % 8), Reg(kIlTemporary, (i + 3) % 8),
                               Reg(kIlInput, i % 4), Reg(kIlConstant, 4 + i % 16)});
  }
  words.insert(words.end(), {IlOpcodeWord(IL_MOV), Reg(kIlPosition, 0), Reg(kIlTemporary, 2), IlOpcodeWord(IL_END)});
  return words;
}

const Words kPixelProgram{kIlStreamMark,         kIlPixelVersion,     IlOpcodeWord(IL_MOV),
                          Reg(kIlPixelColor, 0), Reg(kIlConstant, 0), IlOpcodeWord(IL_END)};

// Each link makes a new record of the same set; the reference translates the programs directly instead of compiling.
void LinkOnce(benchmark::State& state, uint32_t translator) {
  Client client({{"LWPUseTranslator", translator}});
  LwpStateSet* set = client.NewSet(VertexProgram(), kPixelProgram);
  LwpDevice& device = *client.context->device;
  Time(state, [&] {
    LwpLinkRecord* record = device.link(device, *set);
    if (record == nullptr) state.SkipWithError("the program does not link");
    LwpFreeLinkRecord(LwpMemory::Of(device.client), record);
  });
}

const Row link(
    "lwp_link", 40, [](benchmark::State& state) { LinkOnce(state, 0); },
    [](benchmark::State& state) { LinkOnce(state, 1); });

// A commit that finds its link in the cache writes the indirect packet and the constants in use; the reference copies
// the same dwords into the command buffer.
const Row cachedDraw(
    "lwp_cached_draw", 20,
    [](benchmark::State& state) {
      Client client({});
      LwpStateSet* set = client.NewSet(VertexProgram(), kPixelProgram);
      if (LwpEmitStateSet(client.context, set) != LWP_OK) state.SkipWithError("the set does not link");
      Time(state, [&] {
        for (int i = 0; i < 1000; ++i) LwpEmitStateSet(client.context, set);
      });
    },
    [](benchmark::State& state) {
      Client client({});
      LwpStateSet* set = client.NewSet(VertexProgram(), kPixelProgram);
      LwpEmitStateSet(client.context, set);  // links, and binds the set
      LwpEmitStateSet(client.context, set);
      const Words packets(client.Commands(), client.Commands() + client.committed);
      Words buffer(packets.size());
      Time(state, [&] {
        for (int i = 0; i < 1000; ++i) {
          std::memcpy(buffer.data(), packets.data(), 4 * packets.size());
          benchmark::DoNotOptimize(buffer.data());
        }
      });
    });

}  // namespace
}  // namespace zrv::bench
