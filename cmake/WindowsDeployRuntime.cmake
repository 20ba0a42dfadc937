# Run by `cmake --install` of a Windows build made on Linux: puts Qt's
# plug-ins, the QML modules the views import and every library the module,
# the tools and those plug-ins load into the data folder, as windeployqt does
# on Windows. Given by the install step:
#
#   ORVANTA_DATA_FOLDER         the installed data folder (app.dll is there)
#   ORVANTA_QT_PREFIX           the Qt for Windows the build used
#   ORVANTA_QML_IMPORT_SCANNER  the host's qmlimportscanner
#   ORVANTA_VIEWS_FOLDER        the views' QML sources
#   ORVANTA_SEARCH_FOLDERS      where the libraries the module links are
#   ORVANTA_IMPORT_LIBRARIES    MinGW's import libraries of the system DLLs
#   ORVANTA_OBJDUMP             MinGW's objdump

cmake_policy(VERSION 3.24)

# Qt's plug-ins for what the module links: Gui (the platform, pictures and
# icons), Network (TLS) and Multimedia. Folders are copied whole.
set(qt_plugins
    platforms/qwindows.dll
    imageformats
    iconengines
    multimedia
    tls)

function(deploy_qt_plugins)
    foreach(plugin IN LISTS qt_plugins)
        set(source "${ORVANTA_QT_PREFIX}/plugins/${plugin}")
        if(NOT EXISTS "${source}")
            message(FATAL_ERROR "Qt's plug-in ${plugin} is not in ${ORVANTA_QT_PREFIX}/plugins")
        endif()
        get_filename_component(destination "${ORVANTA_DATA_FOLDER}/plugins/${plugin}" DIRECTORY)
        file(COPY "${source}" DESTINATION "${destination}")
    endforeach()
endfunction()

# Each QML module the views import, and the modules those import: the
# files of its own folder (a nested folder is a module of its own, listed
# when it is imported).
function(deploy_qml_modules)
    set(imports "${ORVANTA_DATA_FOLDER}/../qml-imports.cmake")
    execute_process(
        COMMAND "${ORVANTA_QML_IMPORT_SCANNER}" -rootPath "${ORVANTA_VIEWS_FOLDER}"
            -importPath "${ORVANTA_QT_PREFIX}/qml" -cmake-output -output-file "${imports}"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "qmlimportscanner failed (${result})")
    endif()
    include("${imports}")
    file(REMOVE "${imports}")
    math(EXPR last "${qml_import_scanner_imports_count} - 1")
    foreach(index RANGE ${last})
        cmake_parse_arguments(module "" "NAME;RELATIVEPATH" "" ${qml_import_scanner_import_${index}})
        set(source "${ORVANTA_QT_PREFIX}/qml/${module_RELATIVEPATH}")
        if(NOT module_RELATIVEPATH OR NOT IS_DIRECTORY "${source}")
            continue() # the module's own views (in app.dll) and other platforms' styles
        endif()
        file(GLOB files LIST_DIRECTORIES false "${source}/*")
        file(COPY ${files} DESTINATION "${ORVANTA_DATA_FOLDER}/qml/${module_RELATIVEPATH}")
    endforeach()
endfunction()

# Every DLL a binary in the data folder imports, read with MinGW's objdump
# and followed through what it brings in. Windows matches DLL names without
# regard to case, which a Linux file system does not: names are compared in
# lower case. What no folder has must be a system DLL (one MinGW has an
# import library for, or an API set); anything else stops the install, since
# the kiosk would not start without it.
function(imported_libraries binary out)
    execute_process(COMMAND "${ORVANTA_OBJDUMP}" -p "${binary}"
        OUTPUT_VARIABLE headers RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "objdump cannot read ${binary}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${headers}")
    list(TRANSFORM lines REPLACE "DLL Name: " "")
    list(TRANSFORM lines STRIP)
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(deploy_runtime_libraries)
    set(available)
    foreach(folder IN LISTS ORVANTA_SEARCH_FOLDERS)
        file(GLOB libraries "${folder}/*.dll")
        foreach(library IN LISTS libraries)
            get_filename_component(name "${library}" NAME)
            string(TOLOWER "${name}" name)
            if(NOT DEFINED "available_${name}")
                set("available_${name}" "${library}")
            endif()
        endforeach()
    endforeach()

    file(GLOB_RECURSE pending "${ORVANTA_DATA_FOLDER}/*.dll")
    file(GLOB executables "${ORVANTA_DATA_FOLDER}/*.exe")
    list(APPEND pending ${executables})
    set(seen)
    foreach(binary IN LISTS pending)
        get_filename_component(name "${binary}" NAME)
        string(TOLOWER "${name}" name)
        list(APPEND seen "${name}")
    endforeach()
    set(missing)
    while(pending)
        list(POP_FRONT pending binary)
        imported_libraries("${binary}" imports)
        foreach(import IN LISTS imports)
            string(TOLOWER "${import}" name)
            if(name IN_LIST seen OR name MATCHES "^(api|ext)-ms-")
                continue()
            endif()
            list(APPEND seen "${name}")
            if(DEFINED "available_${name}")
                file(COPY "${available_${name}}" DESTINATION "${ORVANTA_DATA_FOLDER}")
                get_filename_component(file_name "${available_${name}}" NAME)
                list(APPEND pending "${ORVANTA_DATA_FOLDER}/${file_name}")
                continue()
            endif()
            string(REGEX REPLACE "\\.[a-z]+$" "" stem "${name}")
            if(NOT EXISTS "${ORVANTA_IMPORT_LIBRARIES}/lib${stem}.a")
                list(APPEND missing "${import} (for ${binary})")
            endif()
        endforeach()
    endwhile()
    if(missing)
        list(JOIN missing "\n  " missing)
        message(FATAL_ERROR "Libraries not found in ${ORVANTA_SEARCH_FOLDERS}:\n  ${missing}")
    endif()
endfunction()

message(STATUS "Deploying Qt into ${ORVANTA_DATA_FOLDER}")
deploy_qt_plugins()
deploy_qml_modules()
deploy_runtime_libraries()
