/*
 * Constant-initialises the default engine, so each thread's pointer starts out valid.
 */
#include "core/engine.h"

constinit ZSS_Engine ZSS_DefaultEngine{};
__thread ZSS_Engine* ZSS_ThreadEngine __attribute__((tls_model("initial-exec"))) = &ZSS_DefaultEngine;
