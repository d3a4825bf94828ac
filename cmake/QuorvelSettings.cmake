# Compiler settings shared by every target of our own.

# Warnings for our own sources only; JUCE's code gets the framework's recommended flags.
function(quorvel_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra)
    endif()
endfunction()

# One seed must give the same phrases on every machine, so a multiply-add is never
# fused on one CPU and rounded twice on another.
function(quorvel_exact_float target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /fp:precise)
    else()
        target_compile_options(${target} PRIVATE -ffp-contract=off)
    endif()
endfunction()

if(QUORVEL_SANITIZE)
    string(REPLACE ";" "," _quorvel_sanitizers "${QUORVEL_SANITIZE}")
    add_compile_options(-fsanitize=${_quorvel_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${_quorvel_sanitizers})
endif()

# Which framework settings apply depends on JUCE's version, so this file comes after find_package.
if(NOT DEFINED JUCE_VERSION)
    message(FATAL_ERROR "cmake/QuorvelSettings.cmake is included before find_package(JUCE)")
endif()

# The framework settings every JUCE target of ours is compiled with. Modal loops are on so
# that tests can run the message loop; the plug-in itself never starts one. Debian's JUCE has no
# VST2 SDK, no bundled FLAC or Ogg Vorbis, and we want neither curl nor a web view.
set(QUORVEL_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
    JUCE_MODAL_LOOPS_PERMITTED=1)

# JUCE 7 shows its splash screen unless told not to; JUCE 8 has none, and warns that it
# ignores the setting.
if(JUCE_VERSION VERSION_LESS 8)
    list(APPEND QUORVEL_JUCE_DEFINITIONS JUCE_DISPLAY_SPLASH_SCREEN=0)
endif()

# Our warnings on our own sources within a target that also compiles JUCE's module sources.
function(quorvel_source_warnings)
    if(MSVC)
        set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "/W4")
    else()
        set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
    endif()
endfunction()
