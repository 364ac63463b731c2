/*
 * Supplies one allocating function for each of the six built-in core classes and enters them in
 * the core dispatcher, paired with the class's TypeId function. The creators pass their arguments
 * straight to the constructor and keep no pointer to the new core.
 */
#include "effect/scene/qmx_cores.h"

#include "effect/core/qmx_kernel.h"

QmxCore* CorForester_Create(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index) {
    return new CorForester(owner, topLevel, selector, index);
}
QmxCore* CorArbiter_Create(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index) {
    return new CorArbiter(owner, topLevel, selector, index);
}
QmxCore* CorForesterRoot_Create(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index) {
    return new CorForesterRoot(owner, topLevel, selector, index);
}
QmxCore* CorCoding_Create(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index) {
    return new CorCoding(owner, topLevel, selector, index);
}
QmxCore* CorFeelRoot_Create(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index) {
    return new CorFeelRoot(owner, topLevel, selector, index);
}
QmxCore* CorFeel_Create(QmxQuimbel* owner, int32_t topLevel, int32_t selector, int32_t index) {
    return new CorFeel(owner, topLevel, selector, index);
}

int32_t QmxRegisterBuiltinCores() {
    QmxCoreDispatcher* dispatcher = QmxGetCoreDispatcher();
    if (dispatcher == nullptr) return 0;
    int32_t ok = 1;
    // The bitwise form still runs the later registrations after one fails, and those that
    // succeeded stay in place. As ok starts at 1, only the lowest bit of each result counts, and a
    // single 0 makes the final answer 0.
    ok &= dispatcher->RegisterDirect(CorForester_Create, CorForester::TypeId);
    ok &= dispatcher->RegisterDirect(CorArbiter_Create, CorArbiter::TypeId);
    ok &= dispatcher->RegisterDirect(CorForesterRoot_Create, CorForesterRoot::TypeId);
    ok &= dispatcher->RegisterDirect(CorCoding_Create, CorCoding::TypeId);
    ok &= dispatcher->RegisterDirect(CorFeelRoot_Create, CorFeelRoot::TypeId);
    ok &= dispatcher->RegisterDirect(CorFeel_Create, CorFeel::TypeId);
    return ok;
}
