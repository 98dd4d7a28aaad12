# Fails unless LIBRARY exports exactly EXPORTS (sorted, with commas between them) and, if it is for Windows, needs only
# libraries that come with the system. Run it with cmake -P, and give it the tools as NM and OBJDUMP.

execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}" OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)

if(headers MATCHES "file format pei-")
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
    list(TRANSFORM imports TOLOWER)
    set(system advapi32 comdlg32 dxgi gdi32 gdiplus imm32 kernel32 msvcrt ole32 oleaut32 rpcrt4 shell32 shlwapi user32
        version wininet winmm ws2_32 wsock32)
    list(JOIN system "|" system)
    list(FILTER imports EXCLUDE REGEX ": (${system})\\.dll$")
    if(imports)
        message(FATAL_ERROR "${LIBRARY} needs ${imports}")
    endif()

    string(REGEX MATCH "Name Pointer\\] Table[^\n]*(\n\t[^\n]+)*" symbols "${headers}")
    string(REGEX REPLACE "^Name[^\n]*" "" symbols "${symbols}\n")
else()
    execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}" OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
endif()

# In either listing a name ends its line.
string(REGEX MATCHALL "[A-Za-z0-9_@.]+\n" names "${symbols}")
list(TRANSFORM names STRIP)
list(SORT names)
list(JOIN names "," exported)
if(NOT exported STREQUAL EXPORTS)
    message(FATAL_ERROR "${LIBRARY} exports ${exported}")
endif()
