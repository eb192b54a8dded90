// Compiles shaders that the GL commands record with the third generation's back end, and runs the code on the
// vertex-engine evaluator; the same shaders recorded for the interpreter give what the code must compute.
#pragma once

#include <cstring>

#include "opengl/layers/g3/programs/vertex_shaders.h"
#include "opengl/shading/fixed/engine_instruction.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/lifecycle.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/shader_state.h"
#include "tests/opengl/shading/vshader/shader_fixture.h"
#include "tests/support/vertex_engine.h"

namespace zrv::test {

class G3VertexShaderTest : public VertexShaderTest {
 protected:
  using Body = std::function<void()>;

  void TearDown() override {
    if (usingEngine_) UseInterpreter();
  }

  // What the interpreter draws, as kResult of the point at the origin.
  Vec4 Interpreted(const Body& body) {
    EXPECT_FALSE(usingEngine_);
    const Vec4 result = Evaluate(body);
    glDisable(GL_VERTEX_SHADER_EXT);
    return result;
  }

  // From here on, shaders are compiled for the vertex engine. The table starts again, empty.
  void UseEngine() {
    saved_ = ctx().vertexShader->procs;
    ProgFreeVertexShaderTable(ctx());
    ctx().vertexShader->procs = {.InitVertexShaderLimits = G3InitVertexShaderLimits,
                                 .VsFree = G3VsFree,
                                 .VsAllocCompiled = G3VsAllocCompiled,
                                 .VsFreeCompiled = G3VsFreeCompiled,
                                 .OptimizeVertexShader = G3SimplifyVertexShader,
                                 .CompileVertexShader = G3CompileVertexShader,
                                 .VsOptimize = G3OptimizeVertexShader,
                                 .VsMarkDirty = G3VsMarkDirty,
                                 .VsSetVariant1 = G3VsSetVariant1,
                                 .VsSetVariant4 = G3VsSetVariant4,
                                 .VsSetVariant16 = G3VsSetVariant16,
                                 .VsSetConstant1 = G3VsSetConstant1Software,
                                 .VsSetConstant4 = G3VsSetConstant4Software,
                                 .VsSetConstant16 = G3VsSetConstant16Software};
    ASSERT_TRUE(ProgCreateVertexShaderTable(ctx()));
    usingEngine_ = true;
  }

  void UseInterpreter() {
    ProgFreeVertexShaderTable(ctx());
    ctx().vertexShader->procs = saved_;
    ASSERT_TRUE(ProgCreateVertexShaderTable(ctx()));
    usingEngine_ = false;
  }

  // Records the shader as Define does, without enabling it.
  static void Record(const Body& body, bool passPosition = true) {
    glBeginVertexShaderEXT();
    if (passPosition) Move(GL_OUTPUT_VERTEX_EXT, glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
    body();
    glEndVertexShaderEXT();
  }

  // And answers this context's compiled variant of it.
  CompiledVertexShader& Compile(const Body& body, bool passPosition = true) {
    Record(body, passPosition);
    CompiledVertexShader* compiled = G3CurrentVariant(ctx(), Shader());
    EXPECT_NE(compiled, nullptr);
    return compiled ? *compiled : missing_;
  }

  VertexShaderRecord& Shader() { return BoundVertexShader(ctx()); }

  std::span<const VertexEngineInstruction> Code(const CompiledVertexShader& compiled) {
    return compiled.code.Span().first(compiled.instructionCount);
  }

  // Loads the values of the symbols as the layer does: constants through the setters into the shadow, variants
  // through the host's setters into the input table. The bound position is the point at the origin.
  VertexEngine EngineFor(CompiledVertexShader& compiled) {
    VertexShaderRecord& shader = Shader();
    VertexShaderProcs& procs = ctx().vertexShader->procs;
    for (const VsSymbol& symbol : shader.symbols.All().subspan(1)) {
      if (!symbol.usedByCompiled) continue;
      const bool scalar = symbol.dataType == GL_SCALAR_EXT, vector = symbol.dataType == GL_VECTOR_EXT;
      if (symbol.storage == GL_VARIANT_EXT) {
        if (symbol.IsBoundTo(VS_BIND_VERTEX)) continue;
        (scalar ? procs.VsSetConstant1 : vector ? procs.VsSetConstant4 : procs.VsSetConstant16)(ctx(), shader, symbol);
      } else if (symbol.storage != GL_LOCAL_EXT) {
        (scalar ? procs.VsSetVariant1 : vector ? procs.VsSetVariant4 : procs.VsSetVariant16)(ctx(), shader, symbol);
      }
    }
    VertexEngine engine;
    for (uint32_t reg = 0; reg < compiled.constantShadow.size(); ++reg)
      engine.constants[reg] = compiled.constantShadow[reg];
    for (uint32_t reg = 0; reg < compiled.inputRegisterCount; ++reg) {
      engine.inputs[reg] = compiled.inputRegisters[reg].value;
    }
    engine.inputs[kVsPositionInput] = {0, 0, 0, 1};
    return engine;
  }

  VertexEngine::Registers Run(CompiledVertexShader& compiled) {
    const VertexEngine engine = EngineFor(compiled);
    const std::span<const VertexEngineInstruction> code = Code(compiled);
    return engine.Run(std::as_bytes(code));
  }

  // kResult as the compiled code computes it.
  Vec4 Engine(const Body& body) {
    CompiledVertexShader& compiled = Compile(body);
    EXPECT_TRUE(Shader().hardwareCapable);
    const VertexEngine::Registers outputs = Run(compiled);
    const auto result = outputs.find(compiled.texCoordOutput[0]);
    if (result == outputs.end()) {
      ADD_FAILURE() << "no result";
      return {};
    }
    return {result->second[0], result->second[1], result->second[2], result->second[3]};
  }

  // Source words of the code.
  static uint32_t SourceType(uint32_t word) { return VeSrcType::Get(word); }
  static uint32_t SourceIndex(uint32_t word) { return VeSrcIndex::Get(word); }

 private:
  CompiledVertexShader missing_;
  VertexShaderProcs saved_;
  bool usingEngine_ = false;
};

}  // namespace zrv::test
