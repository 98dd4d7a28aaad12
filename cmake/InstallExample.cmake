# Runs at install time: packs the example into the content folder, unless there is content already.

if(CMAKE_INSTALL_PREFIX STREQUAL "$ENV{HOME}" AND "$ENV{XDG_DATA_HOME}" MATCHES "^/")
    set(folder "$ENV{DESTDIR}$ENV{XDG_DATA_HOME}/veltrane/TARVO")
else()
    set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${content_root}/veltrane/TARVO")
endif()
set(archive "${folder}/data.mvnz")

if(EXISTS "${archive}" OR IS_SYMLINK "${archive}")
    message(STATUS "Keeping: ${archive}")
else()
    message(STATUS "Installing: ${archive}")
    file(MAKE_DIRECTORY "${folder}")
    execute_process(COMMAND ${pack} pack "${example}" "${archive}" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
