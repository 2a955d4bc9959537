# System libraries of the Linux implementation.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET libdeflate)
target_link_libraries(vestrio_plataforma PRIVATE PkgConfig::PNG PkgConfig::DEFLATE)
find_package(OpenSSL REQUIRED)
target_link_libraries(vestrio_plataforma PRIVATE OpenSSL::SSL OpenSSL::Crypto)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
target_link_libraries(vestrio_plataforma PRIVATE PkgConfig::SYSTEMD)
# POSIX access lists: the local channel's socket admits the users with a session here.
pkg_check_modules(ACL REQUIRED IMPORTED_TARGET libacl)
target_link_libraries(vestrio_plataforma PRIVATE PkgConfig::ACL)
# The table of plataforma/winbio/winbio.hpp is only a test's here: the compiler's own calling convention.
target_compile_definitions(vestrio_plataforma PUBLIC CHAMADA_WINBIO=)
# The libfprint version in the support bundle: the library tells none at run time.
pkg_check_modules(FPRINT REQUIRED IMPORTED_TARGET libfprint-2 glib-2.0 gio-2.0)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/versoes_sistema.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS VESTRIO_VERSAO_LIBFPRINT="${FPRINT_libfprint-2_VERSION}")

# The desktop module vestrio-tela.so (linux/modulo_tela.hpp): GTK, the windows drawn with it and the
# tray icon (a StatusNotifierItem through libayatana-appindicator, or GTK's own XEmbed icon), opened
# by the executable only when it shows a window, so that the console commands and the service never map
# GTK. It carries its own copy of the little it uses of the project (the icon reader, errors); only its
# table is exported. The agent's CMakeLists puts it beside the executable.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0 x11 ayatana-appindicator3-0.1)
file(GLOB _fontes_tela CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/linux/tela/*.cpp)
add_library(vestrio_tela MODULE ${_fontes_tela} ${CMAKE_CURRENT_SOURCE_DIR}/comum/icone.cpp)
set_target_properties(vestrio_tela PROPERTIES OUTPUT_NAME vestrio-tela PREFIX "" CXX_VISIBILITY_PRESET hidden
                      VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(vestrio_tela PRIVATE vestrio_nucleo PkgConfig::GTK3)
target_link_options(vestrio_tela PRIVATE -Wl,--exclude-libs,ALL)
vestrio_avisos(vestrio_tela)

# The readers' module vestrio-fprint.so (linux/leitores_isolados.hpp): libfprint and GLib, opened only by
# the readers' process (this executable in its readers' role), so that neither ever maps into the
# station. It serves the conversation of linux/filho_leitores/, compiled into both sides.
file(GLOB _fontes_fprint CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/linux/fprint/*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/linux/filho_leitores/*.cpp)
add_library(vestrio_fprint MODULE ${_fontes_fprint})
set_target_properties(vestrio_fprint PROPERTIES OUTPUT_NAME vestrio-fprint PREFIX "" CXX_VISIBILITY_PRESET hidden
                      VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(vestrio_fprint PRIVATE vestrio_nucleo PkgConfig::FPRINT)
target_link_options(vestrio_fprint PRIVATE -Wl,--exclude-libs,ALL)
vestrio_avisos(vestrio_fprint)
