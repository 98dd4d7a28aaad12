# Language level, code generation and the compiler cache, for our code and for dependencies built from source.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Everything ends up in a plug-in library, which exports its entry points and nothing else.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# Contraction would round differently from one machine to the next, and would undo denormal flushes.
add_compile_options(-ffp-contract=off -ffunction-sections)

if(WIN32)
    add_compile_definitions(NOMINMAX UNICODE _UNICODE _WIN32_WINNT=0x0A00)
    add_compile_options(-Wa,-mbig-obj)
    add_link_options(-static)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A single "unique" symbol would keep a library in the host's memory for good.
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)
endif()

if(MORVANE_SANITIZERS)
    add_compile_options(-fsanitize=${MORVANE_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${MORVANE_SANITIZERS})
endif()

# The fuzz targets steer by the coverage of all our code, and link libFuzzer's own main.
option(MORVANE_FUZZ "Build the fuzz targets with libFuzzer (needs clang)" OFF)
if(MORVANE_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# With paths taken relative to the source folder, every checkout shares one cache.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=1 "${CCACHE_PROGRAM}")
    set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
