# Finds JUCE and builds its modules once, into the static library quillmoor_juce that the program
# and every test link. By default JUCE is Debian's packaged 7.0.5 (juce-modules-source, juce-tools);
# QUILLMOOR_JUCE_DIR points the build at a JUCE 8 source tree instead.

set (QUILLMOOR_JUCE_DIR "" CACHE PATH "A JUCE 8 source tree to build against instead of the system's JUCE 7.0.5")

if (QUILLMOOR_JUCE_DIR)
    if (NOT EXISTS "${QUILLMOOR_JUCE_DIR}/CMakeLists.txt")
        message (FATAL_ERROR "QUILLMOOR_JUCE_DIR (${QUILLMOOR_JUCE_DIR}) holds no CMakeLists.txt: "
                             "it must be the top folder of a JUCE 8 source tree")
    endif()

    # add_subdirectory does not hand JUCE_VERSION back to us: read it from the tree itself, before
    # adding it, so that a wrong tree is refused before its juceaide is built.
    file (STRINGS "${QUILLMOOR_JUCE_DIR}/CMakeLists.txt" juceProjectLine
          REGEX "^[ \t]*project[ \t]*\\([ \t]*JUCE[ \t]+VERSION[ \t]+[0-9]")
    string (REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" QUILLMOOR_JUCE_VERSION "${juceProjectLine}")

    # JuceCompatibility.h knows 7.0.5 and 8 only; 7.0.5 comes from the system's packages.
    if (NOT QUILLMOOR_JUCE_VERSION OR NOT QUILLMOOR_JUCE_VERSION MATCHES "^8\\.")
        if (NOT QUILLMOOR_JUCE_VERSION)
            set (QUILLMOOR_JUCE_VERSION "none found")
        endif()
        message (FATAL_ERROR "QUILLMOOR_JUCE_DIR (${QUILLMOOR_JUCE_DIR}) is not a JUCE 8 source tree "
                             "(its project version: ${QUILLMOOR_JUCE_VERSION}). Leave QUILLMOOR_JUCE_DIR "
                             "empty to build against the system's JUCE 7.0.5.")
    endif()

    # JUCE's own CMakeLists builds juceaide now, at configure time, unless JUCE_MODULES_ONLY is on.
    message (STATUS "Adding JUCE ${QUILLMOOR_JUCE_VERSION} from ${QUILLMOOR_JUCE_DIR}: "
                    "its juceaide tool is built first, which takes a minute or two")

    # EXCLUDE_FROM_ALL also keeps JUCE's install rules (modules, CMake package, juceaide) out of
    # `cmake --install` and so out of the package.
    add_subdirectory ("${QUILLMOOR_JUCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)

    # juce_add_binary_data runs juceaide at build time: a modules-only JUCE cannot build the program.
    if (NOT TARGET juce::juceaide)
        message (FATAL_ERROR "The JUCE tree in QUILLMOOR_JUCE_DIR made no juceaide target, which "
                             "juce_add_binary_data needs: configure with JUCE_MODULES_ONLY=OFF")
    endif()
else()
    find_package (JUCE 7.0.5 CONFIG REQUIRED)
    set (QUILLMOOR_JUCE_VERSION "${JUCE_VERSION}")
endif()

message (STATUS "${QUILLMOOR_PRODUCT_NAME} builds against JUCE ${QUILLMOOR_JUCE_VERSION}")

# JUCE's modules are built once, into two static libraries: quillmoor_juce_base (no windows: the
# catalogue's reading and downloading and the checker need only this) and quillmoor_juce (the GUI
# module on top of it, for the program's window and view).
add_library (quillmoor_juce_base STATIC)

target_link_libraries (quillmoor_juce_base
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
    PUBLIC
        juce::juce_recommended_config_flags)

target_compile_definitions (quillmoor_juce_base
    PUBLIC
        # The framework's own web stream speaks https through curl only with this. The program never
        # uses that stream (its fetch calls libcurl itself); the benchmarks' comparison build does.
        JUCE_USE_CURL=1
        JUCE_WEB_BROWSER=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        # Tests pump the message loop; the application itself never runs a modal loop.
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_APPLICATION_NAME_STRING="${QUILLMOOR_PRODUCT_NAME}"
        JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}")

# What a JUCE application target gets from NEEDS_CURL TRUE, and the image libraries a system JUCE links.
set_target_properties (quillmoor_juce_base PROPERTIES JUCE_NEEDS_CURL TRUE POSITION_INDEPENDENT_CODE ON)

if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_libraries (quillmoor_juce_base PUBLIC juce::pkgconfig_JUCE_CURL_LINUX_DEPS)

    if (TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries (quillmoor_juce_base PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
endif()

# The module targets are interface libraries whose sources would be compiled again into every
# target that links them. Link them privately here and pass on only their headers and definitions.
# As system headers, so that the strict warnings of our own code do not fire inside JUCE.
target_include_directories (quillmoor_juce_base SYSTEM INTERFACE
    $<TARGET_PROPERTY:quillmoor_juce_base,INCLUDE_DIRECTORIES>)
target_compile_definitions (quillmoor_juce_base INTERFACE
    $<TARGET_PROPERTY:quillmoor_juce_base,COMPILE_DEFINITIONS>)

# The GUI module alone: its own sources, compiled against the modules above, which it links. Linking
# its module target would compile the modules it depends on a second time.
get_target_property (guiModuleSources juce::juce_gui_basics INTERFACE_JUCE_MODULE_SOURCES)
get_target_property (guiModuleLinks juce::juce_gui_basics INTERFACE_LINK_LIBRARIES)
list (FILTER guiModuleLinks EXCLUDE REGEX "^(juce::)?juce_[a-z_]+$")

add_library (quillmoor_juce STATIC ${guiModuleSources})
target_link_libraries (quillmoor_juce PUBLIC quillmoor_juce_base ${guiModuleLinks})
target_compile_definitions (quillmoor_juce PUBLIC JUCE_MODULE_AVAILABLE_juce_gui_basics=1)
set_target_properties (quillmoor_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
