# Runs the executable with a name that is no role or command and compares its output and exit code.
execute_process(COMMAND ${EMULADOR} ${EXECUTAVEL} ajuda
  INPUT_FILE /dev/null OUTPUT_VARIABLE saida ERROR_VARIABLE erros RESULT_VARIABLE codigo TIMEOUT 120)
file(READ ${ESPERADO} esperado)
if(NOT codigo EQUAL 2)
  message(FATAL_ERROR "código de saída ${codigo}, esperado 2\n${erros}")
endif()
if(NOT saida STREQUAL esperado)
  message(FATAL_ERROR "texto de uso diferente:\n[${saida}]\nesperado:\n[${esperado}]")
endif()
if(NOT erros STREQUAL "")
  message(FATAL_ERROR "saída de erros inesperada: [${erros}]")
endif()
