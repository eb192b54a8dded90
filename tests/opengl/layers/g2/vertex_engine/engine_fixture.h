// Records vertex shaders through the GL commands, compiles a copy of each for the second generation's vertex engine,
// and runs that on an evaluator of the engine's words beside the driver's own interpreter of the recorded shader.
#pragma once

#include <gmock/gmock.h>

#include "opengl/layers/g2/vertex_engine/compile.h"
#include "opengl/layers/g2/vertex_engine/engine_memory.h"
#include "opengl/layers/g2/vertex_engine/recorded_optimize.h"
#include "opengl/layers/g2/vertex_engine/routing.h"
#include "opengl/shading/vshader/record.h"
#include "tests/opengl/shading/vshader/shader_fixture.h"
#include "tests/support/vertex_engine.h"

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
  OwnedArray<void*> saved_;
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

  // The evaluator's inputs: the point at the origin, and the current values of the other variants. Rows of a matrix
  // are its columns' elements of one index.
  static VertexEngine EngineFor(const EngineProgram& program) {
    VertexEngine engine;
    engine.secondGeneration = true;
    for (const VsSymbol& symbol : program.shader->symbols.All()) {
      const auto* registers = static_cast<const G2VsRegisterRecord*>(symbol.layerData);
      if (!symbol.usedByCompiled || symbol.storage != GL_VARIANT_EXT || !registers) continue;
      if (symbol.IsBoundTo(VS_BIND_VERTEX)) {
        engine.inputs[0] = {0, 0, 0, 1};
      } else if (symbol.dataType == GL_SCALAR_EXT) {
        engine.inputs.try_emplace(registers->registers[0], VertexEngine::Vector{}).first->second[registers->component] =
            symbol.value[0];
      } else {
        const uint32_t rows = symbol.dataType == GL_MATRIX_EXT ? 4 : 1;
        for (uint32_t row = 0; row < rows; ++row) {
          auto& input = engine.inputs[registers->registers[row]];
          for (uint32_t c = 0; c < 4; ++c) input[c] = rows == 1 ? symbol.value[c] : symbol.value[row + 4 * c];
        }
      }
    }
    G2LoadConstantImage(*program.shader, *program.compiled);
    for (uint32_t i = 0; i < program.compiled->constantBuffer.size(); ++i) {
      if (program.compiled->constantMap[i].inUse) engine.constants[i] = program.compiled->constantBuffer[i];
    }
    return engine;
  }

  static VertexEngine::Registers RunOnEngine(const EngineProgram& program) {
    const auto code = program.Code();
    return EngineFor(program).Run(std::as_bytes(code));
  }

  // The texture coordinates of unit 0 that the engine computes.
  static Vec4 EngineResult(const EngineProgram& program) {
    const auto outputs = RunOnEngine(program);
    const auto found = outputs.find(VertexEngine::SecondGenerationOutput(G2_DST_TEXCOORD, 0));
    EXPECT_NE(found, outputs.end()) << "the result is not written";
    return found != outputs.end() ? found->second : Vec4{};
  }
};

}  // namespace zrv::test
