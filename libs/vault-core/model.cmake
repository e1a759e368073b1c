# The model area of the vault core: card input, the password generator, phone numbers, password
# strength and item display texts.
include_guard(GLOBAL)
vorlamen_vault_areas(base item crypto web)

# GLOBAL: the benchmarks measure beside GMP and libphonenumber directly.
vorlamen_find_module(GMP gmp)
vorlamen_find_module(PROTOBUF protobuf)
find_library(PHONENUMBER_LIBRARY phonenumber REQUIRED)
find_path(PHONENUMBER_INCLUDE_DIR phonenumbers/phonenumberutil.h REQUIRED)

add_library(vorlamen_vault_model
    src/model/card.cpp
    src/model/generator.cpp
    src/model/strength.cpp
    src/model/phone_metadata.cpp
    src/model/phone.cpp
    src/model/display_text.cpp
)
target_include_directories(vorlamen_vault_model PUBLIC include PRIVATE src/model)
target_include_directories(vorlamen_vault_model SYSTEM PRIVATE ${PHONENUMBER_INCLUDE_DIR})
target_link_libraries(vorlamen_vault_model
    PUBLIC vorlamen_vault_base vorlamen_vault_item
    PRIVATE vorlamen_vault_crypto vorlamen_vault_web PkgConfig::ICU PkgConfig::GMP PkgConfig::SODIUM ${PHONENUMBER_LIBRARY}
            PkgConfig::PROTOBUF)

if(VORLAMEN_TESTS)
    add_executable(vault_model_tests
        tests/model/card_test.cpp
        tests/model/generator_test.cpp
        tests/model/strength_test.cpp
        tests/model/phone_test.cpp
        tests/model/display_text_test.cpp
    )
    target_link_libraries(vault_model_tests PRIVATE vorlamen_vault_model vorlamen_vault_crypto vorlamen_vault_testing
                                                    ${PHONENUMBER_LIBRARY} PkgConfig::PROTOBUF
                                                    GTest::gtest_main GTest::gmock)
    target_include_directories(vault_model_tests SYSTEM PRIVATE ${PHONENUMBER_INCLUDE_DIR})
    find_program(VORLAMEN_PYTHON3 python3 REQUIRED)
    target_compile_definitions(vault_model_tests PRIVATE
        VORLAMEN_PYTHON="${VORLAMEN_PYTHON3}"
        VORLAMEN_RECIPE_COUNTS_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/tests/model/data/recipe_counts.py")
    gtest_discover_tests(vault_model_tests)
endif()
