// Records vertex shaders through the GL commands, compiles a copy of each for the second generation's vertex engine,
// and runs that on the card's vertex engine and in the driver's interpreter of engine code, beside the driver's own
// interpreter of the recorded shader.
#pragma once

#include <gmock/gmock.h>

#include <cstring>
#include <vector>

#include "opengl/base/vector.h"
#include "opengl/layers/g2/programs/vertex_engine/compile.h"
#include "opengl/layers/g2/programs/vertex_engine/engine_memory.h"
#include "opengl/layers/g2/programs/vertex_engine/interpreter.h"
#include "opengl/layers/g2/programs/vertex_engine/recorded_optimize.h"
#include "opengl/layers/g2/programs/vertex_engine/routing.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/record.h"
#include "platform/adapter/engine/g2/vertex_program.h"
#include "tests/opengl/shading/vshader/shader_fixture.h"

namespace zrv::test {

struct CompiledDeleter {
  void operator()(G2CompiledVertexShader* record) const { G2FreeCompiledVertexShader(record); }
};

struct EngineProgram {
  std::span<const VertexEngineInstruction> Code() const {
    return {compiled->instructions.data(), compiled->instructionCount};
  }

  OwnedVertexShader shader;
  std::unique_ptr<G2CompiledVertexShader, CompiledDeleter> compiled;
  GLenum error = GL_NO_ERROR;
};

// Gives a shader record the engine's compiled slots in place of the context's own back end's, for as long as it lives.
class EngineSlots {
 public:
  EngineSlots(GlContext& ctx, VertexShaderRecord& shader) : ctx_(ctx), shader_(shader) {
    saved_ = std::move(shader.compiledSlots);
    EXPECT_TRUE(shader.compiledSlots.Allocate(saved_.size()));
    EXPECT_TRUE(G2VsAllocCompiled(ctx, shader));
  }
  ~EngineSlots() {
    G2VsFreeCompiled(ctx_, shader_, /*final=*/true);
    shader_.compiledSlots = std::move(saved_);
  }
  G2CompiledShaderCache& Cache() const { return *G2CacheOf(ctx_, shader_); }

 private:
  GlContext& ctx_;
  VertexShaderRecord& shader_;
  CompiledVertexForms saved_;
};

class VertexEngineTest : public VertexShaderTest {
 protected:
  // A copy of the current shader, which the context's own back end has compiled already, for the engine.
  OwnedVertexShader CopyCurrentShader() {
    const VertexShaderRecord& original = CurrentVertexShader(ctx());
    OwnedVertexShader copy = ProgInitVertexShaderRecord(ctx());
    EXPECT_TRUE(copy);
    copy->ownedByProgram = original.ownedByProgram;
    const std::span<const VsSymbol> symbols = original.symbols.All();
    if (symbols.size() > 1) {
      EXPECT_NE(ProgImportSymbol(copy->symbols, symbols.subspan(1)), 0u);
    }
    for (VsSymbol& symbol : copy->symbols.All()) {
      symbol.layerData = nullptr;
      symbol.usedByCompiled = false;
    }
    EXPECT_TRUE(copy->instructions.Allocate(original.instructionCount));
    std::ranges::copy(original.Instructions(), copy->instructions.begin());
    copy->instructionCount = original.instructionCount;
    return copy;
  }

  EngineProgram Compile(OwnedVertexShader shader, bool optimise = false) {
    EngineProgram program{std::move(shader), decltype(EngineProgram::compiled)(G2NewCompiledVertexShader())};
    if (optimise) G2OptimizeVertexShader(ctx(), *program.shader);
    program.error = G2CompileVertexShader(ctx(), *program.shader, *program.compiled);
    return program;
  }
  EngineProgram CompileCurrent(bool optimise = false) { return Compile(CopyCurrentShader(), optimise); }

  // The inputs: the point at the origin, and the current values of the other variants. Rows of a matrix are its
  // columns' elements of one index.
  static std::vector<VsVector> InputsFor(const EngineProgram& program) {
    std::vector<VsVector> inputs(program.compiled->inputMap.size());
    for (const VsSymbol& symbol : program.shader->symbols.All()) {
      const auto* registers = static_cast<const G2VsRegisterRecord*>(symbol.layerData);
      if (!symbol.usedByCompiled || symbol.storage != GL_VARIANT_EXT || !registers) continue;
      if (symbol.IsBoundTo(VS_BIND_VERTEX)) {
        inputs[0] = {0, 0, 0, 1};
      } else if (symbol.dataType == GL_SCALAR_EXT) {
        inputs[registers->registers[0]][registers->component] = symbol.value[0];
      } else {
        const uint32_t rows = symbol.dataType == GL_MATRIX_EXT ? 4 : 1;
        for (uint32_t row = 0; row < rows; ++row) {
          auto& input = inputs[registers->registers[row]];
          for (uint32_t c = 0; c < 4; ++c) input[c] = rows == 1 ? symbol.value[c] : symbol.value[row + 4 * c];
        }
      }
    }
    return inputs;
  }

  // The driver's interpreter of the engine code.
  static G2VsRegisterFiles Interpret(const EngineProgram& program, const std::vector<VsVector>& inputs) {
    G2LoadConstantImage(*program.shader, *program.compiled);
    std::vector<VsVector> temporaries(program.compiled->temporaryMap.size());
    G2VsRegisterFiles files{
        .inputs = inputs, .temporaries = temporaries, .constants = program.compiled->constantBuffer.Span()};
    G2VsRunProgram(program.Code(), files);
    return files;
  }

  // The card's vertex engine, with the program and its constants where a first placement puts them.
  static sim::g2::VertexOutputs RunOnCard(const EngineProgram& program, const std::vector<VsVector>& inputs) {
    namespace card = sim::g2;
    std::vector<float> memory(4 * card::kMemorySlots);
    const auto put = [&](uint32_t slot, const void* words) { std::memcpy(&memory[4 * slot], words, 16); };
    const auto code = program.Code();
    for (uint32_t i = 0; i < code.size(); ++i) {
      put(i < card::kCodeBankSlots ? card::kCodeBanks[0] + i : card::kCodeBanks[1] + i - card::kCodeBankSlots,
          &code[i]);
    }
    G2LoadConstantImage(*program.shader, *program.compiled);
    const auto constants = program.compiled->constantBuffer.Span();
    for (uint32_t i = 0; i < constants.size(); ++i) {
      put(i < card::kConstantBankSlots ? card::kConstantBanks[0] + i
                                       : card::kConstantBanks[1] + i - card::kConstantBankSlots,
          &constants[i]);
    }
    card::VertexProgramRun run{.memory = memory,
                               .programRange = static_cast<uint32_t>(code.size() - 1) << 20,
                               .constantRange = static_cast<uint32_t>(constants.size()) << 16};
    std::copy_n(inputs.begin(), std::min<size_t>(inputs.size(), run.inputs.size()), run.inputs.begin());
    card::VertexOutputs outputs;
    EXPECT_EQ(card::RunVertexProgram(run, outputs), "");
    return outputs;
  }

  // The texture coordinates of unit 0 that the engine code computes: in the driver's interpreter, and also on the
  // card when the code fits the engine.
  static Vec4 EngineResult(const EngineProgram& program) {
    const std::vector<VsVector> inputs = InputsFor(program);
    const Vec4 interpreted = Interpret(program, inputs).texCoords[0];
    if (!program.shader->hardwareCapable) return interpreted;
    const sim::g2::VertexOutputs outputs = RunOnCard(program, inputs);
    EXPECT_EQ(outputs.texCoords[0].written, 0xFu) << "the result is not written";
    EXPECT_THAT(outputs.texCoords[0].value, testing::Pointwise(testing::NanSensitiveFloatEq(), interpreted))
        << "the card and the driver's interpreter differ";
    return outputs.texCoords[0].value;
  }
};

}  // namespace zrv::test
