// The text listing of a vertex IL stream, for debugging.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>

namespace zrv::gl {

struct VertexProgramBuilder;

using IlOperandText = std::array<char, 128>;

// `modifier` is 0 when the register word has none.
void G4FormatIlDestination(uint32_t registerWord, uint32_t modifier, IlOperandText& text);
// `modifier` and `relative` are read only when the register word says that they are there.
void G4FormatIlSource(uint32_t registerWord, uint32_t modifier, uint32_t relative, IlOperandText& text, bool isLast);

// Lists the stream up to its END word, then its words in hex. Answers the number of instructions listed.
uint32_t G4PrintIlProgram(std::span<const uint32_t> stream, std::FILE* file);

// The PrintVertexProgram slot: lists the stream of a generated program.
uint32_t G4PrintVertexProgram(const VertexProgramBuilder& builder, std::FILE* file);

}  // namespace zrv::gl
