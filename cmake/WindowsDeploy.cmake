# Installs the Windows module with everything it needs at run time into the
# data folder beside the program, so that a kiosk installation is one folder
# that starts:
#
#   orvanta.exe
#   data\app.dll          the module, loaded by the program
#   data\eqcheck.exe      the document checker, beside the libraries it uses
#   data\*.dll            Qt, QCoro, rabbitmq-c, libqrencode and the compiler
#                         runtime (MinGW), found beside the module
#   data\plugins\...      Qt's plug-ins (platform, image formats, multimedia...)
#   data\qml\...          the QML modules the views import
#
# On a Windows machine Qt's part comes from windeployqt, which knows Qt's
# plug-ins and scans the views for their imports, and the other libraries
# from the module's runtime dependencies. Qt builds windeployqt only on
# Windows; a cross build from Linux deploys with WindowsDeployRuntime.cmake,
# which does the same from Qt's own tools and MinGW's objdump.

# The folders that hold the libraries the module links: those of the
# libraries found at configure time, CMAKE_PREFIX_PATH's bin and lib folders
# (libqrencode installs its DLL into lib), and those of the compiler's runtime.
function(_orvanta_runtime_search_folders out)
    set(folders)
    foreach(library QCoro6::Core QCoro6::Network rabbitmq::rabbitmq QrEncode::QrEncode)
        if(NOT TARGET ${library})
            continue()
        endif()
        foreach(property IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_RELWITHDEBINFO
                IMPORTED_LOCATION IMPORTED_IMPLIB_RELEASE IMPORTED_IMPLIB)
            get_target_property(location ${library} ${property})
            if(location)
                get_filename_component(folder "${location}" DIRECTORY)
                list(APPEND folders "${folder}" "${folder}/../bin")
            endif()
        endforeach()
    endforeach()
    foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
        list(APPEND folders "${prefix}/bin" "${prefix}/lib")
    endforeach()
    get_filename_component(compiler_folder "${CMAKE_CXX_COMPILER}" DIRECTORY)
    list(APPEND folders "${compiler_folder}")
    if(MINGW)
        foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
            execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${runtime}
                OUTPUT_VARIABLE location OUTPUT_STRIP_TRAILING_WHITESPACE)
            if(IS_ABSOLUTE "${location}")
                get_filename_component(folder "${location}" DIRECTORY)
                list(APPEND folders "${folder}")
            endif()
        endforeach()
    endif()
    set(existing)
    foreach(folder IN LISTS folders)
        get_filename_component(folder "${folder}" ABSOLUTE)
        if(IS_DIRECTORY "${folder}")
            list(APPEND existing "${folder}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES existing)
    set(${out} "${existing}" PARENT_SCOPE)
endfunction()

function(_orvanta_install_with_windeployqt target views_folder search_folders)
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

function(_orvanta_install_from_linux target views_folder search_folders)
    install(TARGETS ${target} RUNTIME DESTINATION data LIBRARY DESTINATION data)

    get_target_property(scanner Qt6::qmlimportscanner IMPORTED_LOCATION)
    if(NOT scanner)
        get_target_property(scanner Qt6::qmlimportscanner IMPORTED_LOCATION_RELEASE)
    endif()
    # MinGW has an import library for every system DLL (libkernel32.a, libd3d11.a...).
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libkernel32.a
        OUTPUT_VARIABLE kernel32 OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(import_libraries "${kernel32}" DIRECTORY)
    get_filename_component(import_libraries "${import_libraries}" ABSOLUTE)

    install(CODE "
        set(ORVANTA_DATA_FOLDER \"\${CMAKE_INSTALL_PREFIX}/data\")
        set(ORVANTA_QT_PREFIX \"${QT6_INSTALL_PREFIX}\")
        set(ORVANTA_QML_IMPORT_SCANNER \"${scanner}\")
        set(ORVANTA_VIEWS_FOLDER \"${views_folder}\")
        set(ORVANTA_SEARCH_FOLDERS \"${search_folders}\")
        set(ORVANTA_IMPORT_LIBRARIES \"${import_libraries}\")
        set(ORVANTA_OBJDUMP \"${CMAKE_OBJDUMP}\")
        include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/WindowsDeployRuntime.cmake\")")
endfunction()

function(orvanta_install_windows_module target views_folder)
    _orvanta_runtime_search_folders(search_folders)
    if(CMAKE_HOST_WIN32)
        _orvanta_install_with_windeployqt(${target} "${views_folder}" "${search_folders}")
    else()
        _orvanta_install_from_linux(${target} "${views_folder}" "${search_folders}")
    endif()
endfunction()
