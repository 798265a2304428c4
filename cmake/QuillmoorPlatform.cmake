# The platform files (source/native) the program compiles, chosen here and nowhere else: X11
# desktops (Linux and the BSDs) and Windows have their own; elsewhere the framework's calls do the job.
#   QUILLMOOR_PLATFORM_HTTP_BACKEND      the fetch's backend (libcurl everywhere);
#   QUILLMOOR_PLATFORM_BASE_SOURCES      the console's text and a background thread's priority;
#   QUILLMOOR_PLATFORM_LAYOUT_SOURCES    where the cell text's fonts are found (fontconfig on X11
#                                        desktops, the system's fonts on Windows), libthai's word
#                                        list, and the line-breaking rules (libunibreak's where it
#                                        can be built);
#   QUILLMOOR_PLATFORM_LAYOUT_LIBRARIES  the pkg-config modules those need;
#   QUILLMOOR_PLATFORM_CATALOGUE_SOURCES the link launcher and the checker's local files (POSIX
#                                        wherever there is POSIX, since FIFOs and devices are), the
#                                        system's proxy settings where libcurl does not read them
#                                        (Windows'), and the program's own check of a TLS server
#                                        where the TLS library leaves it to the system (Schannel);
#   QUILLMOOR_PLATFORM_CATALOGUE_LIBRARIES the libraries those need;
#   QUILLMOOR_PLATFORM_VIEW_SOURCES      what the window system must be told of the window, and
#                                        which download the download icon opens;
#   QUILLMOOR_PLATFORM_VIEW_LIBRARIES    the libraries those need;
#   QUILLMOOR_PLATFORM_TESTS             the folder of the tests that run on this platform;
#   QUILLMOOR_PLATFORM_PACKAGING         how the programs are installed and packaged;
#   QUILLMOOR_HAS_X11                    X11 is there (the window tests' tools use it);
#   quillmoor_platform_program (<target> <libraries>...)  what every executable needs beyond its
#                                        code (on Windows its icon, version and manifest).

set (nativeSources "${PROJECT_SOURCE_DIR}/source/native")
set (QUILLMOOR_PLATFORM_HTTP_BACKEND "${nativeSources}/HttpFetch_curl.cpp")
set (QUILLMOOR_PLATFORM_TESTS tests)
set (QUILLMOOR_PLATFORM_PACKAGING "${PROJECT_SOURCE_DIR}/cmake/QuillmoorPackaging.cmake")

if (CMAKE_SYSTEM_NAME STREQUAL "Linux" OR CMAKE_SYSTEM_NAME MATCHES "BSD")
    find_package (X11 REQUIRED)
    set (QUILLMOOR_HAS_X11 ON)
    set (QUILLMOOR_PLATFORM_BASE_SOURCES "${nativeSources}/ConsoleOutput_posix.cpp")
    if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
        list (APPEND QUILLMOOR_PLATFORM_BASE_SOURCES "${nativeSources}/ThreadPriority_linux.cpp")
    else()
        list (APPEND QUILLMOOR_PLATFORM_BASE_SOURCES "${nativeSources}/ThreadPriority_default.cpp")
    endif()
    set (QUILLMOOR_PLATFORM_LAYOUT_SOURCES "${nativeSources}/FontSource_fontconfig.cpp" "${nativeSources}/TextResources_system.cpp"
        "${nativeSources}/LineBreaks_unibreak.cpp")
    set (QUILLMOOR_PLATFORM_LAYOUT_LIBRARIES fontconfig libunibreak)
    set (QUILLMOOR_PLATFORM_CATALOGUE_SOURCES "${nativeSources}/LinkLauncher_posix.cpp" "${nativeSources}/LocalFile_posix.cpp"
        "${nativeSources}/SystemProxy_none.cpp" "${nativeSources}/TlsPeerCheck_library.cpp")
    set (QUILLMOOR_PLATFORM_CATALOGUE_LIBRARIES "")
    set (QUILLMOOR_PLATFORM_VIEW_SOURCES "${nativeSources}/PlatformWindow_x11.cpp" "${nativeSources}/PluginDownload_macUrl.cpp")
    set (QUILLMOOR_PLATFORM_VIEW_LIBRARIES X11::X11)
elseif (WIN32)
    set (QUILLMOOR_HAS_X11 OFF)
    set (QUILLMOOR_PLATFORM_BASE_SOURCES "${nativeSources}/ConsoleOutput_windows.cpp" "${nativeSources}/ThreadPriority_windows.cpp")
    set (QUILLMOOR_PLATFORM_LAYOUT_SOURCES "${nativeSources}/FontSource_windows.cpp" "${nativeSources}/TextResources_windows.cpp"
        "${nativeSources}/LineBreaks_basic.cpp")
    set (QUILLMOOR_PLATFORM_LAYOUT_LIBRARIES "")
    set (QUILLMOOR_PLATFORM_CATALOGUE_SOURCES "${nativeSources}/LinkLauncher_windows.cpp" "${nativeSources}/LocalFile_windows.cpp"
        "${nativeSources}/SystemProxy_windows.cpp" "${nativeSources}/TlsPeerCheck_schannel.cpp")
    set (QUILLMOOR_PLATFORM_CATALOGUE_LIBRARIES winhttp crypt32 secur32 ws2_32)
    set (QUILLMOOR_PLATFORM_VIEW_SOURCES "${nativeSources}/PlatformWindow_windows.cpp" "${nativeSources}/PluginDownload_winUrl.cpp")
    set (QUILLMOOR_PLATFORM_VIEW_LIBRARIES comctl32)
    set (QUILLMOOR_PLATFORM_TESTS tests/windows)
    set (QUILLMOOR_PLATFORM_PACKAGING "${PROJECT_SOURCE_DIR}/cmake/QuillmoorWindowsInstaller.cmake")
    include (cmake/QuillmoorWindows.cmake)
else()
    set (QUILLMOOR_HAS_X11 OFF)
    set (QUILLMOOR_PLATFORM_BASE_SOURCES "${nativeSources}/ConsoleOutput_posix.cpp" "${nativeSources}/ThreadPriority_default.cpp")
    set (QUILLMOOR_PLATFORM_LAYOUT_SOURCES "${nativeSources}/FontSource_fontconfig.cpp" "${nativeSources}/TextResources_system.cpp"
        "${nativeSources}/LineBreaks_unibreak.cpp")
    set (QUILLMOOR_PLATFORM_LAYOUT_LIBRARIES fontconfig libunibreak)
    set (QUILLMOOR_PLATFORM_CATALOGUE_SOURCES "${nativeSources}/LinkLauncher_framework.cpp" "${nativeSources}/LocalFile_posix.cpp"
        "${nativeSources}/SystemProxy_none.cpp" "${nativeSources}/TlsPeerCheck_library.cpp")
    set (QUILLMOOR_PLATFORM_CATALOGUE_LIBRARIES "")
    set (QUILLMOOR_PLATFORM_VIEW_SOURCES "${nativeSources}/PlatformWindow_framework.cpp" "${nativeSources}/PluginDownload_macUrl.cpp")
    set (QUILLMOOR_PLATFORM_VIEW_LIBRARIES "")
endif()

if (NOT COMMAND quillmoor_platform_program)
    function (quillmoor_platform_program)
    endfunction()
endif()
