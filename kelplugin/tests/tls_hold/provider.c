/* A provider module for the TLS library, loaded by the configuration a test
 * gives it: it holds the thread that starts the library inside that start,
 * in a hook the test sets after loading this module itself. It offers no
 * algorithm. */

#include <openssl/core.h>

#include <stddef.h>

__attribute__((visibility("default"))) void (*kel_tls_hold_hook)(void) = NULL;

static const OSSL_DISPATCH nothing[] = {{0, NULL}};

__attribute__((visibility("default"))) int OSSL_provider_init(const OSSL_CORE_HANDLE* handle,
                                                              const OSSL_DISPATCH* in,
                                                              const OSSL_DISPATCH** out,
                                                              void** context) {
    (void)handle;
    (void)in;
    if (kel_tls_hold_hook)
        kel_tls_hold_hook();
    *out = nothing;
    *context = NULL;
    return 1;
}
