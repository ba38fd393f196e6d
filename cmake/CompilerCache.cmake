# Compiling through ccache: paths below the checkout are hashed relative to it, so that a build
# from another clone (another folder) reuses the objects of the first. The settings travel with
# the launcher, not with the shell that configured.
if(QUESTREL_CCACHE)
  find_program(CCACHE_PROGRAM ccache)
  if(CCACHE_PROGRAM)
    set(QUESTREL_CCACHE_LAUNCHER /usr/bin/env
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=true
      # A fresh clone's files are all new: that must not turn the direct mode off; precompiled
      # headers are hashed by their contents.
      CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime,time_macros,pch_defines
      ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${QUESTREL_CCACHE_LAUNCHER})
    set(CMAKE_C_COMPILER_LAUNCHER ${QUESTREL_CCACHE_LAUNCHER})
  else()
    message(STATUS "ccache not found: compiling without a cache")
  endif()
endif()
