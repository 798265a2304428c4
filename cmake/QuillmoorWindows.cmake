# What the Windows build needs beyond the program's code (cmake/QuillmoorPlatform.cmake includes it).
# Cross-compiled with MinGW-w64 (cmake/MinGW64Toolchain.cmake, scripts/build-windows.sh) against
# JUCE 7.0.5: JUCE 8 refuses MinGW.

if (QUILLMOOR_JUCE_DIR)
    message (FATAL_ERROR "The Windows build is made with MinGW-w64, which JUCE 8 refuses: build it "
                         "against the system's JUCE 7.0.5 (leave QUILLMOOR_JUCE_DIR empty)")
endif()

set (QUILLMOOR_PUBLISHER "Quillmoor" CACHE STRING
     "The maker's name, as Windows shows it in a program's properties and in the installed apps")

# One .exe that needs only the system's DLLs: every library is linked from its static copy (MinGW's
# zlib and winpthreads come with import libraries for their DLLs as well).
set (CMAKE_FIND_LIBRARY_SUFFIXES .a)

# Debian's JUCE has its bundled image libraries removed: its PNG and JPEG loaders use the libpng
# and libjpeg built for Windows (scripts/build-windows.sh), as the program's own decoder does.
find_package (PkgConfig REQUIRED)
pkg_check_modules (QUILLMOOR_WINDOWS_JUCE_IMAGE_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg)
target_link_libraries (quillmoor_juce_base PUBLIC PkgConfig::QUILLMOOR_WINDOWS_JUCE_IMAGE_LIBS)

# libthai's word list (thbrk.tri, from the libthai built for Windows) ships beside the executables,
# where the program looks for it (source/native/TextResources_windows.cpp): it is put beside those
# the build makes, the programs' and the tests', and installed beside the programs.
find_file (QUILLMOOR_THAI_DICTIONARY thbrk.tri PATHS ${QUILLMOOR_WINDOWS_DEPS} PATH_SUFFIXES share/libthai
           NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
foreach (folder "${PROJECT_BINARY_DIR}" "${PROJECT_BINARY_DIR}/${QUILLMOOR_PLATFORM_TESTS}")
    configure_file ("${QUILLMOOR_THAI_DICTIONARY}" "${folder}/thbrk.tri" COPYONLY)
endforeach()

# The installer (cmake/QuillmoorWindowsInstaller.cmake makes it; its test runs it).
set (QUILLMOOR_WINDOWS_MSI "${PROJECT_BINARY_DIR}/quillmoor-installer-${PROJECT_VERSION}-win64.msi")

# The program's icon, from the committed artwork in the sizes Windows shows (16 to 256 pixels).
set (QUILLMOOR_WINDOWS_ICON "${PROJECT_BINARY_DIR}/windows/quillmoor.ico")
set (iconSizes 16 24 32 48 64 128 256)
set (iconPictures "")
foreach (size IN LISTS iconSizes)
    list (APPEND iconPictures "${PROJECT_SOURCE_DIR}/resources/icons/quillmoor-icon-${size}.png")
endforeach()
find_program (QUILLMOOR_ICOTOOL icotool REQUIRED)
# The 256-pixel picture is kept as PNG in the file (-r), as Windows expects of that size.
list (POP_BACK iconPictures largestIcon)
add_custom_command (OUTPUT "${QUILLMOOR_WINDOWS_ICON}"
    COMMAND "${QUILLMOOR_ICOTOOL}" -c -o "${QUILLMOOR_WINDOWS_ICON}" ${iconPictures} -r "${largestIcon}"
    DEPENDS ${iconPictures} "${largestIcon}"
    COMMENT "Making the program's icon"
    VERBATIM)
add_custom_target (quillmoor_windows_icon DEPENDS "${QUILLMOOR_WINDOWS_ICON}")

# Every executable carries the icon, its version (from project()) and the manifest; one that
# links the application layer (<prefix>_app) is a windowed program, the others console programs.
function (quillmoor_platform_program programName)
    set (libraries ${ARGN})
    set (description "${QUILLMOOR_PRODUCT_NAME}")
    if (programName MATCHES "catalogue-check")
        set (description "${QUILLMOOR_PRODUCT_NAME} catalogue checker")
    endif()

    set (folder "${PROJECT_BINARY_DIR}/windows/${programName}")
    set (icon "${QUILLMOOR_WINDOWS_ICON}")
    set (manifest "${folder}/program.manifest")
    configure_file ("${PROJECT_SOURCE_DIR}/source/native/Program_windows.manifest.in" "${manifest}" @ONLY)
    configure_file ("${PROJECT_SOURCE_DIR}/source/native/Program_windows.rc.in" "${folder}/program.rc" @ONLY)

    target_sources (${programName} PRIVATE "${folder}/program.rc")
    set_source_files_properties ("${folder}/program.rc" PROPERTIES OBJECT_DEPENDS "${icon};${manifest}")
    add_dependencies (${programName} quillmoor_windows_icon)

    # Shipped without its symbols (a third of its size), as the Linux package strips its own.
    target_link_options (${programName} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)

    list (FILTER libraries INCLUDE REGEX "_app$")
    if (libraries)
        set_target_properties (${programName} PROPERTIES WIN32_EXECUTABLE TRUE)
    endif()
endfunction()
