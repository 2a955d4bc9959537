# Build speed. Objects go through ccache, when installed, into one cache per machine that every clone
# and build folder shares: paths under the source folder are hashed relative to it, so a fresh clone in
# another folder reuses what an earlier one compiled. The cache folder is VESTRIO_PASTA_CCACHE (by
# default /var/cache/vestrio/ccache where that can be written, else ccache's own default). Host builds
# link with mold when it is installed.
find_program(VESTRIO_CCACHE ccache)
set(VESTRIO_PASTA_CCACHE "/var/cache/vestrio/ccache" CACHE PATH "ccache folder shared by every clone on this machine")
if(VESTRIO_CCACHE)
  # Depend mode: a miss compiles at once, without running the preprocessor first to look for a hit (the
  # compiler's own dependency list keys the entry); ~12 % off a build with nothing cached.
  set(_ambiente_ccache CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=true CCACHE_DEPEND=true)
  execute_process(COMMAND ${CMAKE_COMMAND} -E make_directory ${VESTRIO_PASTA_CCACHE}
                  RESULT_VARIABLE _erro_pasta OUTPUT_QUIET ERROR_QUIET)
  if(_erro_pasta EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} -E touch ${VESTRIO_PASTA_CCACHE}/.gravavel
                    RESULT_VARIABLE _erro_pasta OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(_erro_pasta EQUAL 0)
    list(APPEND _ambiente_ccache CCACHE_DIR=${VESTRIO_PASTA_CCACHE} CCACHE_MAXSIZE=8G)
  endif()
  foreach(_linguagem C CXX)
    set(CMAKE_${_linguagem}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${_ambiente_ccache} ${VESTRIO_CCACHE})
  endforeach()
endif()

find_program(VESTRIO_MOLD mold)
if(VESTRIO_MOLD AND NOT CMAKE_CROSSCOMPILING)
  add_link_options(-fuse-ld=mold)
endif()
