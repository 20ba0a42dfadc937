# Compiler settings shared by every target of the project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

add_library(orvanta_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(orvanta_warnings INTERFACE -Wall -Wextra -Wpedantic)
    if(ORVANTA_WERROR)
        target_compile_options(orvanta_warnings INTERFACE -Werror)
    endif()
elseif(MSVC)
    target_compile_options(orvanta_warnings INTERFACE /W4 $<$<BOOL:${ORVANTA_WERROR}>:/WX>)
endif()

if(ORVANTA_SANITIZE)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        message(FATAL_ERROR "ORVANTA_SANITIZE needs GCC or Clang")
    endif()
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
