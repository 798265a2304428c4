# Builds everything, JUCE included, with sanitizers or as libFuzzer targets.
#   QUILLMOOR_SANITIZE="address;undefined" or "thread": the program, JUCE and the tests
#   QUILLMOOR_FUZZ=ON (clang only): libFuzzer targets, with AddressSanitizer and UBSan

set (QUILLMOOR_SANITIZE "" CACHE STRING "Sanitizers to build with, for instance address;undefined or thread")
option (QUILLMOOR_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

set (sanitizers ${QUILLMOOR_SANITIZE})

if (QUILLMOOR_FUZZ)
    if (NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message (FATAL_ERROR "QUILLMOOR_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
    endif()

    list (APPEND sanitizers address undefined fuzzer-no-link)
endif()

if (sanitizers)
    list (REMOVE_DUPLICATES sanitizers)
    list (JOIN sanitizers "," sanitizerList)
    message (STATUS "Building with -fsanitize=${sanitizerList}")

    add_compile_options (-fsanitize=${sanitizerList} -fno-omit-frame-pointer -g)
    # Reports stay recoverable so that the suppression files in tests/sanitizers apply; the runs
    # set halt_on_error=1, so any other report still fails them.

    list (REMOVE_ITEM sanitizers fuzzer-no-link)
    list (JOIN sanitizers "," linkSanitizerList)
    add_link_options (-fsanitize=${linkSanitizerList})
endif()
