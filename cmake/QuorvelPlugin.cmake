# The plug-in targets: VST3 and standalone here, the Audio Unit on macOS.
set(QUORVEL_FORMATS VST3 Standalone)
if(APPLE)
    list(APPEND QUORVEL_FORMATS AU)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/QuorvelVst3Wrapper.cmake)

juce_add_plugin(QuorvelMIDI
    PRODUCT_NAME "Quorvel MIDI"
    COMPANY_NAME "Tesmaro"
    VERSION 1.0.5
    PLUGIN_MANUFACTURER_CODE Tzmo
    PLUGIN_CODE Qvlx
    FORMATS ${QUORVEL_FORMATS}
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Instrument Synth
    AU_MAIN_TYPE kAudioUnitType_MusicDevice
    BUNDLE_ID com.tesmaro.quorvelmidi
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_compile_definitions(QuorvelMIDI PUBLIC ${QUORVEL_JUCE_DEFINITIONS})

if(MSVC)
    # Windows: static runtime is not required; keep exact floating point everywhere.
    target_compile_options(QuorvelMIDI PRIVATE /fp:precise)
endif()

target_link_libraries(QuorvelMIDI
    PRIVATE
        QuorvelEngine
        juce::juce_audio_utils
        juce::juce_audio_processors
    PUBLIC
        juce::juce_recommended_config_flags)

# Saved states are outside input; they are parsed with expat, never with JUCE's XML reader.
find_package(EXPAT REQUIRED)
target_link_libraries(QuorvelMIDI PRIVATE EXPAT::EXPAT)

target_include_directories(QuorvelMIDI PUBLIC ${CMAKE_SOURCE_DIR})
quorvel_exact_float(QuorvelMIDI)

# Adds sources of our own to the plug-in's shared code, with our warnings on them only.
function(quorvel_plugin_sources)
    target_sources(QuorvelMIDI PRIVATE ${ARGN})
    if(NOT MSVC)
        set_source_files_properties(${ARGN} TARGET_DIRECTORY QuorvelMIDI
                                    PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
    endif()
endfunction()

if(TARGET QuorvelMIDI_VST3)
    target_include_directories(QuorvelMIDI_VST3 BEFORE PRIVATE "${QUORVEL_PATCHED_JUCE_MODULES}")
endif()

# A sanitized plug-in module leaves the sanitizer runtime to the program that loads it (the host
# check), so JUCE's rule that a module has no undefined symbols is lifted for such builds.
if(QUORVEL_SANITIZE AND NOT MSVC AND TARGET QuorvelMIDI_VST3)
    target_link_options(QuorvelMIDI_VST3 PRIVATE "-Wl,-z,undefs")
endif()

# A program that loads the built VST3 bundle the way a host does, through JUCE's own VST3
# hosting. It compiles a JUCE of its own: the plug-in's compiled JUCE has no hosting in it.
function(quorvel_vst3_host_program name product)
    juce_add_console_app(${name} PRODUCT_NAME "${product}")
    target_sources(${name} PRIVATE ${ARGN})
    target_link_libraries(${name} PRIVATE juce::juce_audio_processors juce::juce_recommended_config_flags)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    # The bundle folder, not the library inside it; the product name has a space.
    target_compile_definitions(${name} PRIVATE
        ${QUORVEL_JUCE_DEFINITIONS}
        JUCE_PLUGINHOST_VST3=1
        "QUORVEL_VST3_BUNDLE=\"$<GENEX_EVAL:$<TARGET_PROPERTY:QuorvelMIDI_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>\"")
    quorvel_source_warnings(${ARGN})
    add_dependencies(${name} QuorvelMIDI_VST3)
endfunction()
