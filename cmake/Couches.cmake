# Our code, one static library per layer, each built against the layers below
# it and nothing else:
#
#   corvelle_engine ← corvelle_faits ← corvelle_auto ─┐
#                                      corvelle_link ─┴ corvelle_processor ← corvelle_editor
#
# corvelle_faits is the parameters' facts (processor/Faits.*): the processor
# layer's one piece that Auto, below the processor, may read.
#
# A layer reaches headers as "<folder>/<file>.h" through its own view of the
# source tree (build/couches/<library>/), which holds links to its own folder
# and to nothing above it: an #include that runs back up is not found. And each
# layer is linked whole, with only what it may use, into a small program
# (<library>_seule, part of the default build): a call that runs back up does
# not link. The engine has its own folder's include path and no framework.

set(CORVELLE_VUES ${PROJECT_BINARY_DIR}/couches)

# The framework for our layers: the shared-code target's headers, definitions
# and library, where its modules are compiled once.
add_library(corvelle_juce INTERFACE)
target_link_libraries(corvelle_juce INTERFACE Corvelle)
target_include_directories(corvelle_juce INTERFACE $<TARGET_PROPERTY:Corvelle,INCLUDE_DIRECTORIES>)
# Not for a plug-in format, which compiles its wrapper with its own
# JucePlugin_Build_* switches (CORVELLE_FORMAT below): CMake before 3.27 passes
# a library's usage requirements on even through $<LINK_ONLY:...>.
target_compile_definitions(
    corvelle_juce INTERFACE $<$<NOT:$<BOOL:$<TARGET_PROPERTY:CORVELLE_FORMAT>>>:$<TARGET_PROPERTY:Corvelle,COMPILE_DEFINITIONS>>)
target_compile_options(corvelle_juce INTERFACE ${CORVELLE_SANS_DANGLING})

# corvelle_couche(NAME SOURCES files... VUE folders-or-files... DEPEND libraries...)
# VUE paths are relative to the source tree and appear under the same names.
function(corvelle_couche cible)
    cmake_parse_arguments(C "" "" "SOURCES;VUE;DEPEND" ${ARGN})
    add_library(${cible} STATIC ${C_SOURCES})
    set(vue ${CORVELLE_VUES}/${cible})
    foreach(chemin IN LISTS C_VUE)
        if(NOT IS_SYMLINK ${vue}/${chemin})
            get_filename_component(parent ${vue}/${chemin} DIRECTORY)
            file(MAKE_DIRECTORY ${parent})
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${chemin} ${vue}/${chemin} SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${cible} PUBLIC ${vue})
    target_link_libraries(${cible} PUBLIC ${C_DEPEND} corvelle_juce)
    set_source_files_properties(${C_SOURCES} PROPERTIES COMPILE_OPTIONS "${CORVELLE_WARNINGS}")
    set_target_properties(${cible} PROPERTIES POSITION_INDEPENDENT_CODE ON)

    add_executable(${cible}_seule ${PROJECT_SOURCE_DIR}/cmake/CoucheSeule.cpp)
    target_link_libraries(${cible}_seule PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${cible}>")
endfunction()

file(GLOB sources_processor CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/processor/*.cpp)
list(FILTER sources_processor EXCLUDE REGEX "/Faits\\.cpp$")
file(GLOB sources_auto CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/auto/*.cpp)
file(GLOB sources_link CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/link/*.cpp)
file(GLOB sources_editor CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/editor/*.cpp)

corvelle_couche(corvelle_faits SOURCES ${PROJECT_SOURCE_DIR}/processor/Faits.cpp VUE processor/Faits.h
                DEPEND corvelle_engine)
corvelle_couche(corvelle_link SOURCES ${sources_link} VUE link)
# The link's JSON reader and writer (header-only; scripts/deps.sh installs it).
find_path(CORVELLE_RAPIDJSON rapidjson/reader.h REQUIRED)
target_include_directories(corvelle_link SYSTEM PRIVATE ${CORVELLE_RAPIDJSON})
corvelle_couche(corvelle_auto SOURCES ${sources_auto} VUE auto DEPEND corvelle_faits corvelle_engine)
corvelle_couche(corvelle_processor SOURCES ${sources_processor} VUE processor
                DEPEND corvelle_auto corvelle_link corvelle_faits corvelle_engine)
corvelle_couche(corvelle_editor SOURCES ${sources_editor} VUE editor DEPEND corvelle_processor)

# The picture printed under the faceplate.
file(GLOB CORVELLE_ASSETS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/editor/assets/*.jpg)
if(CORVELLE_ASSETS)
    juce_add_binary_data(CorvelleAssets HEADER_NAME FacadeImprimee.h NAMESPACE facadeimprimee SOURCES ${CORVELLE_ASSETS})
    set_target_properties(CorvelleAssets PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(corvelle_editor PRIVATE CorvelleAssets)
    target_compile_definitions(corvelle_editor PRIVATE CORVELLE_AVEC_IMAGE=1)
endif()

# The plug-in formats are the editor's layer (the plug-in hosts load) around
# the framework's wrappers. A format compiles its wrapper with its own
# JucePlugin_Build_* switches, so it takes the layers' libraries and headers
# but not the shared code's definitions.
foreach(format IN ITEMS VST3 LV2 Standalone AU)
    if(TARGET Corvelle_${format})
        set_target_properties(Corvelle_${format} PROPERTIES CORVELLE_FORMAT ON)
        target_link_libraries(Corvelle_${format} PRIVATE $<LINK_ONLY:corvelle_editor>)
        target_include_directories(Corvelle_${format} PRIVATE $<TARGET_PROPERTY:corvelle_editor,INTERFACE_INCLUDE_DIRECTORIES>)
    endif()
endforeach()

# What a test, a tool or a benchmark needs to use the whole plug-in without
# compiling the framework again.
add_library(corvelle_partage INTERFACE)
target_link_libraries(corvelle_partage INTERFACE corvelle_editor)
