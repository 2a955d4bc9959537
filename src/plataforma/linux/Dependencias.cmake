# System libraries of the Linux implementation.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
target_link_libraries(vestrio_plataforma PRIVATE PkgConfig::GTK3)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET libdeflate)
target_link_libraries(vestrio_plataforma PRIVATE PkgConfig::PNG PkgConfig::DEFLATE)
find_package(OpenSSL REQUIRED)
target_link_libraries(vestrio_plataforma PRIVATE OpenSSL::SSL OpenSSL::Crypto)
pkg_check_modules(FPRINT REQUIRED IMPORTED_TARGET libfprint-2 glib-2.0 gio-2.0)
target_link_libraries(vestrio_plataforma PRIVATE PkgConfig::FPRINT)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
target_link_libraries(vestrio_plataforma PRIVATE PkgConfig::SYSTEMD)
# The table of plataforma/winbio.hpp is our own here: the compiler's own calling convention.
target_compile_definitions(vestrio_plataforma PUBLIC CHAMADA_WINBIO=)
# The libfprint version in the support bundle: the library tells none at run time.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/versoes_sistema.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS VESTRIO_VERSAO_LIBFPRINT="${FPRINT_libfprint-2_VERSION}")
