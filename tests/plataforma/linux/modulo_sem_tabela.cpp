// A shared object that is not the desktop module: it loads, but has no table of the module's functions.
extern "C" int vestrio_outro_modulo() {
    return 1;
}
