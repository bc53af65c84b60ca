# Unity builds for our own targets: the sources of one folder compile together in
# batches of a few files, so the framework headers are parsed once per batch
# instead of once per file. Batches never span two folders, and a file added to a
# folder joins that folder's batches on the next configure (the source lists are
# globbed). Small batches keep both cores busy and an edit recompiles a handful
# of files, not a whole folder.
#
# A unity batch is one translation unit: helpers in the anonymous namespaces of
# two files of a folder must not share a name.
set(BRINDLEMOOR_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity batch (0 turns unity builds off)")

# brindlemoor_unity_batches(<target> <base folder>): batches the target's .cpp
# files per folder below <base folder>.
function(brindlemoor_unity_batches target base_dir)
    if(NOT BRINDLEMOOR_UNITY_BATCH_SIZE GREATER 0)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(SORT sources)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        file(RELATIVE_PATH relative "${base_dir}" "${path}")
        get_filename_component(folder "${relative}" DIRECTORY)
        if(folder STREQUAL "")
            set(folder "top")
        endif()
        string(MAKE_C_IDENTIFIER "${folder}" folder_id)
        if(NOT DEFINED count_${folder_id})
            set(count_${folder_id} 0)
        endif()
        math(EXPR batch "${count_${folder_id}} / ${BRINDLEMOOR_UNITY_BATCH_SIZE}")
        math(EXPR count_${folder_id} "${count_${folder_id}} + 1")
        set_source_files_properties("${path}" PROPERTIES UNITY_GROUP "${folder_id}_${batch}")
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
