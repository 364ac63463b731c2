// The application tests open and close GL windows; closing the last one unloads the GL driver,
// whose thread-local blocks the leak checker then crashes on while scanning thread-local storage
// at exit. This program's leak check therefore scans stacks, registers and globals only, which
// reports more, never less.
extern "C" const char* __lsan_default_options() {
    return "use_tls=0:print_suppressions=0";
}

// Without the thread-local scan, blocks the codec libraries' dependencies allocate at load time and
// keep through thread-local pointers look leaked; they are not this program's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libsrt-gnutls.so\n"
           "leak:libglib-2.0.so\n";
}
