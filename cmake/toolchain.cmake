# Compiler and linker settings that hold for the whole tree.

set(ZRV_SANITIZERS "" CACHE STRING "Comma-separated sanitizers; any report is fatal")

# Hardware and wire records are filled with designated initialisers that leave the reserved fields zero.
if(ZRV_FUZZ)
  # The fuzz build uses another compiler, whose warnings are not this tree's bar.
  add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)
else()
  add_compile_options(-Wall -Wextra -Werror -Wno-missing-field-initializers)
endif()
# Rounding must not depend on what the optimiser chooses to fuse.
add_compile_options(-ffp-contract=off)
# Client arrays, video memory and request buffers are all read under more than one type.
add_compile_options(-fno-strict-aliasing)
add_compile_options(-fPIC -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # A unique symbol would be shared by the private copies of a module, and would keep them from unloading.
  add_compile_options(-fno-gnu-unique)
endif()

if(ZRV_SANITIZERS)
  # The drivers carry no type information for the vptr check to read.
  add_compile_options(-fsanitize=${ZRV_SANITIZERS} -fno-sanitize=vptr -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${ZRV_SANITIZERS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # The platform and the modules are shared objects that must resolve every symbol, the sanitizers' included, so all
    # of them use the one shared runtime.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-runtime-dir OUTPUT_VARIABLE runtime_dir
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    add_link_options(-shared-libsan LINKER:-rpath,${runtime_dir})
  endif()
endif()

include_directories(${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/platform/include)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE_PROGRAM})
endif()

# Every simulated process loads its own copy of each module, and the sanitizers' data gives a module millions of
# relative relocations: packed, the loader applies them a word of bits at a time. The system's linker marks a packed
# library as the loader asks; the faster one, which does not, links the programs.
string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,-z,pack-relative-relocs")
string(APPEND CMAKE_MODULE_LINKER_FLAGS " -Wl,-z,pack-relative-relocs")
if(ZRV_SANITIZERS MATCHES "address|undefined")
  # These sanitizers give a program a pointer in every few words of its data. Loaded where it was linked, the program
  # needs none of them relocated each time that a test starts.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-fuse-ld=mold>)
endif()
