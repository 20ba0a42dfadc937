# Installs the Windows module with everything it needs at run time into the
# data folder beside the program, so that a kiosk installation is one folder
# that starts:
#
#   orvanta.exe
#   data\app.dll          the module, loaded by the program
#   data\*.dll            Qt, QCoro, rabbitmq-c, libqrencode and the compiler
#                         runtime (MinGW), found beside the module
#   data\plugins\...      Qt's plug-ins (platform, image formats, multimedia...)
#   data\qml\...          the QML modules the views import
#
# Qt's part comes from windeployqt, which knows Qt's plug-ins and scans the
# views for their imports; the other libraries from the module's runtime
# dependencies. Which folders to search for those: the folders of the
# libraries found at configure time, CMAKE_PREFIX_PATH's bin folders and
# the compiler's.

function(orvanta_install_windows_module target views_folder)
    set(search_folders)
    foreach(library QCoro6::Core QCoro6::Network rabbitmq::rabbitmq QrEncode::QrEncode)
        if(NOT TARGET ${library})
            continue()
        endif()
        foreach(property IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_RELWITHDEBINFO
                IMPORTED_LOCATION IMPORTED_IMPLIB_RELEASE IMPORTED_IMPLIB)
            get_target_property(location ${library} ${property})
            if(location)
                get_filename_component(folder "${location}" DIRECTORY)
                list(APPEND search_folders "${folder}" "${folder}/../bin")
            endif()
        endforeach()
    endforeach()
    foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
        list(APPEND search_folders "${prefix}/bin")
    endforeach()
    get_filename_component(compiler_folder "${CMAKE_CXX_COMPILER}" DIRECTORY)
    list(APPEND search_folders "${compiler_folder}")
    list(REMOVE_DUPLICATES search_folders)

    install(TARGETS ${target} RUNTIME_DEPENDENCY_SET ${target}_runtime
        RUNTIME DESTINATION data LIBRARY DESTINATION data)
    install(RUNTIME_DEPENDENCY_SET ${target}_runtime
        DESTINATION data
        # The system's own libraries stay out; Qt's come from windeployqt.
        PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-" "^[Qq]t6"
        POST_EXCLUDE_REGEXES "[/\\\\][Ss]ystem32[/\\\\]" "[/\\\\][Ww]indows[/\\\\]"
        DIRECTORIES ${search_folders})

    get_target_property(qmake Qt6::qmake IMPORTED_LOCATION)
    get_filename_component(qt_bin_folder "${qmake}" DIRECTORY)
    find_program(ORVANTA_WINDEPLOYQT windeployqt HINTS "${qt_bin_folder}")
    if(NOT ORVANTA_WINDEPLOYQT)
        message(WARNING "windeployqt not found: install leaves Qt out of the data folder")
        return()
    endif()
    install(CODE "
        set(data_folder \"\${CMAKE_INSTALL_PREFIX}/data\")
        message(STATUS \"Deploying Qt into \${data_folder}\")
        execute_process(
            COMMAND \"${ORVANTA_WINDEPLOYQT}\" $<IF:$<CONFIG:Debug>,--debug,--release>
                --dir \"\${data_folder}\" --plugindir \"\${data_folder}/plugins\"
                --qmldir \"${views_folder}\" --no-translations --compiler-runtime
                \"\${data_folder}/$<TARGET_FILE_NAME:${target}>\"
            RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR \"windeployqt failed (\${result})\")
        endif()")
endfunction()
