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

# quillmoor_add_unit_tests ([SOURCES <more files in tests/unit>] PYTHON <program> OPENSSL <program>
#                           CMAKE_COMMAND <program> [DEPENDS <targets>])
# The unit and component tests (target quillmoor_unit_tests): the program's own libraries driven
# headless in-process, with TestMain, TestHelpers and TestServer; SOURCES adds the tests that only
# some platforms run. Their views download the catalogue
# from an address where nothing listens; tests point views at their own test servers. PYTHON and
# OPENSSL are what the tests start (the test server, certificates), CMAKE_COMMAND what installs the
# programs for the checker's tests.
function (quillmoor_add_unit_tests)
    cmake_parse_arguments (PARSE_ARGV 0 arg "" "PYTHON;OPENSSL;CMAKE_COMMAND" "SOURCES;DEPENDS")
    quillmoor_add_catalogue_endpoint (quillmoor_unit_test_catalogue_endpoint "http://127.0.0.1:9/quillmoor-installer-json")

    set (sources
        TestMain.cpp
        TestHelpers.cpp
        TestServer.cpp
        BrightScrollbarLookAndFeelTests.cpp
        CatalogueCheckerTests.cpp
        CatalogueReadingTests.cpp
        CatalogueTests.cpp
        CatalogueWorkerTests.cpp
        HostileServerTests.cpp
        HttpFetchTests.cpp
        ImageFetchTests.cpp
        MainViewGeometryTests.cpp
        PictureDecoderTests.cpp
        PluginListComponentTests.cpp
        ResampledPictureTests.cpp
        ShareLinkTests.cpp
        WindowSizeRulesTests.cpp
        ${arg_SOURCES})
    list (TRANSFORM sources PREPEND "${quillmoorTestsDir}/unit/")
    add_executable (quillmoor_unit_tests ${sources})

    target_include_directories (quillmoor_unit_tests PRIVATE "${quillmoorTestsDir}/unit")
    target_link_libraries (quillmoor_unit_tests PRIVATE
        quillmoor_view
        quillmoor_unit_test_catalogue_endpoint
        GTest::gtest
        quillmoor_warnings)
    target_compile_definitions (quillmoor_unit_tests PRIVATE
        QUILLMOOR_CORPORA_DIR="${quillmoorTestsDir}/corpora"
        QUILLMOOR_TEST_DIR="${quillmoorTestsDir}"
        QUILLMOOR_FIXTURES_DIR="${QUILLMOOR_FIXTURES_DIR}"
        QUILLMOOR_SERVER_SCRIPT="${QUILLMOOR_SERVER_SCRIPT}"
        QUILLMOOR_PYTHON="${arg_PYTHON}"
        QUILLMOOR_OPENSSL="${arg_OPENSSL}"
        QUILLMOOR_CMAKE_COMMAND="${arg_CMAKE_COMMAND}"
        QUILLMOOR_BUILD_DIR="${PROJECT_BINARY_DIR}")
    # The checker's tests install the program and its checker into a temporary folder and run them there.
    add_dependencies (quillmoor_unit_tests quillmoor_test_fixtures quillmoor-installer quillmoor-catalogue-check ${arg_DEPENDS})
endfunction()
