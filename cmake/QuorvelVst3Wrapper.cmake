# The VST3 is built from a patched copy of JUCE's VST3 wrapper: the framework's code reads the
# private trailer of a component state, before our own reader sees a byte, and a crafted project
# crashes or hangs it there (see the comment at the top of juce-vst3-private-state.patch). The
# installed JUCE is never touched: the module is copied into the build tree, the copy is patched,
# and the wrapper target compiles the copy. Configure stops when the patch does not apply.

set(_quorvel_patch_file "${CMAKE_CURRENT_LIST_DIR}/juce-vst3-private-state.patch")

get_target_property(_quorvel_vst3_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
set(_quorvel_vst3_entry "")
foreach(_source IN LISTS _quorvel_vst3_sources)
    if(_source MATCHES "/juce_audio_plugin_client/juce_audio_plugin_client_VST3\\.(cpp|mm)$")
        set(_quorvel_vst3_entry "${_source}")
    endif()
endforeach()

if(NOT _quorvel_vst3_entry)
    message(FATAL_ERROR "Quorvel: JUCE ${JUCE_VERSION}'s VST3 wrapper source was not found, so its "
                        "state reader cannot be patched (${_quorvel_patch_file}).")
endif()

get_filename_component(_quorvel_module_dir "${_quorvel_vst3_entry}" DIRECTORY)
get_filename_component(_quorvel_entry_name "${_quorvel_vst3_entry}" NAME)

# JUCE 7 keeps the wrapper in VST3/, JUCE 8 in the module's VST3 source itself.
set(_quorvel_target_file "")
foreach(_candidate VST3/juce_VST3_Wrapper.cpp juce_audio_plugin_client_VST3.cpp)
    if(EXISTS "${_quorvel_module_dir}/${_candidate}")
        file(STRINGS "${_quorvel_module_dir}/${_candidate}" _hits REGEX "void setJucePrivateStateInformation")
        if(_hits)
            set(_quorvel_target_file "${_candidate}")
            break()
        endif()
    endif()
endforeach()

if(NOT _quorvel_target_file)
    message(FATAL_ERROR "Quorvel: no file of ${_quorvel_module_dir} holds the VST3 wrapper's "
                        "private-state reader; ${_quorvel_patch_file} cannot be applied to JUCE ${JUCE_VERSION}.")
endif()

find_program(QUORVEL_PATCH_EXECUTABLE patch)
if(NOT QUORVEL_PATCH_EXECUTABLE)
    message(FATAL_ERROR "Quorvel: the 'patch' program is needed to patch JUCE's VST3 wrapper.")
endif()

set(_quorvel_copy_parent "${CMAKE_BINARY_DIR}/juce-patched")
set(_quorvel_copy_dir "${_quorvel_copy_parent}/juce_audio_plugin_client")
set(_quorvel_patched "${_quorvel_copy_dir}/${_quorvel_target_file}")
set(_quorvel_stamp "${_quorvel_copy_parent}/patch.stamp")

file(SHA256 "${_quorvel_patch_file}" _patch_hash)
file(SHA256 "${_quorvel_module_dir}/${_quorvel_target_file}" _source_hash)
set(_quorvel_stamp_text "${_quorvel_module_dir}\n${_patch_hash}\n${_source_hash}\n")

set(_quorvel_old_stamp "")
if(EXISTS "${_quorvel_stamp}" AND EXISTS "${_quorvel_patched}")
    file(READ "${_quorvel_stamp}" _quorvel_old_stamp)
endif()

# Redone only when the JUCE, its wrapper or the patch changed, so a reconfigure rebuilds nothing.
if(NOT _quorvel_old_stamp STREQUAL _quorvel_stamp_text)
    file(REMOVE_RECURSE "${_quorvel_copy_parent}")
    file(COPY "${_quorvel_module_dir}" DESTINATION "${_quorvel_copy_parent}")

    # The framework's files may have either line ending; the patch is written with LF.
    file(READ "${_quorvel_patched}" _text)
    string(REPLACE "\r\n" "\n" _text "${_text}")
    file(WRITE "${_quorvel_patched}" "${_text}")

    execute_process(
        COMMAND "${QUORVEL_PATCH_EXECUTABLE}" --batch --forward --fuzz=0 --no-backup-if-mismatch
                --reject-file=- "${_quorvel_patched}" "${_quorvel_patch_file}"
        RESULT_VARIABLE _result
        OUTPUT_VARIABLE _output
        ERROR_VARIABLE _output)

    if(NOT _result EQUAL 0)
        file(REMOVE_RECURSE "${_quorvel_copy_parent}")
        message(FATAL_ERROR "Quorvel: ${_quorvel_patch_file} does not apply to JUCE ${JUCE_VERSION} "
                            "(${_quorvel_module_dir}/${_quorvel_target_file}):\n${_output}")
    endif()

    file(WRITE "${_quorvel_stamp}" "${_quorvel_stamp_text}")
endif()

set(_quorvel_new_sources "")
foreach(_source IN LISTS _quorvel_vst3_sources)
    if(_source STREQUAL _quorvel_vst3_entry)
        list(APPEND _quorvel_new_sources "${_quorvel_copy_dir}/${_quorvel_entry_name}")
    else()
        list(APPEND _quorvel_new_sources "${_source}")
    endif()
endforeach()
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${_quorvel_new_sources}")

# The VST3 target looks in the copy first, so that a header reached by <juce_audio_plugin_client/...>
# is the same file as one reached from the copy's own relative includes.
set(QUORVEL_PATCHED_JUCE_MODULES "${_quorvel_copy_parent}")

message(STATUS "Quorvel: JUCE ${JUCE_VERSION}'s VST3 wrapper patched with "
               "juce-vst3-private-state.patch (${_quorvel_target_file}, a copy in ${_quorvel_copy_dir})")
