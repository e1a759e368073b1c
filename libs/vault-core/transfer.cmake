# The transfer area of the vault core: the readers of other password managers' exports (the JSON
# export and CSV files), the import result and draft they share, and the duplicate test of an
# import; the 1Password zipped export; and the application's own encrypted backup and CSV export.
include_guard(GLOBAL)
vorlamen_vault_areas(base item item_reader web totp model draft crypto)

find_package(nlohmann_json REQUIRED GLOBAL)
vorlamen_find_module(ARCHIVE libarchive)
# libcsv ships no pkg-config file. The benchmarks link it beside our code as their baseline.
find_library(CSV_LIBRARY csv REQUIRED)
find_path(CSV_INCLUDE_DIR csv.h REQUIRED)

add_library(vorlamen_vault_transfer
    src/transfer/import_result.cpp
    src/transfer/duplicate_items.cpp
    src/transfer/json_export_records.cpp
    src/transfer/json_export.cpp
    src/transfer/csv_reader.cpp
    src/transfer/csv_import.cpp
    src/transfer/backup_file.cpp
    src/transfer/csv_export.cpp
    src/transfer/zipped_export_records.cpp
    src/transfer/zipped_export_fields.cpp
    src/transfer/zipped_export_entries.cpp
    src/transfer/zip_archive.cpp
    src/transfer/zipped_export.cpp
)
target_include_directories(vorlamen_vault_transfer PUBLIC include PRIVATE src/transfer)
target_include_directories(vorlamen_vault_transfer SYSTEM PRIVATE ${CSV_INCLUDE_DIR})
target_link_libraries(vorlamen_vault_transfer
    PUBLIC vorlamen_vault_base vorlamen_vault_item vorlamen_vault_item_reader
    PRIVATE vorlamen_vault_web vorlamen_vault_totp vorlamen_vault_model vorlamen_vault_draft
            vorlamen_vault_crypto
            nlohmann_json::nlohmann_json ${CSV_LIBRARY} PkgConfig::ARCHIVE)

if(VORLAMEN_TESTS)
    add_executable(vault_transfer_tests
        tests/transfer/import_result_test.cpp
        tests/transfer/duplicate_items_test.cpp
        tests/transfer/json_export_records_test.cpp
        tests/transfer/json_export_test.cpp
        tests/transfer/csv_reader_test.cpp
        tests/transfer/csv_import_test.cpp
        tests/transfer/import_wiping_test.cpp
        tests/transfer/backup_file_test.cpp
        tests/transfer/csv_export_test.cpp
        tests/transfer/zipped_export_records_test.cpp
        tests/transfer/zipped_export_fields_test.cpp
        tests/transfer/zipped_export_test.cpp
    )
    target_include_directories(vault_transfer_tests PRIVATE src/transfer)
    target_link_libraries(vault_transfer_tests PRIVATE vorlamen_vault_transfer vorlamen_vault_crypto
                                                       vorlamen_vault_model
                                                       vorlamen_vault_item_testing
                                                       nlohmann_json::nlohmann_json
                                                       GTest::gtest_main GTest::gmock)
    target_compile_definitions(vault_transfer_tests PRIVATE
        VORLAMEN_TRANSFER_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/transfer/data"
        VORLAMEN_TRANSFER_TESTS_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/transfer"
        VORLAMEN_ITEM_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/item/data/golden"
        VORLAMEN_ZIP_LIMITS_DIR="${CMAKE_CURRENT_BINARY_DIR}/zip_limits")
    # The archive-limit tests read several archives that decompress to hundreds of MiB; they are
    # made once per test run, before the tests.
    add_test(NAME transfer_make_limit_archives
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tests/transfer/make_archives.py
                     limits ${CMAKE_CURRENT_BINARY_DIR}/zip_limits)
    set_tests_properties(transfer_make_limit_archives PROPERTIES FIXTURES_SETUP zip_limits)
    gtest_discover_tests(vault_transfer_tests TEST_FILTER "ZippedExportLimits.*"
                         TEST_PREFIX "limits/" PROPERTIES FIXTURES_REQUIRED zip_limits)
    gtest_discover_tests(vault_transfer_tests TEST_FILTER "-ZippedExportLimits.*")

    # Prints what a reader makes of a file: each item's kind, title and field kinds (never a
    # value), then the counts and the format; or the failure's kind and key.
    add_executable(transfer_probe tests/transfer/transfer_probe.cpp)
    target_link_libraries(transfer_probe PRIVATE vorlamen_vault_transfer)
    set(transfer_json ${CMAKE_CURRENT_LIST_DIR}/tests/transfer/data/json)
    add_test(NAME transfer_probe_reads_all_types
             COMMAND transfer_probe --json ${transfer_json}/bitwarden_all_types.json)
    set_tests_properties(transfer_probe_reads_all_types PROPERTIES PASS_REGULAR_EXPRESSION
        "passkey sign_count 7\n.*unsupported_passkeys 1\nformat bitwarden\n")
    foreach(file encrypted_true password_protected enc_key_validation)
        add_test(NAME transfer_probe_refuses_${file}
                 COMMAND transfer_probe --json ${transfer_json}/${file}.json)
        set_tests_properties(transfer_probe_refuses_${file} PROPERTIES PASS_REGULAR_EXPRESSION
            "^Encrypted \\(errors\\.importEncrypted\\)")
    endforeach()

    foreach(file empty_object items_null)
        add_test(NAME transfer_probe_refuses_${file}
                 COMMAND transfer_probe --json ${transfer_json}/${file}.json)
        set_tests_properties(transfer_probe_refuses_${file} PROPERTIES PASS_REGULAR_EXPRESSION
            "^Unrecognized \\(errors\\.importUnrecognized\\)")
    endforeach()
    add_test(NAME transfer_probe_reads_encrypted_null
             COMMAND transfer_probe --json ${transfer_json}/encrypted_null.json)
    set_tests_properties(transfer_probe_reads_encrypted_null PROPERTIES PASS_REGULAR_EXPRESSION
        "^archived 0\n")

    # The backup fixture was written by backup_reference.py under the password "probe password".
    set(transfer_backup ${CMAKE_CURRENT_LIST_DIR}/tests/transfer/data/backup/three_items.backup)
    add_test(NAME transfer_probe_opens_backup
             COMMAND sh -c "printf 'probe password\\n' | $<TARGET_FILE:transfer_probe> --backup ${transfer_backup}")
    set_tests_properties(transfer_probe_opens_backup PROPERTIES PASS_REGULAR_EXPRESSION
        "^login [^\n]*\n.*secure_note [^\n]*\n.*wifi [^\n]*\nexported_at 1750000000000\n$")
    add_test(NAME transfer_probe_refuses_backup_password
             COMMAND sh -c "printf 'probe Password\\n' | $<TARGET_FILE:transfer_probe> --backup ${transfer_backup}")
    set_tests_properties(transfer_probe_refuses_backup_password PROPERTIES PASS_REGULAR_EXPRESSION
        "^WrongPassword \\(errors\\.importWrongPassword\\)")

    set(transfer_zip ${CMAKE_CURRENT_LIST_DIR}/tests/transfer/data/zip)
    add_test(NAME transfer_probe_reads_two_vaults
             COMMAND transfer_probe --zip ${transfer_zip}/two_vaults.1pux)
    set_tests_properties(transfer_probe_reads_two_vaults PROPERTIES PASS_REGULAR_EXPRESSION
        "^login \"Mail\"\n  tag \"mail\"\n  tag \"Personal\"\n.*login \"Docs\"\n  tag \"Personal\"\n  sites 1\n  sign-in google \"ana.google@gmail.com\"\ncredit_card \"Visa\"\n  tag \"Work\"\n.*\narchived 1\nskipped_rows 0\nattachments 1\nunsupported_passkeys 0\nformat one_password\n$")
    add_test(NAME transfer_probe_reads_one_vault
             COMMAND transfer_probe --zip ${transfer_zip}/one_vault.1pux)
    set_tests_properties(transfer_probe_reads_one_vault PROPERTIES
        PASS_REGULAR_EXPRESSION "\nattachments 1\n" FAIL_REGULAR_EXPRESSION "tag \"(Personal|Work)\"")
    add_test(NAME transfer_zip_fixtures_are_current
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tests/transfer/make_archives.py
                     fixtures ${transfer_zip} --check)

    # The committed fixtures must be what their generators write today.
    find_program(VORLAMEN_PYTHON3 python3 REQUIRED)
    foreach(kind json csv)
        add_test(NAME transfer_${kind}_fixtures_are_current
                 COMMAND ${VORLAMEN_PYTHON3}
                         ${CMAKE_CURRENT_LIST_DIR}/tests/transfer/data/make_${kind}_fixtures.py --check)
    endforeach()
endif()
