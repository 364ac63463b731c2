// Built into every program of the sanitizer configuration.
//
// The sanitizer runtime of GCC 13 and older mistakes some dynamically allocated TLS blocks (the
// GL driver's) for a pre-2.25 glibc block header and reads the words before them; the leak
// checker's thread tracer then crashes at process exit ("Tracer caught signal 11"). Not
// intercepting __tls_get_addr avoids the misreading.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
