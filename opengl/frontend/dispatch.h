// The templates of the process's dispatch tables.
#pragma once

namespace zrv::gl {

struct DispatchTable;

// The template of every context's immediate table.
const DispatchTable& ImmediateDispatchTable();

// The template of the table that is current while a list is compiled. What is never recorded has its immediate entry.
const DispatchTable& CompileDispatchTable();

// For a thread without a context: only the WGL commands that need none do anything.
const DispatchTable& NoContextDispatchTable();

}  // namespace zrv::gl
