# Libraries that several folders use. All come from the packages in scripts/packages.txt.

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

if(WIN32)
    set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)

# Makes `target` offer the installed header folder `folder` alone. A cross build must not see the rest of /usr/include.
function(morvane_add_header_library target folder header)
    find_path(${target}_PARENT "${folder}/${header}" PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    set(root "${PROJECT_BINARY_DIR}/include/${target}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${${target}_PARENT}/${folder}" "${root}/${folder}" SYMBOLIC)
    add_library(${target} INTERFACE)
    target_include_directories(${target} SYSTEM INTERFACE "${root}")
endfunction()

morvane_add_header_library(fmt_headers fmt format.h)
target_compile_definitions(fmt_headers INTERFACE FMT_HEADER_ONLY)

if(MORVANE_TESTS)
    if(CMAKE_CROSSCOMPILING)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        add_subdirectory(/usr/src/googletest googletest EXCLUDE_FROM_ALL SYSTEM)
    else()
        find_package(GTest REQUIRED)
    endif()
    include(GoogleTest)
endif()

if(MORVANE_BENCHMARKS)
    find_package(benchmark REQUIRED)
endif()
