# cmake -DBUILD_DIR=<unity build folder> [-DBATCHES=<file>] -P cmake/SourcesAlone.cmake
#
# A unity build compiles a target's sources a batch at a time, so a source that forgets an include
# still compiles when an earlier source of its batch made that include. A plain build of the same
# sources then stops. This script writes <BUILD_DIR>/sources-alone/build.ninja: one syntax check
# per source that the unity build compiled after another source of its batch, with the batch's own
# command (flags, include folders, generated headers), so `ninja -C <BUILD_DIR>/sources-alone`
# fails on exactly the sources that compile only inside their batch. The first source of a batch
# and the sources left out of batches were compiled alone by the build itself. Each check writes a
# dependency file, so a later run checks again only what an edit touched. BATCHES, when given, names
# a file listing the object files (as Ninja names them) of the only batches to check.
cmake_minimum_required(VERSION 3.25)

if(NOT BUILD_DIR)
    message(FATAL_ERROR "usage: cmake -DBUILD_DIR=<unity build folder> -P SourcesAlone.cmake")
endif()
get_filename_component(BUILD_DIR "${BUILD_DIR}" ABSOLUTE)
file(READ "${BUILD_DIR}/compile_commands.json" commands)
string(JSON count LENGTH "${commands}")
set(check_dir "${BUILD_DIR}/sources-alone")
if(BATCHES)
    file(STRINGS "${BATCHES}" batches_to_check)
endif()
file(MAKE_DIRECTORY "${check_dir}")

# Ninja reads `$` as its escape character: a command line takes it doubled.
function(ninja_escape text out)
    string(REPLACE "$" "$$" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(rules "rule check\n  command = cd $dir && $command\n  depfile = $out.d\n  deps = gcc\n")
string(APPEND rules "  description = Alone: $in\n\n")
set(edges "")
set(checked 0)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
    string(JSON file GET "${commands}" ${index} file)
    if(NOT file MATCHES "/Unity/unity_[0-9]+_cxx\\.cxx$")
        continue()
    endif()
    string(JSON directory GET "${commands}" ${index} directory)
    string(JSON command GET "${commands}" ${index} command)
    if(BATCHES)
        string(REGEX MATCH " -o ([^ ]+)" object "${command}")
        if(NOT CMAKE_MATCH_1 IN_LIST batches_to_check)
            continue()
        endif()
    endif()
    # The batch's command less its object file, its compile step and its source.
    string(REGEX REPLACE " -o [^ ]+" "" command "${command}")
    string(REPLACE " -c ${file}" "" command "${command}")
    file(STRINGS "${file}" includes REGEX "^#include \"")
    list(LENGTH includes batch_size)
    if(batch_size LESS 2)
        continue()
    endif()
    list(SUBLIST includes 1 -1 later_sources)
    foreach(line ${later_sources})
        string(REGEX REPLACE "^#include \"(.*)\"$" "\\1" source "${line}")
        math(EXPR checked "${checked} + 1")
        string(MAKE_C_IDENTIFIER "${source}" stamp_name)
        set(stamp "${check_dir}/${stamp_name}.ok")
        ninja_escape("${command} -fsyntax-only -MD -MF ${stamp}.d -MT ${stamp} ${source} && touch ${stamp}" line_command)
        ninja_escape("${source}" escaped_source)
        string(REPLACE ":" "$:" escaped_source "${escaped_source}")
        string(APPEND edges "build ${stamp}: check ${escaped_source}\n  dir = ${directory}\n  command = ${line_command}\n")
    endforeach()
endforeach()
file(WRITE "${check_dir}/build.ninja.new" "${rules}${edges}")
# Rewritten only when it changed, so Ninja keeps what it already knows of the checks that passed.
file(COPY_FILE "${check_dir}/build.ninja.new" "${check_dir}/build.ninja" ONLY_IF_DIFFERENT)
file(REMOVE "${check_dir}/build.ninja.new")
message(STATUS "Sources compiled inside a unity batch after another: ${checked}")
