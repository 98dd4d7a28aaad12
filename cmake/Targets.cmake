# How a folder declares its library, its tests and its benchmarks.

set(MORVANE_DIST_DIR "${PROJECT_BINARY_DIR}/dist")

# What all of our own code is compiled with. Includes are written from the top of the tree.
add_library(morvane_options INTERFACE)
target_include_directories(morvane_options INTERFACE "${PROJECT_SOURCE_DIR}")
# Clang, which only the fuzz build uses, warns of other things than GCC, whose builds hold the line.
target_compile_options(morvane_options INTERFACE -Wall -Wextra $<$<NOT:$<BOOL:${MORVANE_FUZZ}>>:-Werror>)

# Adds those of the given folders under `root` that have something to build.
function(morvane_add_folders root)
    foreach(folder IN LISTS ARGN)
        if(EXISTS "${root}/${folder}/CMakeLists.txt")
            add_subdirectory("${root}/${folder}")
        endif()
    endforeach()
endfunction()

# morvane_add_library(<target> [SOURCES <file>...] [LINKS <target>...] [PRIVATE_LINKS <target>...])
# A sub-folder adds its own files with target_sources().
function(morvane_add_library target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS;PRIVATE_LINKS")
    add_library(${target} STATIC ${arg_SOURCES})
    target_link_libraries(${target} PUBLIC ${arg_LINKS} PRIVATE morvane_options ${arg_PRIVATE_LINKS})
endfunction()

# morvane_add_tool(<target> [SOURCES <file>...] [LINKS <target>...])
# A program that ships.
function(morvane_add_tool target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
    add_executable(${target} ${arg_SOURCES})
    target_link_libraries(${target} PRIVATE morvane_options ${arg_LINKS})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${MORVANE_DIST_DIR}")
endfunction()

# morvane_add_tests(<target> [THREADS] [INSTALLS] [SOURCES <file>...] [LINKS <target>...])
# The test program of a folder, in bin/. With THREADS, its suites whose names end in "Threads" also run under the
# thread sanitizer. With INSTALLS it puts content where the shipped libraries look, which on Windows is one place.
add_custom_target(thread_tests)
function(morvane_add_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "THREADS;INSTALLS" "" "SOURCES;LINKS")
    add_executable(${target} ${arg_SOURCES})
    target_link_libraries(${target} PRIVATE morvane_options test_main ${arg_LINKS})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")

    if(MORVANE_SANITIZERS STREQUAL "thread")
        if(arg_THREADS)
            add_dependencies(thread_tests ${target})
            add_test(NAME ${target} COMMAND ${target} --gtest_filter=*Threads.*)
        endif()
    elseif(CMAKE_CROSSCOMPILING)
        # Starting a process is slow under Wine, so the whole program is one test there.
        add_test(NAME ${target} COMMAND ${target})
        if(arg_INSTALLS)
            set_tests_properties(${target} PROPERTIES RESOURCE_LOCK installed_content)
        endif()
    else()
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
    endif()
endfunction()

# morvane_add_benchmark(<target> [SOURCES <file>...] [LINKS <target>...])
function(morvane_add_benchmark target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
    add_executable(${target} ${arg_SOURCES})
    target_link_libraries(${target} PRIVATE morvane_options benchmark::benchmark_main ${arg_LINKS})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
endfunction()
