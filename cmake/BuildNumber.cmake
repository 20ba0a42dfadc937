# The build number shown in the version line: given by the build system
# (ORVANTA_BUILD_NUMBER), or else the number of commits of the checkout.

set(ORVANTA_BUILD_NUMBER "" CACHE STRING "Build number of this build; empty to count commits")

if(ORVANTA_BUILD_NUMBER STREQUAL "")
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(
            COMMAND "${GIT_EXECUTABLE}" rev-list --count HEAD
            WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
            OUTPUT_VARIABLE _commit_count
            OUTPUT_STRIP_TRAILING_WHITESPACE
            ERROR_QUIET
            RESULT_VARIABLE _git_result)
        if(_git_result EQUAL 0)
            set(ORVANTA_BUILD_NUMBER "${_commit_count}")
        endif()
    endif()
endif()
