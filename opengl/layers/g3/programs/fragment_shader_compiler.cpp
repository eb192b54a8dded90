// Translation of recorded fragment shaders, pass by pass, into the nodes of a pixel shader.
#include "opengl/layers/g3/programs/fragment_shader_compiler.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "opengl/base/allocation.h"
#include "opengl/layers/g3/programs/fragment_shader_slots.h"

namespace zrv::gl {

namespace {

using Instruction = FragmentShaderInstruction;

// Lies below every pass number, so std::max and the `<` tests on passes work without a special
// case for a channel that is not written.
constexpr int32_t kNever = -1;
constexpr uint32_t kTwoBits = std::bit_cast<uint32_t>(2.0f);
constexpr uint32_t kOneBits = std::bit_cast<uint32_t>(1.0f);
constexpr uint32_t kNoDepthRegister = ~0u;  // A fragment shader writes no depth.

bool IsProjectiveSwizzle(GLenum swizzle) {
  return swizzle == GL_SWIZZLE_STR_DR_ZRV || swizzle == GL_SWIZZLE_STQ_DQ_ZRV;
}
bool TakesQ(GLenum swizzle) { return swizzle == GL_SWIZZLE_STQ_ZRV || swizzle == GL_SWIZZLE_STQ_DQ_ZRV; }
uint32_t RegisterOf(GLenum name) { return name - GL_REG_0_ZRV; }
// The subtraction is unsigned: a name below GL_REG_0_ZRV wraps to a huge number, so the single
// comparison checks both ends of the range.
bool IsRegisterName(GLenum name) { return RegisterOf(name) < kFragmentShaderRegisters; }

void StoreConstant(PixelShaderRecord& record, uint32_t k, const std::array<uint32_t, 4>& singles) {
  record.constRed[k] = G3FloatToFp24(singles[0]);
  record.constGreen[k] = G3FloatToFp24(singles[1]);
  record.constBlue[k] = G3FloatToFp24(singles[2]);
  record.constAlpha[k] = G3FloatToFp24(singles[3]);
  record.constantMask |= 1u << k;
}

std::array<uint32_t, 4> BitsOf(const Vec4& value) {
  return {std::bit_cast<uint32_t>(value[0]), std::bit_cast<uint32_t>(value[1]), std::bit_cast<uint32_t>(value[2]),
          std::bit_cast<uint32_t>(value[3])};
}

// Good for one Run only: Reset clears the record and the routing, while the masks and counters
// below rely on their initialisers. Analyse must finish before any encoding, because the second
// pass may be encoded first and the first pass needs to know what the second will read.
class Translator {
 public:
  Translator(const G3FragmentShaderTarget& target, const FragmentShaderRecord& shader, PixelShaderRecord& record,
             G3FragmentRouting& routing)
      : target_(target), shader_(shader), record_(record), routing_(routing) {}

  bool Run() {
    Reset();
    Analyse();
    // The shader's constants start after constant 0 and one constant per rectangle unit:
    // rectangles on units 1 and 3 give a base of 3.
    record_.paramBase = std::popcount(rectangleUnits_) + 1;

    // With two nodes each pass fills its own node's element, the last pass first.
    const uint32_t passes = std::min(shader_.passCount, kFragmentShaderPasses);
    // Only a second pass that samples needs a node of its own. Otherwise both passes share element
    // 0 and are encoded in execution order.
    nodeCount_ = twoNodes_ ? 2 : 1;
    for (uint32_t i = 0; i < passes; ++i) {
      // Element 0 is the node that runs last and its slots come first. With two nodes, i = 0
      // therefore encodes pass 1 into element 0 and i = 1 encodes pass 0 into element 1.
      const uint32_t pass = twoNodes_ ? passes - 1 - i : i;
      const uint32_t element = twoNodes_ ? passes - 1 - pass : 0;
      EncodePass(pass, element);
    }
    if (firstPassRectangles_ != 0) {
      // The scaling runs in a node of its own, before the first pass samples.
      const uint32_t element = nodeCount_++;
      const uint32_t start = slot_;
      for (uint32_t u = 0; u < kFragmentShaderRegisters; ++u) {
        if (firstPassRectangles_ >> u & 1) {
          slot_ = G3EncodeRectangleScale(record_, CoordinateRegister(0, u), kFsRectangleScaled + u,
                                         RectangleConstant(u), slot_);
        }
      }
      record_.aluCount[element] += slot_ - start;
    }
    if (slot_ > kFsMaxAluSlots) return false;
    GiveEveryNodeASlot();
    // Checked again because idle slots may have been added since the first test; the bool adds one
    // slot for the colour sum. Nothing after this point can fail.
    if (slot_ + target_.addsSecondaryColor > kPixelAluSlots) return false;

    AddColorSum();
    LoadConstants();

    record_.changed = 1;
    // With no rectangles the second term is kFsRectangleScaled itself, which is below the scratch
    // registers and so has no effect. A rectangle on unit 5 raises the result to 26.
    uint32_t highest = std::max<uint32_t>(kFsHighestScratch, kFsRectangleScaled + HighestRectangleUnit());
    if (saved_ >> (kFragmentShaderRegisters - 1) & 1) highest = std::max(highest, kFsSavedLastRegister);
    PixelSizeHighestTemporary::Set(record_.pixelSize, highest);
    record_.nodeCount = nodeCount_;
    routing_.readsSecondaryColor = shader_.usesSecondaryInterpolator;
    MarkOutputs();
    // A stamp of 0 marks the record as translated. G3CompileFragmentShader translates again as
    // long as it is anything else.
    record_.compileStamp = 0;
    record_.resident = 0;
    G3SetPixelShaderCodeAddresses(record_, true, target_.outputs);
    return true;
  }

 private:
  const FragmentShaderRoute& Route(uint32_t pass, uint32_t u) const { return shader_.routes[pass][u]; }

  void Reset() {
    record_.rsEmulationKind = 0;
    record_.emulationKind = 0;
    record_.aluCount = {};
    record_.texCount = {};
    routing_ = {};
  }

  void Analyse() {
    const uint32_t passes = std::min(shader_.passCount, kFragmentShaderPasses);
    for (uint32_t pass = 0; pass < passes; ++pass) {
      for (uint32_t u = 0; u < kFragmentShaderRegisters; ++u) {
        const FragmentShaderRoute& route = Route(pass, u);
        if (!route.used) continue;
        const bool samples = route.kind == RouteKind::kSampleMap;
        // The two passes are noted apart because their scaling happens in different places: in a
        // node of its own before the first pass, and at the end of the first pass for the second.
        if (samples && target_.units[u].rectangle) {
          rectangleUnits_ |= 1u << u;
          if (pass == 0) firstPassRectangles_ |= 1u << u;
          if (pass == 1) secondPassRectangles_ |= 1u << u;
        }
        if (u == 0) {
          if (samples) {
            // Route 0 writes the result register. A sample is not an ALU slot and cannot carry
            // output bits, so its pass is remembered for EncodeOperations, which may have to add a
            // move.
            lastSampleOfResult_ = static_cast<int32_t>(pass);
          } else {
            // A coordinate move counts as a write of all three colour channels but not of alpha.
            colorWrite_.fill(static_cast<int32_t>(pass));
          }
        }
        if (pass != 1) continue;
        twoNodes_ |= samples;
        if (IsRegisterName(route.source)) {
          const uint32_t k = RegisterOf(route.source);
          // Register k changes before route u reads it when its own route comes first, or when it is sampled:
          // the samples of a pass run before its moves.
          const FragmentShaderRoute& own = Route(pass, k);
          // For example, route 3 reading register 1 needs the saved copy if route 1 is used, since
          // route 1 comes first. Route 1 reading register 3 needs it only if register 3 is
          // sampled.
          if (own.used && (k < u || own.kind == RouteKind::kSampleMap)) saved_ |= 1u << k;
          if (samples && route.swizzle == GL_SWIZZLE_STR_DR_ZRV) rToQ_ |= 1u << k;
        }
      }
    }
    for (const Instruction& ins : shader_.color.instructions) {
      if (ins.destination == GL_REG_0_ZRV) {
        // An empty mask stands for all three channels, not for none.
        const uint32_t mask =
            ins.destinationMask == 0 ? component_mask::kXyz : ins.destinationMask & component_mask::kXyz;
        for (uint32_t c = 0; c < 3; ++c) {
          if (mask >> c & 1) colorWrite_[c] = std::max(colorWrite_[c], static_cast<int32_t>(ins.pass));
        }
      }
      NoteConstants(ins);
    }
    for (const Instruction& ins : shader_.alpha.instructions) {
      if (ins.destination == GL_REG_0_ZRV) alphaWrite_ = std::max(alphaWrite_, static_cast<int32_t>(ins.pass));
      NoteConstants(ins);
    }
  }

  void NoteConstants(const Instruction& ins) {
    for (const FragmentShaderArgument& argument : ins.arguments) {
      // Notes every constant named, including those the shader sets itself; LoadConstants sorts
      // the two kinds out.
      if (IsFragmentShaderConstant(argument.source)) usedConstants_ |= 1u << (argument.source - GL_CON_0_ZRV);
    }
  }

  // Where the first pass leaves register k for the second pass's routes. The last register's place would be the
  // first rectangle unit's, so it is kept above all of them.
  static uint32_t SavedRegister(uint32_t k) {
    return k + 1 < kFragmentShaderRegisters ? kFsSavedRegister + k : kFsSavedLastRegister;
  }

  // Constants are packed over the rectangle units in use: with units 1 and 3 they are constants 1
  // and 2. The leading 1 steps over constant 0.
  uint32_t RectangleConstant(uint32_t u) const { return 1 + std::popcount(rectangleUnits_ & ((1u << u) - 1)); }
  uint32_t HighestRectangleUnit() const {
    return rectangleUnits_ == 0 ? 0 : static_cast<uint32_t>(std::bit_width(rectangleUnits_)) - 1;
  }

  // The temporary that a route reads its coordinates from, before any rectangle scaling.
  uint32_t CoordinateRegister(uint32_t pass, uint32_t u) const {
    const FragmentShaderRoute& route = Route(pass, u);
    if (IsRegisterName(route.source)) {
      const uint32_t k = RegisterOf(route.source);
      // Only the second pass looks at saved copies; the first pass reads the register itself,
      // before it is overwritten.
      return pass == 1 && (saved_ >> k & 1) ? SavedRegister(k) : kFsFirstRegister + k;
    }
    return kG3FirstCoordinateRegister + (route.source - GL_TEXTURE0_ARB);
  }

  void EncodePass(uint32_t pass, uint32_t element) {
    const uint32_t aluStart = slot_, texStart = tex_;
    RouteTextures(pass);
    EncodeOperations(pass);
    // Runs inside the first pass's count, so its slots belong to that pass's node and are done
    // before the second pass samples.
    if (pass == 0 && shader_.passCount > 1) PrepareSecondPass();
    // Added rather than assigned, because two passes without a node boundary both count into
    // element 0.
    record_.texCount[element] += tex_ - texStart;
    record_.aluCount[element] += slot_ - aluStart;
  }

  void RouteTextures(uint32_t pass) {
    for (uint32_t u = 0; u < kFragmentShaderRegisters; ++u) {
      const FragmentShaderRoute& route = Route(pass, u);
      if (!route.used) continue;
      uint32_t coordinates = CoordinateRegister(pass, u);
      if (!IsRegisterName(route.source)) {
        const uint32_t set = route.source - GL_TEXTURE0_ARB;
        if (set < kG3CoordinateSets) {
          routing_.route[set] = kG3RouteThirdInW;
          // Sticky for the set: one route that takes q makes it projective, and a later route
          // without q does not undo that.
          if (TakesQ(route.swizzle)) routing_.projective[set] = 1;
        }
      }
      if (route.kind == RouteKind::kSampleMap) {
        // The sample reads the scaled copy, which was written by the extra node or by
        // PrepareSecondPass in a node that runs earlier.
        if (rectangleUnits_ >> u & 1) coordinates = kFsRectangleScaled + u;
        AppendSample(coordinates, u, route.swizzle);
      } else if (coordinates != kFsFirstRegister + u || IsProjectiveSwizzle(route.swizzle)) {
        slot_ = G3EncodePassTexCoord(record_, coordinates, kFsFirstRegister + u, route.swizzle, slot_);
      }
    }
  }

  void AppendSample(uint32_t coordinates, uint32_t u, GLenum swizzle) {
    namespace tex = pixel_tex_inst;
    if (tex_ >= kPixelTexSlots) return;
    uint32_t& word = record_.texInst[tex_++];
    tex::SrcAddr::Set(word, coordinates);
    tex::DestAddr::Set(word, kFsFirstRegister + u);
    tex::Unit::Set(word, u);
    tex::Opcode::Set(word, IsProjectiveSwizzle(swizzle) ? tex::Op::kProjective : tex::Op::kSample);
    tex::Reserved18::Set(word, false);
  }

  // The colour and alpha operations of a pass, back in issue order, with the moves that carry a sampled result to
  // the colour output.
  void EncodeOperations(uint32_t pass) {
    std::array<const Instruction*, kFragmentShaderInstructions> colors{}, alphas{};
    uint32_t colorCount = 0, alphaCount = 0, expected = 0;
    for (const Instruction& ins : shader_.color.instructions) {
      if (ins.pass == pass) colors[colorCount++] = &ins;
      // Sequence numbers run on over passes and over both kinds of operation. If pass 0 holds
      // three colour and two alpha operations, pass 1 starts by expecting number 5.
      if (ins.pass < pass) ++expected;
    }
    for (const Instruction& ins : shader_.alpha.instructions) {
      if (ins.pass == pass) alphas[alphaCount++] = &ins;
      if (ins.pass < pass) ++expected;
    }

    uint32_t pendingColor = 0;
    bool pendingAlpha = false;
    if (lastSampleOfResult_ == static_cast<int32_t>(pass)) {
      for (uint32_t c = 0; c < 3; ++c) {
        // The channel was last written before this pass, so the sample is its final value and
        // needs a move. If a colour operation of the same pass writes red alone and nothing else
        // writes colour, the mask is 0b110.
        if (colorWrite_[c] < static_cast<int32_t>(pass)) pendingColor |= 1u << c;
      }
      pendingAlpha = alphaWrite_ < static_cast<int32_t>(pass);
    }
    // Copies the mask now, since `pendingColor` is zeroed when the move is issued. The move is
    // issued only for a nonzero mask, because zero would mean all channels.
    Instruction colorMove{GL_MOV_ZRV, GL_REG_0_ZRV, pendingColor, 0, {{{GL_REG_0_ZRV, GL_NONE, 0}}}};
    Instruction alphaMove{GL_MOV_ZRV, GL_REG_0_ZRV, 0, 0, {{{GL_REG_0_ZRV, GL_NONE, 0}}}};

    uint32_t c = 0, a = 0;
    for (;;) {
      const Instruction *color = nullptr, *alpha = nullptr;
      // Taking a colour operation advances `expected` before alpha is looked at, so a colour
      // operation and the alpha operation numbered right after it share a slot. An alpha operation
      // followed by a colour one takes two slots.
      if (c < colorCount && colors[c]->sequence == expected) {
        color = colors[c++];
        ++expected;
      } else if (c == colorCount && pendingColor != 0) {
        color = &colorMove;
        pendingColor = 0;
      }
      if (a < alphaCount && alphas[a]->sequence == expected) {
        alpha = alphas[a++];
        ++expected;
      } else if (a == alphaCount && pendingAlpha) {
        alpha = &alphaMove;
        pendingAlpha = false;
      }
      if (!color && !alpha) {
        // No move can be left over here: once a list is used up, its pending move is issued in
        // that same turn.
        if (c == colorCount && a == alphaCount) break;
        // A gap in the numbering: go on from the next operation recorded.
        expected = std::min(c < colorCount ? colors[c]->sequence : UINT32_MAX,
                            a < alphaCount ? alphas[a]->sequence : UINT32_MAX);
        continue;
      }
      slot_ = G3EncodeFragmentShaderSlot(record_, slot_, color, alpha);
    }
  }

  void PrepareSecondPass() {
    // The order of the three loops matters. Copies are saved first, r is then moved to q in
    // whichever register will be read, and the rectangle scaling last reads the result of both.
    for (uint32_t k = 0; k < kFragmentShaderRegisters; ++k) {
      if (saved_ >> k & 1) {
        slot_ = G3EncodePassTexCoord(record_, kFsFirstRegister + k, SavedRegister(k), GL_SWIZZLE_STR_ZRV, slot_);
      }
    }
    // Into the register that the second pass's samples read, the saved copy where there is one.
    for (uint32_t k = 0; k < kFragmentShaderRegisters; ++k) {
      if (!(rToQ_ >> k & 1)) continue;
      slot_ = G3EncodeCopyRToQ(record_, saved_ >> k & 1 ? SavedRegister(k) : kFsFirstRegister + k, slot_);
    }
    for (uint32_t u = 0; u < kFragmentShaderRegisters; ++u) {
      if (secondPassRectangles_ >> u & 1) {
        slot_ = G3EncodeRectangleScale(record_, CoordinateRegister(1, u), kFsRectangleScaled + u, RectangleConstant(u),
                                       slot_);
      }
    }
  }

  // The chip runs at least one ALU slot in every node.
  void GiveEveryNodeASlot() {
    for (uint32_t e = 0; e < nodeCount_; ++e) {
      // A shader without any slots is left to AddColorSum, which always gives it one.
      if (record_.aluCount[e] != 0 || (e == 0 && slot_ == 0)) continue;
      // Both calls use the same NodeEnd because the count is raised only afterwards. For an empty
      // element 0 that is slot 0, and all the other slots move up.
      InsertSlot(NodeEnd(e));
      G3EncodeIdleSlot(record_, NodeEnd(e));
      ++record_.aluCount[e];
    }
  }

  uint32_t NodeEnd(uint32_t element) const {
    uint32_t end = 0;
    for (uint32_t e = 0; e <= element; ++e) end += record_.aluCount[e];
    return end;
  }

  // Opens slot `at` by moving the slots from there on one place up.
  void InsertSlot(uint32_t at) {
    // The clamp keeps the copy inside the arrays when they are full, at the cost of the last slot.
    // `slot_` still grows, which lets the size test in Run notice the overflow.
    const uint32_t end = std::min(slot_ + 1, kPixelAluSlots);
    for (auto* words : {&record_.rgbAddr, &record_.alphaAddr, &record_.rgbInst, &record_.alphaInst}) {
      // Copied from the back because source and destination overlap by all but one slot.
      std::copy_backward(words->begin() + at, words->begin() + end - 1, words->begin() + end);
    }
    ++slot_;
  }

  void AddColorSum() {
    // The end of element 0 is the end of the node that runs last, so the sum sees the finished
    // result.
    const uint32_t at = record_.aluCount[0];
    if (target_.addsSecondaryColor) {
      // With no slots nothing has written the result register, so the secondary colour is added to
      // zero instead of to an undefined value.
      const GLenum result = slot_ == 0 ? GL_ZERO : GL_REG_0_ZRV;
      const Instruction sum{GL_ADD_ZRV,
                            GL_REG_0_ZRV,
                            0,
                            GL_SATURATE_BIT_ZRV,
                            {{{result, GL_NONE, 0}, {GL_SECONDARY_INTERPOLATOR_ZRV, GL_NONE, 0}}}};
      // Alpha is only clamped; the secondary colour adds nothing to it.
      const Instruction alpha{GL_MOV_ZRV, GL_REG_0_ZRV, 0, GL_SATURATE_BIT_ZRV, {{{result, GL_NONE, 0}}}};
      InsertSlot(at);
      G3EncodeFragmentShaderSlot(record_, at, &sum, &alpha);
      ++record_.aluCount[0];
    } else if (slot_ == 0) {
      // An empty shader still needs one slot that writes the output, here with zero.
      const Instruction zero{GL_MOV_ZRV, GL_REG_0_ZRV, 0, 0, {{{GL_ZERO, GL_NONE, 0}}}};
      slot_ = G3EncodeFragmentShaderSlot(record_, slot_, &zero, nullptr);
      ++record_.aluCount[0];
    }
  }

  void LoadConstants() {
    record_.constantMask = 0;
    StoreConstant(record_, 0, {kTwoBits, kTwoBits, kTwoBits, kTwoBits});
    // Bit 0 stands for constant 0 and bit 1 + u for a rectangle on unit u, so units 1 and 3 give
    // 0b10101. The flags go by unit, whereas the constants themselves are packed.
    record_.driverConstFlags = rectangleUnits_ << 1 | 1;
    for (uint32_t u = 0; u < kFragmentShaderRegisters; ++u) {
      if (!(rectangleUnits_ >> u & 1)) continue;
      const G3FragmentShaderUnit& unit = target_.units[u];
      // The lower bound of 1 avoids a division by zero for a unit without a size.
      const float inverseWidth = 1.0f / static_cast<float>(std::max<uint32_t>(unit.width, 1));
      const float inverseHeight = 1.0f / static_cast<float>(std::max<uint32_t>(unit.height, 1));
      StoreConstant(
          record_, RectangleConstant(u),
          {std::bit_cast<uint32_t>(inverseWidth), std::bit_cast<uint32_t>(inverseHeight), kOneBits, kOneBits});
    }
    for (uint32_t j = 0; j < kFragmentShaderConstants; ++j) {
      const uint32_t k = record_.paramBase + j;
      if (k >= kPixelConstants) break;
      const FragmentShaderConstant& local = shader_.localConstants[j];
      if (local.isSet) {
        StoreConstant(record_, k, BitsOf(local.value));
      } else if (usedConstants_ >> j & 1) {
        // Marks a constant that the shader reads but does not set. This bit is what
        // G3RefreshFragmentShaderConstants tests before it loads the table's value.
        record_.constantMask |= 1u << k;
      }
    }
  }

  // The last write of each colour channel, and every alpha write of the result that the walk meets before all are
  // found, carry the output bits.
  void MarkOutputs() {
    record_.outputFlags = 0;
    uint32_t pending = output_claims::Rgb(0, component_mask::kAll);  // Colour output 0 only; no depth.
    uint32_t start = 0;
    for (uint32_t e = 0; e < nodeCount_ && pending != 0; ++e) {
      const uint32_t end = start + record_.aluCount[e];
      // Starts from element 0, the last node to run, and goes down from its last slot, so the
      // first write met for a channel is the final one.
      for (uint32_t slot = std::min(end, kPixelAluSlots); slot-- > start && pending != 0;) {
        G3MarkOutputSlot(record_, slot, e, kFsFirstRegister, kNoDepthRegister, pending);
      }
      start = end;
    }
  }

  const G3FragmentShaderTarget& target_;
  const FragmentShaderRecord& shader_;
  PixelShaderRecord& record_;
  G3FragmentRouting& routing_;

  uint32_t rectangleUnits_ = 0, firstPassRectangles_ = 0, secondPassRectangles_ = 0;
  uint32_t saved_ = 0, rToQ_ = 0, usedConstants_ = 0;
  bool twoNodes_ = false;
  int32_t lastSampleOfResult_ = kNever;
  std::array<int32_t, 3> colorWrite_{kNever, kNever, kNever};
  int32_t alphaWrite_ = kNever;
  uint32_t nodeCount_ = 1;
  uint32_t slot_ = 0, tex_ = 0;
};

}  // namespace

bool G3TranslateFragmentShader(const G3FragmentShaderTarget& target, const FragmentShaderRecord& shader,
                               PixelShaderRecord& record, G3FragmentRouting& routing) {
  return Translator(target, shader, record, routing).Run();
}

bool G3RefreshFragmentShaderConstants(const FragmentShaderRecord& shader, const FragmentShaderConstants& globals,
                                      PixelShaderRecord& record) {
  bool changed = false;
  for (uint32_t j = 0; j < kFragmentShaderConstants; ++j) {
    const uint32_t k = record.paramBase + j;
    if (k >= kPixelConstants || !(record.constantMask >> k & 1)) continue;
    // The shader's own value takes precedence over the table's, and a table constant that was not
    // set leaves the word as it is.
    if (shader.localConstants[j].isSet || !globals[j].isSet) continue;
    const std::array<uint32_t, 4> bits = BitsOf(globals[j].value);
    std::array<uint32_t*, 4> words{&record.constRed[k], &record.constGreen[k], &record.constBlue[k],
                                   &record.constAlpha[k]};
    for (uint32_t c = 0; c < 4; ++c) {
      const uint32_t converted = G3FloatToFp24(bits[c]);
      // The exchange stores the word and yields the old one. `|=` does not short-circuit, so all
      // four components are stored even after a change was found.
      changed |= std::exchange(*words[c], converted) != converted;
    }
  }
  return changed;
}

bool G3CompileFragmentShader(FragmentShaderState& state, const G3FragmentShaderTarget& target,
                             G3FragmentShaderCompile& result) {
  // Cleared at once so that each early return leaves a null record and false flags.
  result = {};
  FragmentShaderRecord& shader = state.InForce();
  bool fresh = false;
  PixelShaderRecord* record = MakeCompiledFormIn<PixelShaderRecord>(shader.compiledForms, state.contextSlot, fresh);
  if (record == nullptr) return false;
  if (fresh || record->compileStamp != 0) {
    if (!G3TranslateFragmentShader(target, shader, *record, result.routing)) {
      // A new record is no longer fresh at the next call, so the nonzero stamp is what makes that
      // call try the translation again.
      record->compileStamp = 1;
      return false;
    }
    result.rebuilt = true;
  }
  // Needed on both paths: a new translation only marks the table's constants, and the table can
  // change while the compiled code stays valid.
  result.constantsChanged = G3RefreshFragmentShaderConstants(shader, state.table->globalConstants, *record);
  result.record = record;
  // Reached only on success; after a failure the shader still counts as changed.
  state.shaderChanged = false;
  return true;
}

}  // namespace zrv::gl
