# The script interpreter, built from the source that the package duktape-dev installs.
#
# It is compiled as C++ so that a script error is an exception, which runs the destructors of the native frames that it
# passes. The packaged library would jump over them.

find_path(DUKTAPE_SOURCE_DIR duktape.c PATHS /usr/share/duktape NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(duktape_dir "${PROJECT_BINARY_DIR}/duktape")

file(READ "${DUKTAPE_SOURCE_DIR}/duk_config.h" duktape_config)
string(REPLACE "#undef DUK_USE_CPP_EXCEPTIONS" "#define DUK_USE_CPP_EXCEPTIONS" duktape_config "${duktape_config}")
# The plug-in must not export the interpreter: the host may carry another one.
string(REPLACE "__attribute__ ((visibility(\"default\")))" "" duktape_config "${duktape_config}")
file(WRITE "${duktape_dir}/duk_config.h.new" "${duktape_config}")

configure_file("${duktape_dir}/duk_config.h.new" "${duktape_dir}/duk_config.h" COPYONLY)
configure_file("${DUKTAPE_SOURCE_DIR}/duktape.h" "${duktape_dir}/duktape.h" COPYONLY)
configure_file("${DUKTAPE_SOURCE_DIR}/duktape.c" "${duktape_dir}/duktape.cpp" COPYONLY)

add_library(duktape STATIC "${duktape_dir}/duktape.cpp")
target_include_directories(duktape SYSTEM PUBLIC "${duktape_dir}")
target_compile_options(duktape PRIVATE -w -fno-strict-aliasing -fno-sanitize=undefined,float-cast-overflow)
