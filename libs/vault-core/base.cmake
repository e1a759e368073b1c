# The base area: secret buffers, byte codecs, vault errors, transcripts and sealed boxes, Unicode
# helpers, the libsodium start-up and the `Overloaded` visitor (a header).
include_guard(GLOBAL)

add_library(vorlamen_vault_base
    src/base/bytes.cpp
    src/base/secret.cpp
    src/base/secret_memory.cpp
    src/base/encoding.cpp
    src/base/read_error.cpp
    src/base/database_error.cpp
    src/base/vault_error.cpp
    src/base/item_id.cpp
    src/base/transcript.cpp
    src/base/sealed_box.cpp
    src/base/sodium_init.cpp
    src/base/unicode.cpp
    src/base/search_fold.cpp
)
target_include_directories(vorlamen_vault_base PUBLIC include PRIVATE src/base)
target_link_libraries(vorlamen_vault_base PUBLIC vorlamen_platform PRIVATE PkgConfig::SODIUM PkgConfig::ICU)

# Support for tests: fixtures and helpers; production targets never link this. Its allocator of
# the secret types replaces src/base/secret_memory.cpp in the test programs that install one, and
# needs that file's header.
add_library(vorlamen_vault_testing testing/src/secret_allocator.cpp)
target_include_directories(vorlamen_vault_testing PUBLIC testing/include PRIVATE src/base)
target_link_libraries(vorlamen_vault_testing PUBLIC vorlamen_vault_base vorlamen_platform_testing)

if(VORLAMEN_TESTS)
    add_executable(vault_base_tests
        tests/base/bytes_test.cpp
        tests/base/byte_words_test.cpp
        tests/base/secret_test.cpp
        tests/base/encoding_test.cpp
        tests/base/vault_error_test.cpp
        tests/base/transcript_test.cpp
        tests/base/sealed_box_test.cpp
        tests/base/unicode_test.cpp
        tests/base/search_fold_test.cpp
    )
    target_link_libraries(vault_base_tests PRIVATE vorlamen_vault_testing PkgConfig::SODIUM
                                                   PkgConfig::ICU GTest::gtest_main GTest::gmock)
    find_program(VORLAMEN_PYTHON3 python3 REQUIRED)
    target_compile_definitions(vault_base_tests PRIVATE
        VORLAMEN_PYTHON="${VORLAMEN_PYTHON3}"
        VORLAMEN_UNICODE_REFERENCE_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/tests/base/data/unicode_reference.py")
    gtest_discover_tests(vault_base_tests)

    # A kind without payload converts to an error as a constant; one that needs its payload does
    # not compile. Each kind is compiled alone, and a refusal must name the missing payload.
    set(vault_error_probe_flags -std=c++2b -fsyntax-only -I${CMAKE_CURRENT_LIST_DIR}/include
        -I${PROJECT_SOURCE_DIR}/libs/platform/include)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        list(APPEND vault_error_probe_flags -D__cpp_concepts=202002L -Wno-macro-redefined)
    endif()
    foreach(kind IN ITEMS Corrupted Locked ItemNotFound Serialization Database Io)
        add_test(NAME vault_error_constant_${kind}
                 COMMAND ${CMAKE_CXX_COMPILER} ${vault_error_probe_flags} -DKIND=${kind}
                         ${CMAKE_CURRENT_LIST_DIR}/tests/base/vault_error_kind_probe.cpp)
        if(NOT kind MATCHES "^(Corrupted|Locked)$")
            set_tests_properties(vault_error_constant_${kind} PROPERTIES
                                 PASS_REGULAR_EXPRESSION "kind_needs_its_payload")
        endif()
    endforeach()
endif()
