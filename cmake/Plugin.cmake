# The plug-in: JUCE's modules and our processor, link, Auto and editor code are
# compiled once into the shared-code target `Corvelle`; the VST3, LV2 and
# Standalone wrappers, the tests, the tools and the benchmarks all link it.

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

file(GLOB CORVELLE_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/processor/*.cpp
    ${PROJECT_SOURCE_DIR}/link/*.cpp
    ${PROJECT_SOURCE_DIR}/auto/*.cpp
    ${PROJECT_SOURCE_DIR}/editor/*.cpp)
file(GLOB CORVELLE_HEADERS CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/processor/*.h
    ${PROJECT_SOURCE_DIR}/link/*.h
    ${PROJECT_SOURCE_DIR}/auto/*.h
    ${PROJECT_SOURCE_DIR}/editor/*.h)
target_sources(Corvelle PRIVATE ${CORVELLE_SOURCES} ${CORVELLE_HEADERS})
set_source_files_properties(${CORVELLE_SOURCES} PROPERTIES COMPILE_OPTIONS "${CORVELLE_WARNINGS}")
target_include_directories(Corvelle PUBLIC ${PROJECT_SOURCE_DIR})
# The link's JSON reader and writer (header-only; scripts/deps.sh installs it).
find_path(CORVELLE_RAPIDJSON rapidjson/reader.h REQUIRED)
target_include_directories(Corvelle SYSTEM PRIVATE ${CORVELLE_RAPIDJSON})

# The picture printed under the faceplate.
file(GLOB CORVELLE_ASSETS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/editor/assets/*.jpg)
if(CORVELLE_ASSETS)
    juce_add_binary_data(CorvelleAssets HEADER_NAME FacadeImprimee.h NAMESPACE facadeimprimee SOURCES ${CORVELLE_ASSETS})
    set_target_properties(CorvelleAssets PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(Corvelle PRIVATE CorvelleAssets)
    target_compile_definitions(Corvelle PUBLIC CORVELLE_AVEC_IMAGE=1)
endif()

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
        corvelle_engine
        juce::juce_recommended_config_flags)
# GCC 12 warns inside JUCE's own headers.
target_compile_options(Corvelle PRIVATE ${CORVELLE_SANS_DANGLING})

# What a test, a tool or a benchmark needs to use the shared code without
# compiling JUCE again: its include paths, its definitions and the library.
add_library(corvelle_partage INTERFACE)
target_link_libraries(corvelle_partage INTERFACE Corvelle corvelle_engine)
target_include_directories(corvelle_partage INTERFACE $<TARGET_PROPERTY:Corvelle,INCLUDE_DIRECTORIES>)
target_compile_definitions(corvelle_partage INTERFACE $<TARGET_PROPERTY:Corvelle,COMPILE_DEFINITIONS>)
target_compile_options(corvelle_partage INTERFACE ${CORVELLE_SANS_DANGLING})

# The Standalone app's own entry point (processor/autonome): it refuses to
# start without a display and checks the app's settings file before the
# framework reads it.
if(TARGET Corvelle_Standalone)
    target_sources(Corvelle_Standalone PRIVATE ${PROJECT_SOURCE_DIR}/processor/autonome/Main.cpp)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/processor/autonome/Main.cpp PROPERTIES COMPILE_OPTIONS "${CORVELLE_WARNINGS}")
    target_compile_definitions(Corvelle_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)
    target_link_libraries(Corvelle_Standalone PRIVATE X11)
endif()

# JACK (which PipeWire also serves) beside ALSA for the Standalone: the
# framework loads libjack when the app starts, so a machine without JACK still
# runs. Only the audio-devices module sees the switch.
set_source_files_properties(${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp
    TARGET_DIRECTORY Corvelle PROPERTIES COMPILE_DEFINITIONS JUCE_JACK=1)
