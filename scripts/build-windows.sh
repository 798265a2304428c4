#!/usr/bin/env bash
# Builds the Windows program on Debian 12, cross-compiled with MinGW-w64 against Debian's JUCE 7.0.5
# (JUCE 8 refuses MinGW), and its installer:
#
#   scripts/build-windows.sh [BUILD_DIR] [CMAKE_ARGS...]      (BUILD_DIR defaults to build/windows)
#
# leaves quillmoor-installer.exe, quillmoor-catalogue-check.exe and the installer
# quillmoor-installer-<version>-win64.msi in BUILD_DIR. CMake arguments pass through as with
# scripts/build.sh (-DQUILLMOOR_HOME_URL=..., -DQUILLMOOR_BUILD_TESTS=OFF, ...).
#
# Given the maker's code-signing certificate (QUILLMOOR_SIGN_PKCS12 and its password, see
# scripts/sign-windows.sh), both programs are signed, the installer is made around the signed
# programs, and then signed itself. Without it everything is left unsigned.
#
# Installs what it needs with apt. The libraries the program links that Debian ships no Windows
# build of (libcurl with Schannel, libidn2, libpng, libjpeg-turbo, giflib; and googletest for the tests) are
# built from Debian's own source packages with the cross compiler, statically, once per version:
# into BUILD_DIR/deps, or into QUILLMOOR_WINDOWS_DEPS_CACHE when set (CI keeps one per machine).
# The source packages come through apt-get with a deb-src list of the script's own (the system's
# Debian suites), kept beside the libraries: apt's own sources are left as they are.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

folder=${1:-$top/build/windows}
[ $# -eq 0 ] || shift
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
deps=${QUILLMOOR_WINDOWS_DEPS_CACHE:-$folder/deps}
mkdir -p "$deps"
deps=$(cd "$deps" && pwd)

triplet=x86_64-w64-mingw32
jobs=$(nproc)


bash "$top/scripts/setup.sh" --windows

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

#==================================================================================================
# Debian's source packages, through a source list of our own: the deb-src twins of the system's
# Debian entries, with their own index folder.
aptDir=$deps/apt
aptOptions=(-o Dir::Etc::SourceList="$aptDir/sources.list" -o Dir::Etc::SourceParts="$aptDir/sources.list.d"
            -o Dir::State::Lists="$aptDir/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
            -o APT::Sandbox::User=root -o Debug::NoLocking=1)

writeSourceList()
{
    mkdir -p "$aptDir/lists/partial" "$aptDir/sources.list.d"
    : >"$aptDir/sources.list"
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        # deb822 stanzas of Debian's archive, as deb-src.
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /URIs:[^\n]*debian/ && /Types:[^\n]*deb/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
            "$file" >"$aptDir/sources.list.d/$(basename "$file")"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        grep -E '^deb[[:space:]].*debian' "$file" | sed -E 's/^deb([[:space:]])/deb-src\1/' >>"$aptDir/sources.list" || true
    done
}

updateSourceIndex()
{
    # Once per cache, and again after a week, for the suites' security updates.
    if [ -z "$(find "$aptDir/lists" -maxdepth 1 -name '*Sources*' -mtime -7 2>/dev/null | head -n 1)" ]; then
        writeSourceList
        echo "Reading the index of Debian's source packages"
        apt-get "${aptOptions[@]}" update -qq
    fi
}

# sourceVersions NAME: the versions of the source package the suites list, newest first.
sourceVersions()
{
    apt-cache "${aptOptions[@]}" showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -rV | uniq
}

# downloadSource NAME VERSION: Debian's source package in $deps/sources; false when the archive
# does not have that version (a mirror can list a security update it does not hold yet). What did
# arrive of an incomplete package (apt checks each file against the index) is kept beside it.
downloadSource()
{
    local download=$deps/sources/$1-$2
    [ -f "$download/.complete" ] && return 0
    # An incomplete download is tried again after a week, not at every build.
    [ -n "$(find "$download.partial" -maxdepth 0 -mtime -7 2>/dev/null)" ] && return 1
    rm -rf "$download" "$download.partial"
    mkdir -p "$download"
    if ! (cd "$download" && apt-get "${aptOptions[@]}" source --download-only -qq "$1=$2" >/dev/null 2>"$download/.error"); then
        mv "$download" "$download.partial"
        return 1
    fi
    touch "$download/.complete"
}

# hasUpstreamSource NAME VERSION: an incomplete download holds the upstream tarball at least (the
# archive sometimes serves a version's upstream tarball but not Debian's changes to it).
hasUpstreamSource()
{
    compgen -G "$deps/sources/$1-$2.partial/*.orig.tar.*" >/dev/null
}

# unpackSource NAME VERSION FOLDER: the downloaded source package, its patches applied, in FOLDER.
unpackSource()
{
    rm -rf "$3"
    mkdir -p "$(dirname "$3")"
    dpkg-source --no-check -x "$deps/sources/$1-$2"/*.dsc "$3" >/dev/null
}

# unpackUpstream NAME VERSION FOLDER: the upstream tarball of an incomplete download, as it is.
unpackUpstream()
{
    rm -rf "$3"
    mkdir -p "$3"
    tar -xf "$(compgen -G "$deps/sources/$1-$2.partial/*.orig.tar.*" | head -n 1)" -C "$3" --strip-components=1
}

# The .pc files of a prefix that holds only static libraries describe static linking: what a
# shared library would bring along (Libs.private, Requires.private) is what the program must link.
foldPrivateIntoPublic()
{
    local pc
    for pc in "$1"/lib/pkgconfig/*.pc; do
        [ -f "$pc" ] || continue
        python3 - "$pc" "${2:-}" <<'EOF'
import re, sys
path, extraCflags = sys.argv[1], sys.argv[2]
lines = open(path).read().splitlines()
fields = {}
for line in lines:
    m = re.match(r"^([A-Za-z.]+):\s*(.*)$", line)
    if m:
        fields[m.group(1)] = m.group(2)
out = []
for line in lines:
    m = re.match(r"^([A-Za-z.]+):\s*(.*)$", line)
    if m and m.group(1) in ("Libs.private", "Requires.private"):
        continue
    if m and m.group(1) in ("Libs", "Requires"):
        line = "%s: %s %s" % (m.group(1), m.group(2), fields.get(m.group(1) + ".private", ""))
    if m and m.group(1) == "Libs":
        # The compiler's own libraries (which CMake's libcurl.pc repeats) come with every link, and
        # a system library is named, not given by its path, so that the link takes its static copy.
        words = []
        for word in line.split()[1:]:
            word = re.sub(r"^/usr/x86_64-w64-mingw32/lib/lib(\w+)(\.dll)?\.a$", r"-l\1", word)
            if word not in ("-lmingw32", "-lgcc", "-lmoldname", "-lmingwex") and word not in words:
                words.append(word)
        line = "Libs: " + " ".join(words)
    if m and m.group(1) == "Cflags" and extraCflags:
        line = "Cflags: %s %s" % (m.group(2), extraCflags)
    out.append(line.rstrip())
open(path, "w").write("\n".join(out) + "\n")
EOF
    done
}

# cmakeLibrary SOURCE PREFIX [CMAKE_ARGS...]: configures, builds and installs a CMake project
# for Windows, statically.
cmakeLibrary()
{
    local source=$1 prefix=$2; shift 2
    cmake -S "$source" -B "$source/_build" -G Ninja "${launcher[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$top/cmake/MinGW64Toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DZLIB_LIBRARY=/usr/$triplet/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$triplet/include "$@" >"$source/_build.log" 2>&1 \
        && cmake --build "$source/_build" --parallel "$jobs" >>"$source/_build.log" 2>&1 \
        && cmake --install "$source/_build" >>"$source/_build.log" 2>&1 \
        || { tail -n 40 "$source/_build.log" >&2; return 1; }
}

buildGiflib()
{
    local source=$1 prefix=$2 file objects=()
    mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$source/_build"
    # The library's own files, as its Makefile lists them (the tools are not needed).
    for file in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
        ccache $triplet-gcc-posix -O2 -Wall -c "$source/$file.c" -o "$source/_build/$file.o"
        objects+=("$source/_build/$file.o")
    done
    $triplet-gcc-ar-posix rcs "$prefix/lib/libgif.a" "${objects[@]}"
    cp "$source/gif_lib.h" "$prefix/include/"
    cat >"$prefix/lib/pkgconfig/libgif.pc" <<EOF
prefix=$prefix
Name: libgif
Description: GIF reading and writing (giflib $3)
Version: $3
Libs: -L\${prefix}/lib -lgif
Cflags: -I\${prefix}/include
EOF
}

# dependency NAME SOURCE_PACKAGE BUILD_FUNCTION REVISION: the library in $deps/NAME-<version>-r<REVISION>,
# from the newest version of the source package that is built already or can be downloaded; its
# prefix is added to the build's prefixes. REVISION is raised when the recipe changes, so that a
# cache built by an older recipe is built again. When no version can be downloaded whole, the newest
# whose upstream tarball arrived is built from that alone, without Debian's changes, into
# $deps/NAME-<version>-upstream-r<REVISION>.
prefixes=()
dependency()
{
    local name=$1 package=$2 recipe=$3 revision=$4 version versions prefix
    versions=$(sourceVersions "$package")
    [ -n "$versions" ] || { echo "apt knows no source package $package" >&2; return 1; }
    for version in $versions; do
        prefix=$deps/$name-${version//:/_}-r$revision
        useBuilt "$prefix" && return 0
        if downloadSource "$package" "$version"; then
            buildDependency "$name" "$prefix" "$recipe" "${version#*:}" unpackSource "$package" "$version"
            return 0
        fi
        echo "($package $version is listed but cannot be downloaded whole)"
    done
    for version in $versions; do
        prefix=$deps/$name-${version//:/_}-upstream-r$revision
        useBuilt "$prefix" && return 0
        if hasUpstreamSource "$package" "$version"; then
            echo "(building $name from the upstream tarball of $package $version, without Debian's changes)"
            buildDependency "$name" "$prefix" "$recipe" "${version#*:}" unpackUpstream "$package" "$version"
            return 0
        fi
    done
    echo "none of the versions of $package could be downloaded" >&2
    return 1
}

# useBuilt PREFIX: true, and the prefix added to the build's, when PREFIX is built already.
useBuilt()
{
    [ -f "$1/.complete" ] || return 1
    prefixes+=("$1")
}

# buildDependency NAME PREFIX RECIPE VERSION UNPACK_COMMAND...: the library built by RECIPE from the
# sources UNPACK_COMMAND puts in the work folder it is given as its last argument.
buildDependency()
{
    local name=$1 prefix=$2 recipe=$3 version=$4 started=$SECONDS; shift 4
    echo "Building $name $version for Windows"
    rm -rf "$prefix"
    local work=$deps/work/$name
    "$@" "$work"
    "$recipe" "$work" "$prefix" "$version"
    touch "$prefix/.complete"
    rm -rf "$work"
    echo "  $name: $((SECONDS - started)) s"
    prefixes+=("$prefix")
}

buildCurl()
{
    cmakeLibrary "$1" "$2" -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
        -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF \
        -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_ZLIB=ON -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
        -DENABLE_THREADED_RESOLVER=ON
    foldPrivateIntoPublic "$2" -DCURL_STATICLIB
}

buildPng()
{
    cmakeLibrary "$1" "$2" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON
    foldPrivateIntoPublic "$2"
}

buildJpeg()
{
    cmakeLibrary "$1" "$2" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DREQUIRE_SIMD=ON
    # The framework's JPEG loader reads the library's internal declarations too, which Debian's
    # package installs beside the public ones.
    cp "$1/jpegint.h" "$2/include/"
    # It reads them inside a namespace of its own, after <windows.h>: the library's "boolean" (the
    # same unsigned char as the system's) must be declared there too, not skipped because the
    # system's came first.
    sed -i -e '/^#ifndef __RPCNDR_H__/{N;N;s/^#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' "$2/include/jconfig.h"
    grep -q '^typedef unsigned char boolean;' "$2/include/jconfig.h"
    foldPrivateIntoPublic "$2"
}

buildGoogletest()
{
    cmakeLibrary "$1" "$2" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -DBUILD_SHARED_LIBS=OFF
}

# The cell text's libraries. HarfBuzz shapes with its own OpenType code alone (no FreeType, glib,
# ICU or cairo): its single-file amalgamation compiles in about half a minute, where its meson build
# also makes the subsetter and the tools.
buildHarfbuzz()
{
    local source=$1 prefix=$2 header
    mkdir -p "$prefix/lib/pkgconfig" "$prefix/include/harfbuzz" "$source/_build"
    ccache $triplet-g++-posix -std=c++11 -O2 -fno-exceptions -fno-rtti -fno-threadsafe-statics \
        -fvisibility-inlines-hidden -c "$source/src/harfbuzz.cc" -o "$source/_build/harfbuzz.o"
    $triplet-gcc-ar-posix rcs "$prefix/lib/libharfbuzz.a" "$source/_build/harfbuzz.o"
    # The public headers, less those of the parts left out.
    for header in "$source"/src/hb.h "$source"/src/hb-*.h; do
        case "$(basename "$header")" in
            hb-ft.h | hb-glib.h | hb-icu.h | hb-gobject*.h | hb-cairo.h | hb-graphite2.h | hb-coretext.h | \
            hb-uniscribe.h | hb-directwrite.h | hb-gdi.h | hb-subset*.h) ;;
            *) cp "$header" "$prefix/include/harfbuzz/" ;;
        esac
    done
    cat >"$prefix/lib/pkgconfig/harfbuzz.pc" <<EOF
prefix=$prefix
Name: harfbuzz
Description: HarfBuzz text shaping library ($3, OpenType shaping only, static)
Version: ${3%%+*}
Libs: -L\${prefix}/lib -lharfbuzz
Cflags: -I\${prefix}/include/harfbuzz
EOF
}

# FriBidi's configure makes its configuration headers; only the library is built (its Unicode
# tables come generated with the sources).
buildFribidi()
{
    local source=$1 prefix=$2
    (cd "$source" && ./configure --host=$triplet CC="ccache $triplet-gcc-posix" CC_FOR_BUILD=gcc \
            --prefix="$prefix" --enable-static --disable-shared --disable-docs >"$source/_build.log" 2>&1 \
        && make -C lib -j"$jobs" install >>"$source/_build.log" 2>&1 \
        && make install-pkgconfigDATA >>"$source/_build.log" 2>&1) \
        || { tail -n 40 "$source/_build.log" >&2; return 1; }
    # Its headers declare the functions as a DLL's unless told the library is static.
    foldPrivateIntoPublic "$prefix" -DFRIBIDI_LIB_STATIC
}

# libidn2's IDNA 2008 and UTS #46 rules for host names in Unicode, with the parts of libunistring
# it carries (gnulib's, built first); its tool, examples and documentation are left out.
buildIdn2()
{
    local source=$1 prefix=$2
    (cd "$source" && ./configure --host=$triplet CC="ccache $triplet-gcc-posix" --prefix="$prefix" \
            --enable-static --disable-shared --disable-doc --disable-nls --disable-valgrind-tests >"$source/_build.log" 2>&1 \
        && make -C gl -j"$jobs" >>"$source/_build.log" 2>&1 \
        && make -C unistring -j"$jobs" >>"$source/_build.log" 2>&1 \
        && make -C lib -j"$jobs" install >>"$source/_build.log" 2>&1 \
        && make install-pkgconfigDATA >>"$source/_build.log" 2>&1) \
        || { tail -n 40 "$source/_build.log" >&2; return 1; }
    foldPrivateIntoPublic "$prefix"
}

# compileCLibrary LIBRARY SOURCES...: a static library of C files that need no configuration header,
# compiled with the caller's compileFlags.
compileCLibrary()
{
    local library=$1 file object objects=(); shift
    mkdir -p "$(dirname "$library")"
    for file in "$@"; do
        object=${file%.c}.o
        ccache $triplet-gcc-posix -O2 "${compileFlags[@]}" -c "$file" -o "$object"
        objects+=("$object")
    done
    $triplet-gcc-ar-posix rcs "$library" "${objects[@]}"
}

# libdatrie and libthai are compiled file by file: their configure scripts would look for the iconv
# libdatrie's tools use and build libthai's word list with those tools, which the program takes from
# the data package instead.
buildDatrie()
{
    local source=$1 prefix=$2 name
    local compileFlags=(-I"$source" -I"$source/datrie")
    compileCLibrary "$prefix/lib/libdatrie.a" "$source"/datrie/{dstring,trie-string,fileutils,darray,tail,trie,alpha-map}.c
    mkdir -p "$prefix/include/datrie" "$prefix/lib/pkgconfig"
    cp "$source"/datrie/{typedefs,triedefs,alpha-map,trie}.h "$prefix/include/datrie/"
    # datrie-0.2 is the name the library installs itself as, which libthai's own build asks for.
    for name in datrie datrie-0.2; do
        cat >"$prefix/lib/pkgconfig/$name.pc" <<EOF
prefix=$prefix
Name: datrie
Description: Double-array trie library ($3, static)
Version: ${3%%-*}
Libs: -L\${prefix}/lib -ldatrie
Cflags: -I\${prefix}/include
EOF
    done
}

buildThai()
{
    local source=$1 prefix=$2 datrie
    datrie=$(printf '%s\n' "${prefixes[@]}" | grep '/libdatrie-' | tail -n 1)
    # The program always names the word list's file. The library's own default place is made one
    # that cannot exist (no Windows path holds "<"), so that nothing is read from wherever the
    # program happens to run.
    local compileFlags=(-I"$source/include" -I"$source/src" -I"$datrie/include" -DDICT_DIR='"<none>"')
    compileCLibrary "$prefix/lib/libthai.a" "$source"/src/libthai.c \
        "$source"/src/th{brk,cell,coll,ctype,inp,rend,str,wbrk,wchar,wctype,wstr}/*.c
    mkdir -p "$prefix/include/thai" "$prefix/lib/pkgconfig" "$prefix/share/libthai"
    cp "$source"/include/thai/*.h "$prefix/include/thai/"
    cat >"$prefix/lib/pkgconfig/libthai.pc" <<EOF
prefix=$prefix
Name: libthai
Description: Thai support library ($3, static)
Version: ${3%%-*}
Requires: datrie
Libs: -L\${prefix}/lib -lthai
Cflags: -I\${prefix}/include
EOF
    # The word list the breaker reads, from the data package of the same version where the archive
    # has it (the file the Linux program reads from /usr/share/libthai); the program ships it beside
    # its executable.
    local data=$source/_data
    mkdir -p "$data"
    (cd "$data" && { apt-get download -qq "libthai-data=$3" || apt-get download -qq libthai-data; } >/dev/null 2>&1) \
        || { echo "libthai: cannot download libthai-data, the word list" >&2; return 1; }
    dpkg-deb -x "$data"/libthai-data_*.deb "$data/root"
    cp "$data/root/usr/share/libthai/thbrk.tri" "$prefix/share/libthai/"
}

buildTests=ON
for argument in "$@"; do
    case "$argument" in -DQUILLMOOR_BUILD_TESTS=OFF | -DQUILLMOOR_BUILD_TESTS:BOOL=OFF) buildTests=OFF ;; esac
done

started=$SECONDS
updateSourceIndex
dependency giflib giflib buildGiflib 1
dependency libpng libpng1.6 buildPng 2
dependency libjpeg-turbo libjpeg-turbo buildJpeg 4
dependency curl curl buildCurl 2
dependency libidn2 libidn2 buildIdn2 1
[ "$buildTests" = OFF ] || dependency googletest googletest buildGoogletest 1
dependency harfbuzz harfbuzz buildHarfbuzz 1
dependency fribidi fribidi buildFribidi 1
dependency libdatrie libdatrie buildDatrie 1
dependency libthai libthai buildThai 2
echo "Windows libraries ready in $((SECONDS - started)) s: ${prefixes[*]##*/}"

#==================================================================================================
# The program, its checker, their tests and the installer.
depList=$(IFS=';'; echo "${prefixes[*]}")
# Debian's JUCE CMake package, by its place: a cross build does not look among the Linux packages.
juceConfig=$(dpkg -L juce-modules-source juce-tools 2>/dev/null | grep '/JUCEConfig.cmake$' | head -n 1)
cmake -S "$top" -B "$folder" -G Ninja "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/MinGW64Toolchain.cmake" -DQUILLMOOR_WINDOWS_DEPS="$depList" \
    -DCMAKE_PREFIX_PATH="$depList" -DJUCE_DIR="$(dirname "$juceConfig")" "$@" >/dev/null
cmake --build "$folder" --parallel "$jobs"

#==================================================================================================
# Signing, with the maker's certificate: the programs first, so that the installer (made again
# around them: they are newer than it now) carries them signed, then the installer.
if [ -n "${QUILLMOOR_SIGN_PKCS12:-}" ]; then
    cached() { sed -n "s/^$1:[A-Z]*=//p" "$folder/CMakeCache.txt"; }
    sign=(bash "$top/scripts/sign-windows.sh" --description "Quillmoor Installer" --url "$(cached QUILLMOOR_HOME_URL)")
    "${sign[@]}" "$folder/quillmoor-installer.exe" "$folder/quillmoor-catalogue-check.exe"
    cmake --build "$folder" --target quillmoor_windows_installer
    "${sign[@]}" "$folder/quillmoor-installer-$(cached CMAKE_PROJECT_VERSION)-win64.msi"
fi
