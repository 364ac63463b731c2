// A model object shown by several entities one after another. The scene layer's objects carry no
// count of their users, so the object sits in a counted holder: its creator holds one reference
// and every entity showing it another (without owning the object), and the last release frees it.
#pragma once

#include "app/grabable.h"
#include "scene/entity/entity_obj.h"

class KaObject3D;

class SharedObject3D : public Grabable {
public:
    // Takes over the object (null allowed).
    explicit SharedObject3D(KaObject3D* object) : m_Object(object) {}
    ~SharedObject3D() override;
    KaObject3D* Get() const { return m_Object; }

private:
    KaObject3D* m_Object;
};

// The bank's model as a shared holder; null with a message when the bank lacks it.
SharedObject3D* NewSharedObject3D(int32_t bank, int32_t model);

// One reference to a holder, dropped after the entity's own destructor has run.
class SharedObject3DRef {
protected:
    explicit SharedObject3DRef(SharedObject3D* model);
    ~SharedObject3DRef();
    SharedObject3D* m_SharedModel;
};

// An entity of a shared model (ownsObject 0) that keeps the holder alive while it lives.
class SharedModelEntity : private SharedObject3DRef, public EntityObj {
public:
    explicit SharedModelEntity(SharedObject3D* model);
    SharedObject3D* GetSharedModel() const { return m_SharedModel; }
};
