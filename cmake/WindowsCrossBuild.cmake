# The whole Windows deliverable, cross-built on a Linux build machine against
# a Qt for Windows made with MinGW-w64 (scripts/windows-sdk makes one), and
# installed into <build>/windows-deploy as it goes to a kiosk:
# orvanta.exe and data\. The tests labelled "windows" run it under wine.
#
# ORVANTA_WINDOWS_SDK (a cache variable, by default the environment variable
# of that name) names the SDK: a folder holding qt6/, qt6/ itself, or the
# .tar.xz archive, which is checked against the .sha256 file beside it and
# unpacked once into <build>/windows-sdk. Without one, nothing is built
# and the tests say how to get one.

set(ORVANTA_WINDOWS_SDK "$ENV{ORVANTA_WINDOWS_SDK}" CACHE STRING
    "A Qt for Windows (MinGW) to cross-build the Windows board against: its folder or archive")
if(DEFINED ENV{ORVANTA_WINDOWS_SDK} AND NOT "$ENV{ORVANTA_WINDOWS_SDK}" STREQUAL "${ORVANTA_WINDOWS_SDK}")
    set(ORVANTA_WINDOWS_SDK "$ENV{ORVANTA_WINDOWS_SDK}" CACHE STRING "" FORCE)
endif()
set(ORVANTA_WINDOWS_DEPLOY_DIR "" CACHE INTERNAL "The installed Windows board, when there is one")
set(ORVANTA_WINDOWS_BUILD_DIR "" CACHE INTERNAL "The Windows cross build, when there is one")

find_program(ORVANTA_MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(NOT ORVANTA_WINDOWS_SDK OR ORVANTA_SANITIZE)
    return()
endif()
if(NOT ORVANTA_MINGW_CXX)
    message(FATAL_ERROR "ORVANTA_WINDOWS_SDK is set, but MinGW-w64 (g++-mingw-w64-x86-64-posix) "
        "is not installed")
endif()

# Unpacks the archive into <build>/windows-sdk unless the same archive is
# there already; sets `prefix` to its qt6 folder.
function(_orvanta_unpack_windows_sdk archive prefix)
    get_filename_component(archive "${archive}" ABSOLUTE)
    file(SHA256 "${archive}" sha256)
    if(EXISTS "${archive}.sha256")
        file(READ "${archive}.sha256" expected)
        string(REGEX MATCH "^[0-9a-fA-F]+" expected "${expected}")
        string(TOLOWER "${expected}" expected)
        if(NOT sha256 STREQUAL expected)
            message(FATAL_ERROR "${archive} does not match ${archive}.sha256: "
                "its sha256 is ${sha256}, expected ${expected}")
        endif()
    endif()
    set(folder "${CMAKE_BINARY_DIR}/windows-sdk")
    set(stamp "${folder}/unpacked.sha256")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" unpacked)
    endif()
    if(NOT unpacked STREQUAL sha256)
        message(STATUS "Unpacking the Windows SDK ${archive}")
        file(REMOVE_RECURSE "${folder}" "${folder}.partial")
        file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${folder}.partial")
        file(RENAME "${folder}.partial" "${folder}")
        file(WRITE "${stamp}" "${sha256}")
    endif()
    set(${prefix} "${folder}/qt6" PARENT_SCOPE)
endfunction()

if(ORVANTA_WINDOWS_SDK MATCHES "\\.tar\\.xz$")
    _orvanta_unpack_windows_sdk("${ORVANTA_WINDOWS_SDK}" windows_qt)
elseif(EXISTS "${ORVANTA_WINDOWS_SDK}/qt6/lib/cmake/Qt6/qt.toolchain.cmake")
    set(windows_qt "${ORVANTA_WINDOWS_SDK}/qt6")
else()
    set(windows_qt "${ORVANTA_WINDOWS_SDK}")
endif()
get_filename_component(windows_qt "${windows_qt}" ABSOLUTE)
if(NOT EXISTS "${windows_qt}/lib/cmake/Qt6/qt.toolchain.cmake")
    message(FATAL_ERROR "ORVANTA_WINDOWS_SDK=${ORVANTA_WINDOWS_SDK} holds no Qt for Windows "
        "(no qt6/lib/cmake/Qt6/qt.toolchain.cmake)")
endif()

include(ExternalProject)
set(ORVANTA_WINDOWS_BUILD_DIR "${CMAKE_BINARY_DIR}/windows" CACHE INTERNAL "")
set(ORVANTA_WINDOWS_DEPLOY_DIR "${CMAKE_BINARY_DIR}/windows-deploy" CACHE INTERNAL "")
ExternalProject_Add(orvanta_windows
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${ORVANTA_WINDOWS_BUILD_DIR}"
    CMAKE_GENERATOR "${CMAKE_GENERATOR}"
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${windows_qt}/lib/cmake/Qt6/qt.toolchain.cmake
        -DCMAKE_PREFIX_PATH=${windows_qt}
        -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
        -DORVANTA_WERROR=${ORVANTA_WERROR}
        -DORVANTA_BUILD_NUMBER=${ORVANTA_BUILD_NUMBER}
    # What a kiosk gets, anew each time: nothing left over from an older build.
    INSTALL_COMMAND "${CMAKE_COMMAND}" -E rm -rf "${ORVANTA_WINDOWS_DEPLOY_DIR}"
        COMMAND "${CMAKE_COMMAND}" --install "${ORVANTA_WINDOWS_BUILD_DIR}"
            --prefix "${ORVANTA_WINDOWS_DEPLOY_DIR}"
    BUILD_ALWAYS ON
    EXCLUDE_FROM_ALL OFF)
