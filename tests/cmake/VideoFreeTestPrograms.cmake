cmake_minimum_required(VERSION 3.25)
# Run with `cmake -P -DREADELF=<readelf> -DPROGRAMS=<executables>`: none of the programs links
# FFmpeg. Every test starts a process of its own, and FFmpeg brings about 85 libraries to load
# and initialise at each start; a program whose code reads no video must not get them by the way.
foreach(program ${PROGRAMS})
    execute_process(COMMAND ${READELF} --dynamic ${program} OUTPUT_VARIABLE dynamic
                    COMMAND_ERROR_IS_FATAL ANY)
    if(NOT dynamic MATCHES "Shared library: \\[libQt6Core")
        message(FATAL_ERROR "${program}: no list of needed libraries read")
    endif()
    string(REGEX MATCHALL "libav(codec|format)\\.so[.0-9]*" video "${dynamic}")
    if(video)
        message(SEND_ERROR "${program} links ${video}")
    endif()
endforeach()
