# What the host's tests (tests/) and the Windows build's tests (tests/windows/) build alike: the test
# pictures and the unit tests' executable. Included by both; paths are the tests folder's own.

set (quillmoorTestsDir "${CMAKE_CURRENT_LIST_DIR}")

# quillmoor_add_test_fixtures (FOLDER): the pictures the tests serve and decode, made into FOLDER by
# the project's own script (target quillmoor_test_fixtures).
function (quillmoor_add_test_fixtures folder)
    add_custom_command (OUTPUT "${folder}/fixtures.stamp"
        COMMAND ${CMAKE_COMMAND} -E env IMAGEMAGICK_CONVERT=${QUILLMOOR_IMAGEMAGICK_CONVERT} PYTHON=${Python3_EXECUTABLE}
                bash "${quillmoorTestsDir}/fixtures/make-fixtures.sh" "${folder}"
        DEPENDS "${quillmoorTestsDir}/fixtures/make-fixtures.sh"
        COMMENT "Making the test pictures"
        VERBATIM)
    add_custom_target (quillmoor_test_fixtures ALL DEPENDS "${folder}/fixtures.stamp")
endfunction()

# quillmoor_add_layer_tests (<layer> <library> <sources in tests/unit>...): the test binary
# quillmoor_<layer>_tests of one layer's library, on the tests' support code.
function (quillmoor_add_layer_tests layer library)
    set (sources ${ARGN})
    list (TRANSFORM sources PREPEND "${quillmoorTestsDir}/unit/")
    add_executable (quillmoor_${layer}_tests ${sources})
    target_include_directories (quillmoor_${layer}_tests PRIVATE "${quillmoorTestsDir}/unit/${layer}")
    target_link_libraries (quillmoor_${layer}_tests PRIVATE ${library} quillmoor_test_support quillmoor_warnings)
    add_dependencies (quillmoor_${layer}_tests quillmoor_test_fixtures)
endfunction()

# quillmoor_add_unit_tests ([CATALOGUE_SOURCES <files>] [VIEW_SOURCES <files>] PYTHON <program>
#                           OPENSSL <program> CMAKE_COMMAND <program> [DEPENDS <targets>])
# The unit and component tests, each layer's beside its own code in tests/unit/<layer>:
#   quillmoor_catalogue_tests  the catalogue and layout layers (fetching, reading, decoding, share
#                              links, the catalogue's run, the checker), linking neither the GUI
#                              module nor the window system;
#   quillmoor_view_tests       the view, driven headless in-process.
# Both on tests/unit/support (TestMain, TestHelpers, TestServer); the *_SOURCES add tests that only
# some platforms run. PYTHON and OPENSSL are what the tests start (the test server, certificates),
# CMAKE_COMMAND what installs the programs for the checker's tests.
function (quillmoor_add_unit_tests)
    cmake_parse_arguments (PARSE_ARGV 0 arg "" "PYTHON;OPENSSL;CMAKE_COMMAND" "CATALOGUE_SOURCES;VIEW_SOURCES;DEPENDS")
    set (unit "${quillmoorTestsDir}/unit")

    add_library (quillmoor_test_support STATIC
        "${unit}/support/TestMain.cpp"
        "${unit}/support/TestHelpers.cpp"
        "${unit}/support/TestServer.cpp")
    target_include_directories (quillmoor_test_support PUBLIC "${unit}/support")
    target_link_libraries (quillmoor_test_support PUBLIC quillmoor_base GTest::gtest PRIVATE quillmoor_warnings)
    target_compile_definitions (quillmoor_test_support PUBLIC
        QUILLMOOR_CORPORA_DIR="${quillmoorTestsDir}/corpora"
        QUILLMOOR_TEST_DIR="${quillmoorTestsDir}"
        QUILLMOOR_TEST_FONTCONFIG="${QUILLMOOR_TEST_FONTCONFIG}"
        QUILLMOOR_FIXTURES_DIR="${QUILLMOOR_FIXTURES_DIR}"
        QUILLMOOR_SERVER_SCRIPT="${QUILLMOOR_SERVER_SCRIPT}"
        QUILLMOOR_PYTHON="${arg_PYTHON}"
        QUILLMOOR_OPENSSL="${arg_OPENSSL}"
        QUILLMOOR_CMAKE_COMMAND="${arg_CMAKE_COMMAND}"
        QUILLMOOR_BUILD_DIR="${PROJECT_BINARY_DIR}")

    quillmoor_add_layer_tests (catalogue quillmoor_catalogue
        catalogue/CatalogueCheckerTests.cpp
        catalogue/CatalogueLoaderTests.cpp
        catalogue/CatalogueReadingTests.cpp
        catalogue/CatalogueTests.cpp
        catalogue/HttpFetchTests.cpp
        catalogue/PictureDecoderTests.cpp
        catalogue/PictureFetchTests.cpp
        catalogue/PictureReductionTests.cpp
        catalogue/ShareLinkTests.cpp
        layout/LargestDrawnSizesTests.cpp
        layout/MainViewGeometryTests.cpp
        layout/TextEngineTests.cpp
        layout/WindowSizeRulesTests.cpp
        ${arg_CATALOGUE_SOURCES})
    # The checker's tests install the programs (cmake --install) into a temporary folder and run the
    # checker there.
    add_dependencies (quillmoor_catalogue_tests quillmoor-installer quillmoor-catalogue-check ${arg_DEPENDS})

    quillmoor_add_layer_tests (view quillmoor_view
        view/BrightScrollbarLookAndFeelTests.cpp
        view/HostileServerTests.cpp
        view/MainComponentLoadingTests.cpp
        view/PluginListComponentTests.cpp
        view/ResampledPictureTests.cpp
        ${arg_VIEW_SOURCES})
endfunction()
