# Compiler settings shared by every target of the project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # -O3 takes nearly twice as long as -O2 on the coroutine-heavy files,
    # and the board spends its time in Qt rather than in loops of its own.
    string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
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
    # The sanitizers' usual level; line tables are all their reports need.
    set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
    add_link_options(-fsanitize=address,undefined)
endif()
