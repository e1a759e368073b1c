# Precompiled headers for the desktop's targets on Qt (VORLAMEN_PCH): the standard library and Qt
# Widgets headers most of their sources include, and for the test programs GoogleTest's and Qt
# Test's as well. Each set is compiled once, by a target of its own, and reused by every target of
# its kind, which saves parsing those headers in every source. The builds without them compile
# each source on its own, so an include left out still fails there.
set(vorlamen_pch_headers
    <algorithm> <array> <chrono> <cstddef> <cstdint> <expected> <filesystem> <functional> <map>
    <memory> <optional> <span> <string> <string_view> <utility> <variant> <vector>
    <QAbstractButton> <QApplication> <QCoreApplication> <QEvent> <QHBoxLayout> <QImage>
    <QKeyEvent> <QLabel> <QLineEdit> <QMouseEvent> <QObject> <QPainter> <QPainterPath>
    <QPointer> <QString> <QVBoxLayout> <QWidget>)

# Whether a target of ours links Qt, directly or through the targets of ours it links.
function(vorlamen_links_qt target out)
    get_property(known GLOBAL PROPERTY vorlamen_links_qt_${target} SET)
    if(known)
        get_property(result GLOBAL PROPERTY vorlamen_links_qt_${target})
        set(${out} ${result} PARENT_SCOPE)
        return()
    endif()
    set_property(GLOBAL PROPERTY vorlamen_links_qt_${target} OFF)
    vorlamen_target_links(${target} links)
    set(result OFF)
    foreach(link IN LISTS links)
        if(link MATCHES "Qt6::")
            set(result ON)
        elseif(TARGET ${link})
            get_target_property(imported ${link} IMPORTED)
            if(NOT imported)
                vorlamen_links_qt(${link} linked)
                if(linked)
                    set(result ON)
                endif()
            endif()
        endif()
        if(result)
            break()
        endif()
    endforeach()
    set_property(GLOBAL PROPERTY vorlamen_links_qt_${target} ${result})
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# Makes the precompiled headers and, once every target of the build is known, gives each C++
# target of this folder that links Qt the ones of its kind.
function(vorlamen_desktop_precompiled_headers)
    set(owner_source ${CMAKE_CURRENT_BINARY_DIR}/precompiled_headers.cpp)
    file(CONFIGURE OUTPUT ${owner_source} CONTENT "")
    add_library(vorlamen_desktop_pch OBJECT ${owner_source})
    set_target_properties(vorlamen_desktop_pch PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(vorlamen_desktop_pch PRIVATE Qt6::Widgets)
    target_precompile_headers(vorlamen_desktop_pch PRIVATE ${vorlamen_pch_headers})
    add_library(vorlamen_desktop_test_pch OBJECT ${owner_source})
    set_target_properties(vorlamen_desktop_test_pch PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(vorlamen_desktop_test_pch PRIVATE Qt6::Widgets Qt6::Test GTest::gtest
                                                            GTest::gmock)
    target_precompile_headers(vorlamen_desktop_test_pch PRIVATE ${vorlamen_pch_headers}
                              <gtest/gtest.h> <gmock/gmock.h> <QTest>)

    # A header compiled with POSIX thread support serves only sources compiled with it, and some
    # targets have it from the libraries they link: all of them get it.
    target_compile_options(vorlamen_desktop_pch PRIVATE -pthread)
    target_compile_options(vorlamen_desktop_test_pch PRIVATE -pthread)

    # GLib's headers name a member `signals`, which Qt's headers define as a keyword: a source
    # that includes GLib compiles without the Qt headers in front.
    set_source_files_properties(onboarding/view/envelope_label_image.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

    # After the fuzz targets, which give coverage to the targets they link.
    set_property(GLOBAL PROPERTY vorlamen_desktop_pch_folder ${CMAKE_CURRENT_SOURCE_DIR})
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vorlamen_desktop_reuse_pch)
endfunction()

function(vorlamen_desktop_reuse_pch)
    get_property(directory GLOBAL PROPERTY vorlamen_desktop_pch_folder)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
           OR target MATCHES "^vorlamen_desktop_(test_)?pch$")
            continue()
        endif()
        # A header compiled without coverage serves no source compiled with it.
        get_target_property(options ${target} COMPILE_OPTIONS)
        if(options AND "-fsanitize=fuzzer-no-link" IN_LIST options)
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.cpp$")
        vorlamen_links_qt(${target} linked)
        if(NOT sources OR NOT linked)
            continue()
        endif()
        target_compile_options(${target} PRIVATE -pthread)
        get_target_property(links ${target} LINK_LIBRARIES)
        if(links AND "GTest::gtest" IN_LIST links)
            target_precompile_headers(${target} REUSE_FROM vorlamen_desktop_test_pch)
        else()
            target_precompile_headers(${target} REUSE_FROM vorlamen_desktop_pch)
        endif()
    endforeach()
endfunction()
