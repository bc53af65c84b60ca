# JUCE's modules are compiled exactly once, into brindlemoor_juce. Every other
# target links that library instead of the module targets, which would compile
# all of JUCE again for each of them.

add_library(brindlemoor_juce STATIC)

target_link_libraries(brindlemoor_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
    PUBLIC
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        PkgConfig::BRINDLEMOOR_CODECS)

# Identical for every target: some of them (JUCE_MODAL_LOOPS_PERMITTED) change
# class layouts, so a mismatch would be an ODR violation.
set(BRINDLEMOOR_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=0
    JUCE_ALSA=1
    JUCE_JACK=1
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    # Our parameter ids are longer than the AAX-oriented length check allows.
    JUCE_DISABLE_CAUTIOUS_PARAMETER_ID_CHECKING=1)

target_compile_definitions(brindlemoor_juce
    PUBLIC ${BRINDLEMOOR_JUCE_DEFINITIONS}
    INTERFACE $<TARGET_PROPERTY:brindlemoor_juce,COMPILE_DEFINITIONS>)

target_include_directories(brindlemoor_juce SYSTEM
    INTERFACE $<TARGET_PROPERTY:brindlemoor_juce,INCLUDE_DIRECTORIES>)

set_target_properties(brindlemoor_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# JUCE's own sources do not build warning-free; keep their noise out of ours.
target_compile_options(brindlemoor_juce PRIVATE -w)

# The sanitizer test tree instruments our code, not JUCE's: JUCE's modules compile at -O1
# without instrumentation or debug information, in about a third of the time (gui_basics
# alone took four minutes). Every allocation still goes through the sanitizer runtime, so
# leaks and misuse of JUCE memory from our code are still reported, and frame pointers
# keep stack traces whole, with JUCE's frames named by symbol instead of file and line.
# ThreadSanitizer must see JUCE's own synchronisation, so that tree instruments it.
function(brindlemoor_uninstrumented_juce_sources target)
    if(NOT BRINDLEMOOR_SANITIZE OR BRINDLEMOOR_SANITIZE STREQUAL "thread")
        return()
    endif()
    # Module sources reach a target through JUCE's interface targets: they are named by
    # path, in the target's folder; the target's own sources stay instrumented.
    file(GLOB module_sources "${JUCE_MODULES_DIR}/*/*.cpp")
    set_property(SOURCE ${module_sources} TARGET_DIRECTORY ${target}
        APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize=all $<$<CONFIG:Debug>:-g0>)
endfunction()
brindlemoor_uninstrumented_juce_sources(brindlemoor_juce)

# The software renderer's pixel loops (image blits, fills) are compiled in the graphics
# module's source: at -O3 GCC inlines them into the edge-table walk and blends four pixels
# per step with SSE2, and a cached layer's blit takes about 40 % less time. Only that
# source: the rest of JUCE at -O3 would lengthen the build for nothing (this one takes
# about 5 s longer). No -march: the binary runs on any x86-64.
set_property(SOURCE "${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp" TARGET_DIRECTORY brindlemoor_juce
    APPEND PROPERTY COMPILE_OPTIONS $<$<CONFIG:Release>:-O3>)

# JUCE names the JACK client of every program built with it "JUCEJack" unless told otherwise:
# this one's carries the program's name, in a user's JACK tools as in the tests that record it.
set_property(SOURCE "${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp" TARGET_DIRECTORY brindlemoor_juce
    APPEND PROPERTY COMPILE_DEFINITIONS JUCE_JACK_CLIENT_NAME="Brindlemoor")
