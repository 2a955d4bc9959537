# GoogleTest: the system's build on Linux; built from Debian's sources for the cross build.
if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# A test executable whose cases CTest lists when the tests run (under the emulator when cross-built).
# PROPRIEDADES: further CTest properties of every case (e.g. FIXTURES_REQUIRED). INDEPENDENTE: its cases
# touch nothing the Wine prefix shares (only temporary folders, loopback ports of their own, this
# process's environment), so they do not take the Wine prefix's lock (VESTRIO_TRAVA_PREFIXO).
function(vestrio_teste nome)
  cmake_parse_arguments(T "INDEPENDENTE" "" "FONTES;BIBLIOTECAS;PROPRIEDADES" ${ARGN})
  if(VESTRIO_TRAVA_PREFIXO AND NOT T_INDEPENDENTE)
    list(APPEND T_PROPRIEDADES RESOURCE_LOCK ${VESTRIO_TRAVA_PREFIXO})
  endif()
  add_executable(${nome} ${T_FONTES})
  vestrio_avisos(${nome})
  # Test files compiled in batches: each pays GoogleTest's headers and instantiations once per batch
  # instead of once per file. Fixtures in anonymous namespaces are fine in a batch; GCC's warning about
  # them assumes the included file is a header.
  set_target_properties(${nome} PROPERTIES UNITY_BUILD ON)
  target_compile_options(${nome} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  target_link_libraries(${nome} PRIVATE ${T_BIBLIOTECAS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${nome} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES ENVIRONMENT "VESTRIO_DADOS_COMPARTILHADOS=${VESTRIO_DADOS_COMPARTILHADOS}" ${T_PROPRIEDADES})
endfunction()
