# Compiles sources of a target for Windows with mingw-w64, against this
# machine's Qt headers and with the definitions a Windows Qt build gives its
# users, so that a POSIX-only call or a missing Windows include fails here
# rather than on the first Windows build. Nothing is linked: only the C++ is
# checked. Each source is compiled to an object without optimisation rather
# than with -fsyntax-only, which checks a little more (every template that is
# used gets instantiated) and, unlike -fsyntax-only, can be cached by ccache,
# so a warm check costs next to nothing; the object is thrown away.
#
# orvanta_add_windows_compile_check(<target> SOURCES <file>... [DEFINITIONS <def>...])
# adds the build target <target>_windows_compile (one stamp per source, so
# only changed sources are checked again); tests/ runs it as a test.

find_program(ORVANTA_MINGW_CXX x86_64-w64-mingw32-g++-posix)

function(orvanta_add_windows_compile_check target)
    cmake_parse_arguments(CHECK "" "" "SOURCES;DEFINITIONS" ${ARGN})
    # With a Qt for Windows at hand, the cross build compiles every source for real.
    if(WIN32 OR NOT ORVANTA_MINGW_CXX OR ORVANTA_SANITIZE OR ORVANTA_WINDOWS_DEPLOY_DIR)
        return()
    endif()
    set(check_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_windows_compile")

    # Libraries that keep their headers straight in /usr/include are reached
    # through a folder of links to just those headers: the whole folder
    # would put glibc's headers in front of mingw-w64's.
    set(shared_headers "${check_dir}/include")
    file(MAKE_DIRECTORY "${shared_headers}")
    foreach(header amqp.h amqp_framing.h amqp_ssl_socket.h amqp_tcp_socket.h qrencode.h nlohmann)
        if(EXISTS "/usr/include/${header}")
            file(CREATE_LINK "/usr/include/${header}" "${shared_headers}/${header}" SYMBOLIC)
        endif()
    endforeach()

    # The target's include folders and definitions, with Qt's Windows mkspec
    # in place of the Linux one and without the system folder. Folders under
    # /usr are other projects' headers: their warnings are not ours.
    set(windows_mkspec "")
    get_target_property(platform_includes Qt6::Platform INTERFACE_INCLUDE_DIRECTORIES)
    foreach(folder IN LISTS platform_includes)
        if(folder MATCHES "^(.*/mkspecs)/[^/]+$")
            set(windows_mkspec "${CMAKE_MATCH_1}/win32-g++")
        endif()
    endforeach()
    if(NOT EXISTS "${windows_mkspec}")
        message(STATUS "No Windows mkspec beside Qt's; ${target} is not checked for Windows")
        return()
    endif()
    set(includes "$<REMOVE_DUPLICATES:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>>")
    set(includes "$<FILTER:${includes},EXCLUDE,^/usr/include/?$|/mkspecs/>")
    set(own_includes "$<FILTER:${includes},EXCLUDE,^/usr/>")
    set(other_includes "$<FILTER:${includes},INCLUDE,^/usr/>")
    set(definitions "$<REMOVE_DUPLICATES:$<FILTER:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>,INCLUDE,.>>")
    set(windows_definitions WIN32 WIN64 _WIN64 _ENABLE_EXTENDED_ALIGNED_STORAGE
        MINGW_HAS_SECURE_API=1 UNICODE _UNICODE ${CHECK_DEFINITIONS})
    file(GENERATE OUTPUT "${check_dir}/flags.rsp" CONTENT
"-std=c++20 -O0 -g0 -Wall -Wextra -Wpedantic -Werror
-I\"$<JOIN:${own_includes},\"\n-I\">\"
-isystem \"${shared_headers}\"
-isystem \"${windows_mkspec}\"
-isystem \"$<JOIN:${other_includes},\"\n-isystem \">\"
-D$<JOIN:${definitions},\n-D>
-D$<JOIN:${windows_definitions},\n-D>
")

    # ccache, where the build uses it, shared between checkouts as in scripts/build.
    set(launcher)
    if(CMAKE_CXX_COMPILER_LAUNCHER)
        set(launcher "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}"
            CCACHE_NOHASHDIR=1 ${CMAKE_CXX_COMPILER_LAUNCHER})
    endif()

    set(stamps)
    foreach(source IN LISTS CHECK_SOURCES)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        get_filename_component(path "${source}" ABSOLUTE)
        file(RELATIVE_PATH relative "${CMAKE_CURRENT_SOURCE_DIR}" "${path}")
        set(stamp "${check_dir}/${relative}.checked")
        add_custom_command(OUTPUT "${stamp}"
            COMMAND ${launcher} "${ORVANTA_MINGW_CXX}" "@${check_dir}/flags.rsp"
                -MD -MF "${stamp}.d" -MT "${stamp}" -c "${path}" -o "${stamp}.o"
            COMMAND "${CMAKE_COMMAND}" -E rm -f "${stamp}.o"
            COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
            DEPENDS "${path}" "${check_dir}/flags.rsp"
            DEPFILE "${stamp}.d"
            COMMENT "Checking ${relative} for Windows"
            VERBATIM)
        list(APPEND stamps "${stamp}")
    endforeach()

    add_custom_target(${target}_windows_compile DEPENDS ${stamps})
endfunction()
