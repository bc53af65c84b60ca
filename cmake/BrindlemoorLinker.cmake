# Link with LLVM's lld when it is installed (scripts/setup installs it): every test
# executable carries all of JUCE and the core library, and lld links them in about
# half the time of the default linker. Without it the default linker is used.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" BRINDLEMOOR_HAVE_LLD)
if(BRINDLEMOOR_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()
