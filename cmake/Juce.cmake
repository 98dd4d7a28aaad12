# JUCE, built once from the sources that the package juce-modules-source installs. Its own CMake support would compile
# every module again for each target that uses it.

find_path(JUCE_MODULES_DIR juce_core/juce_core.h PATHS /usr/share/juce/modules NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(JUCE_BUILD_DIR "${PROJECT_BINARY_DIR}/juce" CACHE INTERNAL "The modules as we build them")

# Mirrors `folder` of the modules in the build folder with links, but for the entries named after it.
function(juce_mirror folder)
    file(MAKE_DIRECTORY "${JUCE_BUILD_DIR}/${folder}")
    file(GLOB entries RELATIVE "${JUCE_MODULES_DIR}/${folder}" "${JUCE_MODULES_DIR}/${folder}/*")
    list(REMOVE_ITEM entries ${ARGN})
    foreach(entry IN LISTS entries)
        if(NOT IS_SYMLINK "${JUCE_BUILD_DIR}/${folder}/${entry}")
            file(CREATE_LINK "${JUCE_MODULES_DIR}/${folder}/${entry}" "${JUCE_BUILD_DIR}/${folder}/${entry}" SYMBOLIC)
        endif()
    endforeach()
endfunction()

function(juce_replace file text)
    file(CONFIGURE OUTPUT "${JUCE_BUILD_DIR}/${file}" CONTENT "${text}\n" @ONLY)
endfunction()

juce_mirror(. juce_audio_processors juce_graphics)

# The bridge is the only VST 2.4 host in our libraries.
set(vst2_hosting juce_VSTCommon.h juce_VSTMidiEventList.h juce_VSTPluginFormat.cpp juce_VSTPluginFormat.h)
juce_mirror(juce_audio_processors format_types)
juce_mirror(juce_audio_processors/format_types ${vst2_hosting})
foreach(file IN LISTS vst2_hosting)
    juce_replace(juce_audio_processors/format_types/${file} "")
endforeach()

# JUCE draws no images for us, and the libraries that it would decode them with have no MinGW package.
juce_mirror(juce_graphics image_formats)
juce_mirror(juce_graphics/image_formats juce_JPEGLoader.cpp juce_PNGLoader.cpp)
foreach(format JPEG PNG)
    juce_replace(juce_graphics/image_formats/juce_${format}Loader.cpp [[
namespace juce {
@format@ImageFormat::@format@ImageFormat() = default;
@format@ImageFormat::~@format@ImageFormat() = default;
String @format@ImageFormat::getFormatName() { return "@format@"; }
bool @format@ImageFormat::usesFileExtension(const File&) { return false; }
bool @format@ImageFormat::canUnderstand(InputStream&) { return false; }
Image @format@ImageFormat::decodeImage(InputStream&) { return {}; }
bool @format@ImageFormat::writeImageToStream(const Image&, OutputStream&) { return false; }
}]])
endforeach()

# Sources of JUCE are not held to our warnings, and it would take minutes to build them with address checks.
function(juce_relax_checks)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -w -fno-strict-aliasing -std=gnu++20)
    if(MORVANE_SANITIZERS)
        set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS
            -O0 -g0 -fno-sanitize=address,undefined,float-cast-overflow)
    endif()
endfunction()

set(juce_sources)
foreach(module audio_basics audio_processors core data_structures events graphics gui_basics gui_extra)
    list(APPEND juce_sources "${JUCE_BUILD_DIR}/juce_${module}/juce_${module}.cpp")
    list(APPEND juce_available JUCE_MODULE_AVAILABLE_juce_${module}=1)
endforeach()

# These only hold the window that the editor opens in, and take the longest to build.
set(juce_window_sources ${juce_sources})
list(FILTER juce_window_sources INCLUDE REGEX "juce_(graphics|gui_[a-z]+)\\.cpp$")
set_source_files_properties(${juce_window_sources} PROPERTIES COMPILE_OPTIONS -O1)
juce_relax_checks(${juce_sources})

add_library(juce STATIC ${juce_sources})
target_include_directories(juce SYSTEM
    PUBLIC "${JUCE_BUILD_DIR}" "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
target_compile_definitions(juce PUBLIC
    ${juce_available}
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
    JUCE_MODAL_LOOPS_PERMITTED=1 # The tests run the message loop a step at a time,
    JUCE_PLUGINHOST_VST3=1       # and load the bundle with JUCE's own host.
    JUCE_STANDALONE_APPLICATION=0
    JUCE_WEB_BROWSER=0
    NDEBUG)
target_link_libraries(juce PUBLIC Threads::Threads ZLIB::ZLIB)

if(WIN32)
    target_link_libraries(juce PUBLIC
        comdlg32 dxgi imm32 ole32 oleaut32 rpcrt4 shlwapi uuid version wininet winmm ws2_32 wsock32)
else()
    find_package(Freetype REQUIRED)
    target_compile_definitions(juce PUBLIC LINUX=1)
    target_link_libraries(juce PRIVATE Freetype::Freetype ${CMAKE_DL_LIBS})
endif()

# juce_add_wrapper(<target> <VST3|AAX>)
# A plug-in library made of JUCE's wrapper for that format, which takes its processor from the bridge.
function(juce_add_wrapper target format)
    set(client "${JUCE_BUILD_DIR}/juce_audio_plugin_client/juce_audio_plugin_client")
    set(sources "${client}_${format}.cpp" "${client}_utils.cpp")
    juce_relax_checks(${sources})
    add_library(${target} MODULE ${sources})
    target_link_libraries(${target} PRIVATE bridge)
    target_link_options(${target} PRIVATE LINKER:--gc-sections)
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME "veltrane TARVO")

    # Hosts file their projects under the two codes, "Vltr" and "Trvo".
    math(EXPR version_code "${PROJECT_VERSION_MAJOR} << 16 | ${PROJECT_VERSION_MINOR} << 8 | ${PROJECT_VERSION_PATCH}")
    target_compile_definitions(${target} PRIVATE
        JUCE_MODULE_AVAILABLE_juce_audio_plugin_client=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JucePlugin_Build_${format}=1
        JucePlugin_Desc="TARVO"
        JucePlugin_EditorRequiresKeyboardFocus=0
        JucePlugin_IsMidiEffect=0
        JucePlugin_IsSynth=0
        JucePlugin_Manufacturer="veltrane"
        JucePlugin_ManufacturerCode=0x566c7472
        JucePlugin_ManufacturerEmail=""
        JucePlugin_ManufacturerWebsite=""
        JucePlugin_Name="TARVO"
        JucePlugin_PluginCode=0x5472766f
        JucePlugin_ProducesMidiOutput=1
        JucePlugin_VersionCode=${version_code}
        JucePlugin_VersionString="${PROJECT_VERSION}"
        JucePlugin_WantsMidiInput=1)
endfunction()
