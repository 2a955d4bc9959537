# Win32 libraries of the Windows implementation (all linked statically from mingw-w64's import libraries).
target_compile_definitions(vestrio_plataforma PUBLIC _WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
target_link_libraries(vestrio_plataforma PUBLIC advapi32 netapi32 crypt32 secur32 shell32 user32 ole32 uuid shlwapi windowscodecs bcrypt version winhttp)
# The biometric framework's calling convention, for the table of plataforma/winbio/winbio.hpp.
target_compile_definitions(vestrio_plataforma PUBLIC CHAMADA_WINBIO=__stdcall)
