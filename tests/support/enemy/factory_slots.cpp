/*
 * Replaces factory constructors by type and later puts back the one found at the first swap, kept
 * in a map that both functions share.
 */
#include "support/enemy/factory_slots.h"

#include <map>

namespace testsupport {

namespace {

std::map<int32_t, EnemyFormFactory::Constructor>& KeptConstructors() {
    static std::map<int32_t, EnemyFormFactory::Constructor> kept;
    return kept;
}

}  // namespace

void SwapFormConstructor(int32_t type, EnemyFormFactory::Constructor constructor) {
    EnemyFormFactory* factory = EnemyFormFactory::GetInstance();
    // emplace ignores a type already kept: after swaps from A to B to C, restoring gives A.
    KeptConstructors().emplace(type, factory->GetConstructor(type));
    factory->Register(type, constructor);
}

void RestoreFormConstructor(int32_t type) {
    auto& kept = KeptConstructors();
    const auto found = kept.find(type);
    if (found == kept.end()) return;
    EnemyFormFactory::GetInstance()->Register(type, found->second);
    kept.erase(found);
}

}  // namespace testsupport
