# Route every compile through ccache when it is installed. The precompiled
# header carries __DATE__/__TIME__ from JUCE, hence the sloppiness settings.
find_program(BRINDLEMOOR_CCACHE ccache)
if(BRINDLEMOOR_CCACHE)
    set(BRINDLEMOOR_CCACHE_LAUNCHER
        ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=time_macros,pch_defines,include_file_mtime,include_file_ctime
        CCACHE_NOHASHDIR=1
        CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
        ${BRINDLEMOOR_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${BRINDLEMOOR_CCACHE_LAUNCHER})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${BRINDLEMOOR_CCACHE_LAUNCHER})
    # Clang stamps a precompiled header with its inputs' modification times and refuses
    # it when they differ, as they do for a header restored from the cache after a touch
    # or a fresh checkout.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
    endif()
endif()
