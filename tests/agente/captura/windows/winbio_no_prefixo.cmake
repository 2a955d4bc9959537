# Puts the test winbio.dll into the Wine prefix's system directory (ACAO=instalar) or takes it out
# (ACAO=remover).
if(DEFINED ENV{WINEPREFIX})
  set(_prefixo $ENV{WINEPREFIX})
else()
  set(_prefixo $ENV{HOME}/.wine)
endif()
set(_destino ${_prefixo}/drive_c/windows/system32/winbio.dll)
if(ACAO STREQUAL "instalar")
  file(COPY_FILE ${DLL} ${_destino})
else()
  file(REMOVE ${_destino})
endif()
