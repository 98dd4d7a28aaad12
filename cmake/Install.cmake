# Installing, and the archives that CPack makes. The prefix is the user's home folder on Linux, and the system drive on
# Windows: below it lie the folders in which hosts look for plug-ins, and the plug-in for its content. On Linux the
# default prefix is "~", the home folder of whoever installs, which is looked up when installing: a build may be
# configured by one user, or with one HOME, and installed with another.

if(WIN32)
    set(default_prefix "C:/")
    set(vst2_folder "Program Files/VSTPlugins")
    set(vst3_folder "Program Files/Common Files/VST3")
    set(tools_folder "Program Files/veltrane/TARVO")
    set(content_root "ProgramData")
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME windows)
else()
    set(default_prefix "~")
    set(vst2_folder .vst)
    set(vst3_folder .vst3)
    set(tools_folder .local/bin)
    set(content_root .local/share)
    set(CPACK_GENERATOR TGZ)
    set(CPACK_SYSTEM_NAME linux)
endif()

# Builds configured before kept the home folder of their configuring as the default, under the first help text.
get_property(prefix_help CACHE CMAKE_INSTALL_PREFIX PROPERTY HELPSTRING)
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT OR prefix_help STREQUAL "The folder to install below")
    set(CMAKE_INSTALL_PREFIX "${default_prefix}" CACHE STRING "The folder to install below (~: the installer's home)" FORCE)
endif()

# Runs before every other rule. `cmake --install --prefix` sets the prefix itself, and then this does nothing.
install(CODE [[
    if(CMAKE_INSTALL_PREFIX STREQUAL "~")
        if(NOT "$ENV{HOME}" MATCHES "^/")
            message(FATAL_ERROR "HOME is not an absolute path: name the folder to install below with --prefix")
        endif()
        set(CMAKE_INSTALL_PREFIX "$ENV{HOME}")
    endif()]])

install(TARGETS tarvo_vst2 LIBRARY DESTINATION "${vst2_folder}")
install(DIRECTORY "${TARVO_VST3_BUNDLE}" DESTINATION "${vst3_folder}" USE_SOURCE_PERMISSIONS)
install(TARGETS tarvo-host tarvo-pack RUNTIME DESTINATION "${tools_folder}")

install(CODE "
    set(content_root [[${content_root}]])
    set(example [[${PROJECT_SOURCE_DIR}/examples/tarvo]])
    set(pack [[${CMAKE_CROSSCOMPILING_EMULATOR};$<TARGET_FILE:tarvo-pack>]])")
install(SCRIPT "${CMAKE_CURRENT_LIST_DIR}/InstallExample.cmake")

set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VENDOR veltrane)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}")
set(CPACK_STRIP_FILES ON)
include(CPack)
