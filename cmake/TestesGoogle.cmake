# GoogleTest: the system's build on Linux; built from Debian's sources for the cross build.
if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Test files compiled in batches of eight: each batch pays GoogleTest's headers and instantiations once
# instead of once per file. The batch files are written here rather than by CMake's unity build, whose
# files name each source by its absolute path, so that a clone in another folder compiled a different
# text and missed the compiler cache; these name each source relative to the batch file, the same in
# every clone. A source with compile settings of its own (definitions, options, include folders set on
# the file) or made by the build is compiled alone. Such settings come after vestrio_teste in a folder's
# CMakeLists, so the batches are made when the folder's CMakeLists ends.
function(_vestrio_teste_em_lotes nome)
  set(_em_lote "")
  set(_sozinhas "")
  foreach(_fonte IN LISTS ARGN)
    get_filename_component(_caminho ${_fonte} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set(_propria OFF)
    foreach(_propriedade COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES GENERATED)
      get_source_file_property(_valor ${_fonte} ${_propriedade})
      if(_valor)
        set(_propria ON)
      endif()
    endforeach()
    if(_propria OR NOT _caminho MATCHES "\\.cpp$")
      list(APPEND _sozinhas ${_fonte})
    else()
      list(APPEND _em_lote ${_caminho})
    endif()
  endforeach()
  set(_pasta ${CMAKE_CURRENT_BINARY_DIR}/${nome}_lotes)
  set(_lotes "")
  list(LENGTH _em_lote _total)
  set(_inicio 0)
  while(_inicio LESS _total)
    list(SUBLIST _em_lote ${_inicio} 8 _fontes_do_lote)
    set(_texto "")
    foreach(_caminho IN LISTS _fontes_do_lote)
      file(RELATIVE_PATH _relativo ${_pasta} ${_caminho})
      string(APPEND _texto "#include \"${_relativo}\"\n")
    endforeach()
    list(LENGTH _lotes _numero)
    file(CONFIGURE OUTPUT ${_pasta}/lote_${_numero}.cpp CONTENT "${_texto}" @ONLY)
    list(APPEND _lotes ${_pasta}/lote_${_numero}.cpp)
    math(EXPR _inicio "${_inicio} + 8")
  endwhile()
  target_sources(${nome} PRIVATE ${_lotes} ${_sozinhas})
endfunction()

# A test executable whose cases CTest lists when the tests run (under the emulator when cross-built).
# PROPRIEDADES: further CTest properties of every case (e.g. FIXTURES_REQUIRED). INDEPENDENTE: its cases
# touch nothing the Wine prefix shares (only temporary folders, loopback ports of their own, this
# process's environment), so they do not take the Wine prefix's lock (VESTRIO_TRAVA_PREFIXO).
function(vestrio_teste nome)
  cmake_parse_arguments(T "INDEPENDENTE" "" "FONTES;BIBLIOTECAS;PROPRIEDADES" ${ARGN})
  if(VESTRIO_TRAVA_PREFIXO AND NOT T_INDEPENDENTE)
    list(APPEND T_PROPRIEDADES RESOURCE_LOCK ${VESTRIO_TRAVA_PREFIXO})
  endif()
  add_executable(${nome})
  set(_fontes "")
  foreach(_fonte IN LISTS T_FONTES)
    string(APPEND _fontes " [[${_fonte}]]")
  endforeach()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _vestrio_teste_em_lotes [[${nome}]]${_fontes})")
  vestrio_avisos(${nome})
  # Fixtures in anonymous namespaces are fine in a batch; GCC's warning about them assumes the included
  # file is a header.
  target_compile_options(${nome} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  target_link_libraries(${nome} PRIVATE ${T_BIBLIOTECAS} GTest::gtest GTest::gmock)
  # On Linux a test program may be started as the readers' process by the code it tests.
  if(WIN32)
    target_link_libraries(${nome} PRIVATE GTest::gtest_main)
  else()
    target_link_libraries(${nome} PRIVATE vestrio_main_testes)
  endif()
  gtest_discover_tests(${nome} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES ENVIRONMENT "VESTRIO_DADOS_COMPARTILHADOS=${VESTRIO_DADOS_COMPARTILHADOS}" ${T_PROPRIEDADES})
endfunction()
