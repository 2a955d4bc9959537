# A throw-away certificate authority and a code signing certificate it issues, for builds given no
# certificate of their own: PASTA/ac.pem (the authority, to verify against), PASTA/certificado.pem (the
# signing certificate followed by the authority) and PASTA/chave.pem. Made anew by each build folder and
# never kept anywhere else.
file(MAKE_DIRECTORY ${PASTA})
function(rodar)
  execute_process(COMMAND ${OPENSSL} ${ARGN} WORKING_DIRECTORY ${PASTA} RESULT_VARIABLE r OUTPUT_QUIET ERROR_VARIABLE e)
  if(NOT r EQUAL 0)
    message(FATAL_ERROR "openssl ${ARGN}: ${e}")
  endif()
endfunction()
rodar(req -x509 -newkey rsa:2048 -nodes -keyout ac.key -out ac.pem -days 3650 -subj "/CN=Vestrio AC de teste"
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign")
rodar(req -newkey rsa:2048 -nodes -keyout chave.pem -out pedido.csr -subj "/O=Tavrino Didora/CN=Tavrino Didora (teste)")
file(WRITE ${PASTA}/extensoes.cnf
     "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n")
rodar(x509 -req -in pedido.csr -CA ac.pem -CAkey ac.key -CAcreateserial -days 3650 -extfile extensoes.cnf
      -out folha.pem)
file(READ ${PASTA}/folha.pem _folha)
file(READ ${PASTA}/ac.pem _ac)
file(WRITE ${PASTA}/certificado.pem "${_folha}${_ac}")
