# The platform files (source/native) the program compiles, chosen here and nowhere else: X11
# desktops (Linux and the BSDs) have their own; elsewhere the framework's calls do the job.
#   QUILLMOOR_PLATFORM_HTTP_BACKEND      the fetch's backend (libcurl everywhere);
#   QUILLMOOR_PLATFORM_CATALOGUE_SOURCES the link launcher and the checker's local files (POSIX
#                                        wherever there is POSIX, since FIFOs and devices are);
#   QUILLMOOR_PLATFORM_VIEW_SOURCES      what the window system must be told of the window;
#   QUILLMOOR_PLATFORM_VIEW_LIBRARIES    the libraries those need;
#   QUILLMOOR_HAS_X11                    X11 is there (the window tests' tools use it).

set (nativeSources "${PROJECT_SOURCE_DIR}/source/native")
set (QUILLMOOR_PLATFORM_HTTP_BACKEND "${nativeSources}/HttpFetch_curl.cpp")

if (CMAKE_SYSTEM_NAME STREQUAL "Linux" OR CMAKE_SYSTEM_NAME MATCHES "BSD")
    find_package (X11 REQUIRED)
    set (QUILLMOOR_HAS_X11 ON)
    set (QUILLMOOR_PLATFORM_CATALOGUE_SOURCES "${nativeSources}/LinkLauncher_posix.cpp")
    set (QUILLMOOR_PLATFORM_VIEW_SOURCES "${nativeSources}/X11WindowHints.cpp")
    set (QUILLMOOR_PLATFORM_VIEW_LIBRARIES X11::X11)
else()
    set (QUILLMOOR_HAS_X11 OFF)
    set (QUILLMOOR_PLATFORM_CATALOGUE_SOURCES "${nativeSources}/LinkLauncher_framework.cpp")
    set (QUILLMOOR_PLATFORM_VIEW_SOURCES "${nativeSources}/PlatformWindow_framework.cpp")
    set (QUILLMOOR_PLATFORM_VIEW_LIBRARIES "")
endif()

if (WIN32)
    list (APPEND QUILLMOOR_PLATFORM_CATALOGUE_SOURCES "${nativeSources}/LocalFile_framework.cpp")
else()
    list (APPEND QUILLMOOR_PLATFORM_CATALOGUE_SOURCES "${nativeSources}/LocalFile_posix.cpp")
endif()
