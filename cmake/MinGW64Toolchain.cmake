# Cross-compiling the Windows program on Debian with MinGW-w64 (scripts/build-windows.sh passes this
# file). The -posix compilers: the program and JUCE need std::thread.
#   QUILLMOOR_WINDOWS_DEPS  the prefixes of the libraries built for Windows (libcurl, libpng,
#                           libjpeg, giflib; googletest), a list; pkg-config looks only there.

set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (mingwTriplet x86_64-w64-mingw32)
set (CMAKE_C_COMPILER ${mingwTriplet}-gcc-posix)
set (CMAKE_CXX_COMPILER ${mingwTriplet}-g++-posix)
set (CMAKE_RC_COMPILER ${mingwTriplet}-windres)
set (CMAKE_AR ${mingwTriplet}-gcc-ar-posix CACHE FILEPATH "")
set (CMAKE_RANLIB ${mingwTriplet}-gcc-ranlib-posix CACHE FILEPATH "")

# The try_compile projects need the prefixes too.
list (APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILLMOOR_WINDOWS_DEPS)

set (CMAKE_FIND_ROOT_PATH /usr/${mingwTriplet} ${QUILLMOOR_WINDOWS_DEPS})
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config must never hand the Linux libraries to a Windows build.
set (pkgConfigDirs "/usr/${mingwTriplet}/lib/pkgconfig")
foreach (prefix IN LISTS QUILLMOOR_WINDOWS_DEPS)
    list (APPEND pkgConfigDirs "${prefix}/lib/pkgconfig" "${prefix}/share/pkgconfig")
endforeach()
string (REPLACE ";" ":" pkgConfigDirs "${pkgConfigDirs}")
set (ENV{PKG_CONFIG_LIBDIR} "${pkgConfigDirs}")
set (ENV{PKG_CONFIG_PATH} "")

# One .exe that needs only the system's DLLs: the C and C++ runtimes and winpthreads linked in.
set (CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
