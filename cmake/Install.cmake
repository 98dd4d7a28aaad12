# Installing, and the archives that CPack makes. The prefix is the user's home folder on Linux, and the system drive on
# Windows: below it lie the folders in which hosts look for plug-ins, and the plug-in for its content.

if(WIN32)
    set(default_prefix "C:/")
    set(vst2_folder "Program Files/VSTPlugins")
    set(vst3_folder "Program Files/Common Files/VST3")
    set(tools_folder "Program Files/veltrane/TARVO")
    set(content_root "ProgramData")
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME windows)
else()
    set(default_prefix "$ENV{HOME}")
    set(vst2_folder .vst)
    set(vst3_folder .vst3)
    set(tools_folder .local/bin)
    set(content_root .local/share)
    set(CPACK_GENERATOR TGZ)
    set(CPACK_SYSTEM_NAME linux)
endif()

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(CMAKE_INSTALL_PREFIX "${default_prefix}" CACHE PATH "The folder to install below" FORCE)
endif()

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
