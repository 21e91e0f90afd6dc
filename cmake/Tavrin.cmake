# Shared build settings of every Tavrin target.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

# Compile options and include root that every Tavrin target takes.
add_library(tavrin_options INTERFACE)
target_include_directories(tavrin_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(tavrin_options INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
target_compile_definitions(tavrin_options INTERFACE QT_NO_KEYWORDS
                           TAVRIN_VERSION_STRING="${PROJECT_VERSION}")
if(TAVRIN_WERROR)
    target_compile_options(tavrin_options INTERFACE -Werror)
endif()
# A unity build (CMAKE_UNITY_BUILD, what scripts/test asks for) compiles several sources of a
# target as one, so the Qt headers are read once per batch instead of once per source. GCC takes
# a source included that way for a header and warns of a test fixture in an anonymous namespace.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(tavrin_options INTERFACE -Wno-subobject-linkage)
endif()
if(TAVRIN_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    # The sanitizer build looks for faults, not for speed or a debugger's view of variables. -Og
    # with line tables only: the optimisations that keep code fast enough for the checks (the
    # tests ran as fast as at -O1, and the object-size checks, which need an optimiser, still
    # work), in a fifth to a third less compile time than -O1 and about half that of -O2 -g. The
    # sanitizers' reports still name file and line.
    add_compile_options($<$<CONFIG:RelWithDebInfo>:-Og> $<$<CONFIG:RelWithDebInfo>:-g1>)
endif()
# The thread sanitizer finds data races between the threads of a recording (scripts/tsan-test).
# Its run-time library cannot share a process with the address sanitizer's: a build of its own.
if(TAVRIN_TSAN)
    if(TAVRIN_SANITIZE OR TAVRIN_FUZZ)
        message(FATAL_ERROR "TAVRIN_TSAN cannot be combined with TAVRIN_SANITIZE or TAVRIN_FUZZ")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    add_compile_options($<$<CONFIG:RelWithDebInfo>:-Og> $<$<CONFIG:RelWithDebInfo>:-g1>)
endif()
# The code that checks the engine (tests, their support code, fuzz replays) spends its run time
# in the engine's libraries, not in itself, and is half the compile time of the sanitizer build:
# it compiles unoptimised there, which halves its compile time. The libraries keep -Og.
set(TAVRIN_CHECK_CODE_OPTIONS
    $<$<AND:$<OR:$<BOOL:${TAVRIN_SANITIZE}>,$<BOOL:${TAVRIN_TSAN}>>,$<CONFIG:RelWithDebInfo>>:-O0>)
# Qt's meta-object code (moc's output, one file per target) is generated dispatch that a test
# never times: in the checking builds it compiles unoptimised, in about half the time, and keeps
# the sanitizers' checks.
set(TAVRIN_META_OBJECT_OPTIONS
    $<$<AND:$<OR:$<BOOL:${TAVRIN_SANITIZE}>,$<BOOL:${TAVRIN_TSAN}>>,$<CONFIG:RelWithDebInfo>>:-O0>)
# lld links the big sanitizer executables in about half the time of the default linker.
find_program(TAVRIN_LLD ld.lld)
if(TAVRIN_LLD)
    add_link_options(-fuse-ld=lld)
endif()
# The fuzz build instruments every library for the fuzzer's coverage and checks it with the
# sanitizers, so a fault anywhere below a parser is found, not only in the parser's own unit.
if(TAVRIN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TAVRIN_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# tavrin_library(<name> [WIDGETS] SOURCES ... [LIBS ...])
# A static library of one source folder. Engine libraries must not take WIDGETS; the forms
# and frames of a folder build into a separate library that does.
function(tavrin_library name)
    cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                                PROPERTIES COMPILE_OPTIONS "${TAVRIN_META_OBJECT_OPTIONS}")
    target_link_libraries(${name} PUBLIC tavrin_options ${ARG_LIBS})
    if(ARG_WIDGETS)
        target_link_libraries(${name} PUBLIC Qt6::Widgets)
    endif()
endfunction()

# tavrin_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [LOCKS ...] [RSS_LIMIT_MB n] [XVFB]
#             [OWN_XVFB])
# A GoogleTest executable registered with CTest, test by test and whole (label "whole"). Tests run
# on Qt's offscreen platform unless XVFB is given: those need the real X server that
# scripts/test starts. OWN_XVFB gives each process a real X server of its own instead (Xvfb, as
# large as the shared one), for tests that check what they record of the screen: the windows of
# the tests running beside them come and go on the shared one. LOCKS (one name) says what its
# tests hold alone on the shared X server or sound server (x_input: system-wide hot keys, the
# pointer and keyboard focus that XTest input and window activation move), so parallel runs take
# turns. RSS_LIMIT_MB bounds the memory of tests that feed hostile input: the sanitizer ends a
# test whose resident memory passes n MB (an address-space limit cannot, as the sanitizer's
# shadow memory takes terabytes of it). The bound is appended to whatever sanitizer options the
# run sets.
function(tavrin_test name)
    cmake_parse_arguments(ARG "XVFB;OWN_XVFB" "RSS_LIMIT_MB" "SOURCES;LIBS;LABELS;LOCKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE tavrin_options tavrin_test_main ${ARG_LIBS})
    # Every test runs in a process of its own, so start-up counts ~2000 times a run. A position
    # dependent executable leaves the loader none of its own relocations to apply (hundreds of
    # thousands in a sanitizer build) and none of its pages to copy for them.
    target_link_options(${name} PRIVATE -no-pie)
    # Nor libraries it calls nothing of: a test program that reads no video does not load FFmpeg's.
    target_link_options(${name} PRIVATE -Wl,--as-needed)
    set(env "QT_QPA_PLATFORM=offscreen")
    set(labels ${ARG_LABELS})
    if(ARG_XVFB)
        set(env "QT_QPA_PLATFORM=xcb")
        list(APPEND labels xvfb)
    elseif(ARG_OWN_XVFB)
        # One variable only, as the discovered tests' properties are read as a flat list: the
        # test main starts the server and takes Qt's xcb platform on it.
        set(env "TAVRIN_OWN_X_SERVER=1920x1080x24")
        list(APPEND labels xvfb)
    endif()
    # The lock goes first: the discovered tests' properties are read as a flat list of pairs.
    set(lock_property)
    set(alone_order)
    if(ARG_LOCKS)
        set(lock_property RESOURCE_LOCK ${ARG_LOCKS})
        # Tests that take turns start early, between the whole runs and the other tests: left to
        # the end, they would run one after another while the other cores wait.
        set(alone_order COST 50)
    endif()
    # Sanitizer options of each run. A test alone skips the leak check at exit (a scan of the
    # whole executable's data that costs more than most tests, ~2000 times a run): the same test
    # runs again inside its whole executable, where leaks are checked. A test alone also keeps no
    # stack of where each block was allocated and freed: storing them costs a fifth of a typical
    # test's processor time and nearly half of one that allocates much (a parser's), and what is
    # found is the same, as the checks of each access do not use them. A fault found alone still
    # names the access that made it; its whole run, with the full stacks, tells where the memory
    # came from. RSS_LIMIT_MB appends its bound to both.
    set(alone_environment)
    set(whole_environment)
    if(TAVRIN_SANITIZE)
        set(memory_option)
        if(ARG_RSS_LIMIT_MB)
            set(memory_option ":hard_rss_limit_mb=${ARG_RSS_LIMIT_MB}")
        endif()
        set(alone_environment ENVIRONMENT_MODIFICATION
                              "ASAN_OPTIONS=string_append::detect_leaks=0:malloc_context_size=0${memory_option}")
        set(whole_environment ENVIRONMENT_MODIFICATION
                              "ASAN_OPTIONS=string_append::detect_leaks=1${memory_option}")
    endif()
    # The tests are listed right after the link, while the build keeps the other cores busy,
    # rather than one executable after another when the test run starts. Listing needs no screen
    # (the test main falls back to Qt's offscreen platform); a loaded machine may take its time.
    # Each test alone starts through the test launcher, which scripts/test has fork it from the
    # program's fork server (tests/support/ForkServer.h) instead of starting the program anew.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
                                             $<TARGET_FILE:tavrin_test_launch>)
    add_dependencies(${name} tavrin_test_launch)
    gtest_discover_tests(${name} DISCOVERY_MODE POST_BUILD DISCOVERY_TIMEOUT 120
                         PROPERTIES ${lock_property} ${alone_environment} ${alone_order}
                                    ENVIRONMENT "${env}" LABELS "${labels}")
    # The whole executable once in one process as well: state that one test leaves behind
    # (installed hooks, contexts, settings) then breaks a later one instead of going unseen. The
    # whole runs are the longest, so they start first (a higher COST) and the short tests alone
    # fill the cores around them to the end.
    # Named by its file, the program starts as itself, not through the launcher: one start.
    add_test(NAME ${name}.whole COMMAND $<TARGET_FILE:${name}>)
    # A whole run is the sum of its tests, several minutes on a busy machine: it has 25 minutes
    # before it counts as hung, where a test alone has scripts/test's 10.
    set_tests_properties(${name}.whole PROPERTIES ${lock_property} ${whole_environment} COST 100
                                                  TIMEOUT 1500
                                                  ENVIRONMENT "${env}" LABELS "${labels};whole")
endfunction()

# tavrin_bench(<name> SOURCES ... [LIBS ...])
function(tavrin_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    # tavrin_platform_system: the common mains set the allocator up as the program does.
    target_link_libraries(${name} PRIVATE tavrin_options benchmark::benchmark ${ARG_LIBS}
                                          tavrin_platform_system)
endfunction()

# tavrin_folder(<folder> [LIBS ...] [UI_LIBS ...])
# The libraries of one source folder (or platform layer): the engine library from
# <folder>/*.cpp and, when <folder>/ui/ holds sources, the UI library from <folder>/ui/*.cpp.
# "platform/render" gives tavrin_platform_render (and tavrin_platform_render_ui).
function(tavrin_folder folder)
    cmake_parse_arguments(ARG "" "" "LIBS;UI_LIBS" ${ARGN})
    string(REPLACE "/" "_" stem ${folder})
    set(dir ${PROJECT_SOURCE_DIR}/${folder})
    file(GLOB engine_sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    if(engine_sources)
        tavrin_library(tavrin_${stem} SOURCES ${engine_sources} LIBS ${ARG_LIBS})
    else()
        # A folder whose engine code has not come yet still gives its UI library a base.
        add_library(tavrin_${stem} INTERFACE)
        target_link_libraries(tavrin_${stem} INTERFACE tavrin_options ${ARG_LIBS})
    endif()
    file(GLOB ui_sources CONFIGURE_DEPENDS ${dir}/ui/*.cpp ${dir}/ui/*.h)
    if(ui_sources)
        tavrin_library(tavrin_${stem}_ui WIDGETS SOURCES ${ui_sources}
                       LIBS tavrin_${stem} ${ARG_UI_LIBS})
    endif()
endfunction()

# tavrin_folder_tests(<folder> [LIBS ...] [XVFB_LOCKS ...] [OWN_XVFB])
# tests/<folder>/*.cpp build one test executable on Qt's offscreen platform;
# tests/<folder>/xvfb/*.cpp build a second one that runs on the real X server (with XVFB_LOCKS
# as its LOCKS), or with OWN_XVFB on an X server of each of its processes' own.
function(tavrin_folder_tests folder)
    cmake_parse_arguments(ARG "OWN_XVFB" "RSS_LIMIT_MB" "LIBS;XVFB_LOCKS" ${ARGN})
    string(REPLACE "/" "_" stem ${folder})
    set(dir ${PROJECT_SOURCE_DIR}/tests/${folder})
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    if(sources)
        tavrin_test(tavrin_test_${stem} SOURCES ${sources} LIBS ${ARG_LIBS}
                    RSS_LIMIT_MB ${ARG_RSS_LIMIT_MB})
    endif()
    file(GLOB xvfb_sources CONFIGURE_DEPENDS ${dir}/xvfb/*.cpp ${dir}/xvfb/*.h)
    set(server XVFB)
    if(ARG_OWN_XVFB)
        set(server OWN_XVFB)
    endif()
    if(xvfb_sources)
        tavrin_test(tavrin_test_${stem}_xvfb ${server} SOURCES ${xvfb_sources} LIBS ${ARG_LIBS}
                    LOCKS ${ARG_XVFB_LOCKS})
    endif()
endfunction()
