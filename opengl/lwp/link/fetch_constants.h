// The fetch constants of a link: where each vertex stream and each texture lies and how the hardware reads it, built
// from the state words into the link record's fetch-constant blocks.
#pragma once

#include <cstdint>

#include "opengl/lwp/library/link_record.h"
#include "opengl/lwp/state_words.h"

namespace zrv::gl::link {

// A vertex stream's words are read while its enable word is exactly 1. Of the samplers, the texture units' words,
// only the first 16 have a block (16 + i); the others are never translated.
inline constexpr uint32_t kSamplers = 24;
inline constexpr uint32_t kFetchedSamplers = 16;
inline constexpr uint32_t kFirstSamplerBlock = 16;
// A sampler whose word 22 holds this reads a render surface.
inline constexpr uint32_t kSamplerReadsSurface = 4;

// Clears all 32 blocks, then writes the vertex constants, then the texture constants; a texture constant replaces
// what a stream sharing its block wrote. A sampler whose format code has no descriptor gets no constant.
void BuildFetchConstants(const uint32_t* words, LwpLinkRecord& record);

}  // namespace zrv::gl::link
