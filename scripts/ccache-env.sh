# Sourced by the build scripts: compile through ccache when it is there, so that a second build
# from another clone of the checkout (another folder) reuses the first one's objects.
CCACHE_CMAKE_ARGS=""
if command -v ccache > /dev/null; then
  CCACHE_CMAKE_ARGS="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
  # Paths below the checkout are hashed relative to it, so the clone's folder does not matter.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
  export CCACHE_NOHASHDIR=true
  # A fresh clone's files are all new: do not refuse the direct mode for that.
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-include_file_mtime,include_file_ctime,time_macros,pch_defines}"
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
fi
