// Default options of the address sanitizer's runtime, linked into every
// program of the sanitizer build (options in ASAN_OPTIONS still win).
//
// intercept_tls_get_addr=0: the runtime's hook on __tls_get_addr (the thread
// blocks of libraries opened at run time, e.g. a graphics driver) takes a block
// that happens to start 16 bytes into a page for one with the header of an old
// C library, and reads the allocator's own chunk header in front of it as the
// block's bounds. The leak checker at exit then scans that made-up range and
// dies ("Tracer caught signal 11 ... LeakSanitizer has encountered a fatal
// error") after every test has passed. Without the hook the leak checker still
// sees every such block: it is a heap block reached from the thread's own
// control block, which is scanned.
extern "C" const char* __asan_default_options();

extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
