// A context made the way programs make one, on a desktop whose card is of a generation that the input picks, so that
// what a target sends passes the front end, the board's layer and the display driver. The machine stays up while the
// generation stays the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/machine/machine.h"

namespace zrv::fuzz {

// The generation of the board that an input runs on: the one that ZRV_FUZZ_GENERATION, 1 to 4, names, for every input
// alike, so that each generation has the whole of a run's inputs and time; without it, the one that the input's first
// byte names.
sim::Generation GenerationOf(uint8_t byte);

// Which of the two ways of drawing a context takes: the board's hardware layer, or the processor's software
// rasteriser, which the driver's force-software setting chooses. Left out, the setting is as the registry has it.
enum class Road { kCard, kProcessor };

// Makes a fresh context current on a board of that generation. The one before it is deleted first, so that what an
// input leaves behind never reaches the next one. Under the fuzzing engine the machine that the first input booted
// stays up for the whole run (the engine keeps counting in the drivers' modules, which a new machine would load
// afresh), so without ZRV_FUZZ_GENERATION an input for another generation is passed over: false. Between runs of
// stored inputs, each machine is booted anew.
bool UseBoard(sim::Generation generation, std::optional<Road> road = {});

// The same on one of the boards of fuzz/boards.h, its index into kBoards: the third generation's double boards among
// them, whose desktop and contexts sit on the first device while the second shares the card.
bool UseBoardAt(size_t board, std::optional<Road> road = {});

// The machine that UseBoard booted.
sim::Machine& BoardMachine();

// Ends an input: a fault that the machine recorded while it ran makes it a finding of its own, rather than one of
// the whole run at shut-down.
void EndInput();

// Draws a lit, textured triangle and a few points, so that what is bound and enabled is compiled and runs.
void DrawSomething();

}  // namespace zrv::fuzz
