# The script interpreter, built from the source that the package duktape-dev installs.
#
# It is compiled as C++ so that a script error is an exception, which runs the destructors of the native frames that it
# passes. The packaged library would jump over them.
#
# The interpreter asks, every so many instructions, whether the script that runs has had its time. Before each of the
# collections with which it retries a refused allocation, it asks whether one may run: a collection of a full heap takes
# long, and it would run ten of them for each allocation. The binding layer sets the functions that answer when it is
# loaded; the interpreter's library holds only the pointers to them, so that it links in any order.

find_path(DUKTAPE_SOURCE_DIR duktape.c PATHS /usr/share/duktape NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(duktape_dir "${PROJECT_BINARY_DIR}/duktape")

# Replaces `from` by `to` in the configuration, and stops when the source no longer holds `from`.
function(duktape_configure variable from to)
    string(FIND "${${variable}}" "${from}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "The script interpreter's configuration no longer holds: ${from}")
    endif()
    string(REPLACE "${from}" "${to}" configured "${${variable}}")
    set(${variable} "${configured}" PARENT_SCOPE)
endfunction()

file(READ "${DUKTAPE_SOURCE_DIR}/duk_config.h" duktape_config)
duktape_configure(duktape_config "#undef DUK_USE_CPP_EXCEPTIONS" "#define DUK_USE_CPP_EXCEPTIONS")
# The plug-in must not export the interpreter: the host may carry another one.
duktape_configure(duktape_config "__attribute__ ((visibility(\"default\")))" "")
duktape_configure(duktape_config "#undef DUK_USE_INTERRUPT_COUNTER" "#define DUK_USE_INTERRUPT_COUNTER")
duktape_configure(duktape_config "#undef DUK_USE_EXEC_TIMEOUT_CHECK"
    "extern bool (*mvnbindScriptHasTimedOut)(void* heapData);
extern bool (*mvnbindScriptMayCollect)(void* heapData, int round);
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) (mvnbindScriptHasTimedOut != nullptr && mvnbindScriptHasTimedOut(udata))")
file(WRITE "${duktape_dir}/duk_config.h.new" "${duktape_config}")

configure_file("${duktape_dir}/duk_config.h.new" "${duktape_dir}/duk_config.h" COPYONLY)
configure_file("${DUKTAPE_SOURCE_DIR}/duktape.h" "${duktape_dir}/duktape.h" COPYONLY)
# The question comes every so many instructions. One instruction can call a built-in function that takes long, as a
# join of a large array does, so they are not many.
file(READ "${DUKTAPE_SOURCE_DIR}/duktape.c" duktape_source)
duktape_configure(duktape_source "#define DUK_HTHREAD_INTCTR_DEFAULT (256L * 1024L)" "#define DUK_HTHREAD_INTCTR_DEFAULT 1024L")
duktape_configure(duktape_source "\t\tduk_heap_mark_and_sweep(heap, flags);"
    "\t\tif (mvnbindScriptMayCollect != nullptr && !mvnbindScriptMayCollect(heap->heap_udata, (int) i)) break;
\t\tduk_heap_mark_and_sweep(heap, flags);")
file(WRITE "${duktape_dir}/duktape.cpp.new" "${duktape_source}")
configure_file("${duktape_dir}/duktape.cpp.new" "${duktape_dir}/duktape.cpp" COPYONLY)
file(WRITE "${duktape_dir}/hooks.cpp.new"
    "bool (*mvnbindScriptHasTimedOut)(void*) = nullptr;\nbool (*mvnbindScriptMayCollect)(void*, int) = nullptr;\n")
configure_file("${duktape_dir}/hooks.cpp.new" "${duktape_dir}/hooks.cpp" COPYONLY)

add_library(duktape STATIC "${duktape_dir}/duktape.cpp" "${duktape_dir}/hooks.cpp")
target_include_directories(duktape SYSTEM PUBLIC "${duktape_dir}")
target_compile_options(duktape PRIVATE -w -fno-strict-aliasing -fno-sanitize=undefined,float-cast-overflow)
