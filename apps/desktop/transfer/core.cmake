# The import and export windows without Qt: reading the chosen file, the backup's opening, the
# duplicate check, the import's batches, the export's items, bytes, name and file, and both
# windows' state. The transfer area, the benchmarks and the fuzz targets link it.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n)

add_library(vorlamen_desktop_transfer_core
    transfer/core/import_reading.cpp
    transfer/core/import_checks.cpp
    transfer/core/import_run.cpp
    transfer/core/import_controller.cpp
    transfer/core/export_steps.cpp
    transfer/core/export_run.cpp
)
target_include_directories(vorlamen_desktop_transfer_core PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_transfer_core
    PUBLIC vorlamen_sync vorlamen_vault_transfer vorlamen_vault_store vorlamen_vault_base
           vorlamen_platform
    PRIVATE vorlamen_desktop_i18n)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_transfer_core_tests
        SOURCES
            tests/transfer/core/import_reading_test.cpp
            tests/transfer/core/import_checks_test.cpp
            tests/transfer/core/import_run_test.cpp
            tests/transfer/core/import_controller_test.cpp
            tests/transfer/core/export_steps_test.cpp
            tests/transfer/core/export_run_test.cpp
            tests/transfer/core/master_password_test.cpp
            tests/account/unlock/unlock_fixture.cpp
        LINK vorlamen_desktop_transfer_core vorlamen_desktop_i18n vorlamen_vault_store_testing
             vorlamen_vault_crypto vorlamen_platform_testing vorlamen_sync vorlamen_sync_testing)
    # The account fixture of the unlock tests: a vault file, device.json and an account service.
    target_include_directories(desktop_transfer_core_tests PRIVATE
        ${vorlamen_desktop_dir}/tests/account/unlock)
    target_compile_definitions(desktop_transfer_core_tests PRIVATE
        VORLAMEN_TRANSFER_TESTS_DIR="${PROJECT_SOURCE_DIR}/libs/vault-core/tests/transfer")
endif()
