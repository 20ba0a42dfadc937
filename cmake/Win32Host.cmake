# The Windows host (host/win32) on a Linux build machine: a separate cross
# build with mingw-w64 into <build>/win32, with the stand-in application
# module in <build>/win32/data, for the tests under wine. Skipped when the
# cross compiler is not installed.

find_program(ORVANTA_MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(NOT ORVANTA_MINGW_CXX OR ORVANTA_SANITIZE)
    # The sanitizer build runs only the unit tests, which do not need it.
    message(STATUS "The Windows host is not built here")
    set(ORVANTA_WIN32_HOST_DIR "" CACHE INTERNAL "")
    return()
endif()

include(ExternalProject)
set(ORVANTA_WIN32_HOST_DIR "${CMAKE_BINARY_DIR}/win32" CACHE INTERNAL "Where the Windows host is built")
ExternalProject_Add(orvanta_win32_cross
    SOURCE_DIR "${PROJECT_SOURCE_DIR}/host/win32"
    BINARY_DIR "${ORVANTA_WIN32_HOST_DIR}"
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
        -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
        -DORVANTA_WERROR=${ORVANTA_WERROR}
        -DORVANTA_VERSION=${PROJECT_VERSION}
        -DORVANTA_BUILD_NUMBER=${ORVANTA_BUILD_NUMBER}
        -DORVANTA_STANDIN_SOURCE=${PROJECT_SOURCE_DIR}/tests/host/standin_engine.cpp
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    EXCLUDE_FROM_ALL OFF)
