# cmake -DSOURCE_DIR=<Source folder> -P BrindlemoorLayerCheck.cmake
#
# Fails, naming each file and include, when a file under Source/ includes a file of a higher
# layer. A file may include any file of its own layer or below. The layers, bottom up (the
# libraries of Source/CMakeLists.txt):
#   0 Platform, Debug (without Debug/Tools)
#   1 Model, Automation
#   2 Audio
#   3 Persistence
#   4 Editing
#   5 Video (the engine, without Video/Views)
#   6 Gui
#   7 Debug/Tools
#   8 Video/Views
#   9 App
# Only quoted includes that start with a folder ("Model/Edit.h") are read; framework and
# system headers (<...>) and generated ones without a folder belong to no layer.
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<Source folder> -P BrindlemoorLayerCheck.cmake")
endif()

# Sets <out> to the layer of a path relative to Source/, or to "" when it is in none.
function(brindlemoor_layer_of path out)
    set(layer "")
    if(path MATCHES "^Debug/Tools/")
        set(layer 7)
    elseif(path MATCHES "^Video/Views/")
        set(layer 8)
    elseif(path MATCHES "^(Platform|Debug)/")
        set(layer 0)
    elseif(path MATCHES "^(Model|Automation)/")
        set(layer 1)
    elseif(path MATCHES "^Audio/")
        set(layer 2)
    elseif(path MATCHES "^Persistence/")
        set(layer 3)
    elseif(path MATCHES "^Editing/")
        set(layer 4)
    elseif(path MATCHES "^Video/")
        set(layer 5)
    elseif(path MATCHES "^Gui/")
        set(layer 6)
    elseif(path MATCHES "^App/")
        set(layer 9)
    endif()
    set(${out} "${layer}" PARENT_SCOPE)
endfunction()

set(brindlemoor_layer_names Platform Model Audio Persistence Editing "video engine" Gui
    "Debug/Tools" "Video/Views" App)

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT files)
set(violations 0)
set(checked 0)
foreach(file IN LISTS files)
    brindlemoor_layer_of("${file}" own)
    if(own STREQUAL "")
        continue()
    endif()
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z]+/")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
        brindlemoor_layer_of("${included}" theirs)
        if(NOT theirs STREQUAL "" AND theirs GREATER own)
            list(GET brindlemoor_layer_names ${own} own_name)
            list(GET brindlemoor_layer_names ${theirs} their_name)
            message("Source/${file}: includes \"${included}\", of layer ${their_name}, above its own layer ${own_name}")
            math(EXPR violations "${violations} + 1")
        endif()
    endforeach()
endforeach()

if(violations GREATER 0)
    message(FATAL_ERROR "${violations} include(s) reach up to a higher layer (see cmake/BrindlemoorLayerCheck.cmake for the layers)")
endif()
message("Layers: ${checked} files checked; no include reaches up")
