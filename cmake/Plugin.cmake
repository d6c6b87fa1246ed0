# The plug-in: JUCE's modules are compiled once into the shared-code target
# `Corvelle`; our code is one library per layer on top of it (Couches.cmake).
# The VST3, LV2 and Standalone wrappers, the tests, the tools and the
# benchmarks link the layers they use.

set(CORVELLE_LV2URI "https://tormise.invalid/plugins/corvelle")

juce_add_plugin(Corvelle
    PRODUCT_NAME "Corvelle"
    COMPANY_NAME "Tormise"
    BUNDLE_ID "invalid.tormise.corvelle"
    PLUGIN_MANUFACTURER_CODE Trms
    PLUGIN_CODE Crvl
    FORMATS VST3 LV2 Standalone AU
    AU_EXPORT_PREFIX CorvelleAU
    LV2URI "${CORVELLE_LV2URI}"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx Dynamics
    NEEDS_CURL FALSE
    NEEDS_WEB_BROWSER FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

# The LV2 entry points are ours (`processor/lv2/EntreeLv2.cpp`): they compile the
# framework's LV2 wrapper themselves, with its entry points renamed, and add the
# parameters' control ports around it. The framework's own copy of that source,
# which every format target lists, is left out of the build.
get_target_property(CORVELLE_SOURCES_CLIENT_LV2 juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
list(FILTER CORVELLE_SOURCES_CLIENT_LV2 INCLUDE REGEX "/juce_audio_plugin_client_LV2\\.cpp$")
if(NOT CORVELLE_SOURCES_CLIENT_LV2)
    message(FATAL_ERROR "The framework's LV2 wrapper source was not found")
endif()
set_source_files_properties(${CORVELLE_SOURCES_CLIENT_LV2} PROPERTIES HEADER_FILE_ONLY TRUE)
target_sources(Corvelle_LV2 PRIVATE ${PROJECT_SOURCE_DIR}/processor/lv2/EntreeLv2.cpp)
set_source_files_properties(${PROJECT_SOURCE_DIR}/processor/lv2/EntreeLv2.cpp PROPERTIES COMPILE_OPTIONS "${CORVELLE_WARNINGS}")

target_compile_definitions(Corvelle
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JucePlugin_LV2URI="${CORVELLE_LV2URI}")

# Debian strips JUCE's bundled FLAC/Ogg codecs: use the system libraries, which
# lets the renderer read FLAC and Ogg files too.
target_compile_definitions(Corvelle PUBLIC JUCE_USE_FLAC=1 JUCE_USE_OGGVORBIS=1)
target_link_libraries(Corvelle PUBLIC FLAC vorbisenc vorbisfile vorbis ogg)

target_link_libraries(Corvelle
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_gui_extra
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags)
# GCC 12 warns inside JUCE's own headers.
target_compile_options(Corvelle PRIVATE ${CORVELLE_SANS_DANGLING})

include(${CMAKE_CURRENT_LIST_DIR}/Couches.cmake)

# The Standalone app's own entry point (processor/autonome): it refuses to
# start without a display and checks the app's settings file before the
# framework reads it.
if(TARGET Corvelle_Standalone)
    target_sources(Corvelle_Standalone PRIVATE ${PROJECT_SOURCE_DIR}/processor/autonome/Main.cpp)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/processor/autonome/Main.cpp PROPERTIES COMPILE_OPTIONS "${CORVELLE_WARNINGS}")
    target_compile_definitions(Corvelle_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)
    target_link_libraries(Corvelle_Standalone PRIVATE X11 corvelle_version)
endif()

# JACK (which PipeWire also serves) beside ALSA for the Standalone: the
# framework loads libjack when the app starts, so a machine without JACK still
# runs. Only the audio-devices module sees the switch.
set_source_files_properties(${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp
    TARGET_DIRECTORY Corvelle PROPERTIES COMPILE_DEFINITIONS JUCE_JACK=1)
